// Target naming against a fake folder. Input: the path's file-name part on
// the first line, then folder entries one a line: name, and optionally "|"
// short name, "|" size, "|d" for a folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fake_env.h"
#include "kivo_main.h"

namespace {

std::string Field(const std::string& line, int n) { return lib::GetToken(line, n, '|'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t lineEnd = input.find('\n');
    const std::string path = "C:\\A\\" + input.substr(0, lineEnd);

    testing_support::FakeEnv env;
    env.oneFolder = true;
    testing_support::FakeEnv::Folder& folder = env.FolderOf("C:\\A\\");
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 1;
        lineEnd = input.find('\n', start);
        const std::string line =
            input.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const std::string sizeText = Field(line, 3);
        const int32_t entrySize = sizeText.empty() ? 1 : lib::FirstNumber(sizeText) % 3 - 1;
        folder.entries.push_back({{Field(line, 1), Field(line, 2), entrySize}, Field(line, 4) == "d"});
    }

    kivo::ResolveTargetName(path, env);

    // The sequence number from one listing equals one search per candidate,
    // for every sequence placeholder of the name as written.
    for (int n = 1;; ++n) {
        const std::string placeholder = kivo::GetPlaceholder(n, path);
        if (placeholder.empty()) break;
        if (!kivo::IsSequencePlaceholder(placeholder)) continue;
        const std::string name = lib::ExtractFileName(path);
        const size_t at = name.find(placeholder);
        const std::string prefix = at == std::string::npos ? std::string() : name.substr(0, at);
        if (prefix.find_first_of("*?<>\"") != std::string::npos) continue;
        const std::string folderPath = lib::IncludeTrailingBackslash(lib::ExtractFilePath(path));
        const std::string probed = testing_support::ProbeSequence(env, folderPath, prefix, placeholder[2] - '0', 5000);
        if (probed.empty()) continue;  // not settled within the probes
        if (kivo::EvaluatePlaceholder(placeholder, path, env) != probed) abort();
    }
    return 0;
}
