// Expansion of a metadata value. Input: the value on the first line, then
// metadata entries (name=value) one a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fake_env.h"
#include "kivo_main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t lineEnd = input.find('\n');
    const std::string value = input.substr(0, lineEnd);
    kivo::MetadataList metadata;
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 1;
        lineEnd = input.find('\n', start);
        metadata.Add(input.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start));
    }
    // The lookup logging runs too (into a sink).
    LogLevel = size % 2 ? 4 : 0;
    testing_support::FakeEnv env;
    const std::string expanded = kivo::ExpandPlaceholders(value, metadata, env);
    LogLevel = 0;
    // A placeholder gives at most a few dozen characters for each of its own;
    // references never take the text past the fixed limit.
    if (expanded.size() > 64 * 1024 + 64 * value.size()) abort();
    return 0;
}
