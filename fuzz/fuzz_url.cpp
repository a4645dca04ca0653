// Options from a kivo:// URL, a command line and a single name=value pair.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kivo_main.h"

namespace {

void Check(bool condition) {
    if (!condition) abort();
}

// Every value is cut to 80 characters before it is stored; paths hold no
// forward slashes (a "//" becomes the "\\" of a share).
void CheckJob(const kivo::JobRequest& job, bool valuesCut) {
    for (const std::string* path : {&job.DocumentPath, &job.RootFolder, &job.ExplorerFolder, &job.TemplateFile})
        Check(path->find('/') == std::string::npos);
    if (!valuesCut) return;
    for (const std::string* value : {&job.DocumentName, &job.TemplateUrl, &job.ArchivePlace, &job.DocumentPath,
                                     &job.RootFolder, &job.ExplorerFolder, &job.TemplateFile})
        Check(value->size() <= 80);
    for (const std::string& entry : job.Metadata.Items) {
        const std::string name = kivo::MetadataList::NameOf(entry);
        Check(name.size() > 2);
        Check(kivo::MetadataList::ValueOf(entry).size() <= 80);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    kivo::JobRequest url;
    kivo::ParseUrl(url, input);
    CheckJob(url, true);

    kivo::JobRequest commandLine;
    const std::vector<std::string> args = kivo::SplitCommandLine(input);
    for (const std::string& arg : args) Check(arg.find('"') == std::string::npos);
    Check(kivo::ApplyArguments(commandLine, args) == !args.empty());
    CheckJob(commandLine, true);

    kivo::JobRequest single;
    const size_t eq = input.find('=');
    kivo::ApplyOption(single, input.substr(0, eq), eq == std::string::npos ? "" : input.substr(eq + 1));
    CheckJob(single, false);

    LogLevel = 0;
    return 0;
}
