#pragma once
// What every fuzz target shares: a quiet log (a rejected input is expected, and printing each
// reason would be most of the work), a private folder for the targets that go through files, and
// a hard stop for a broken promise that libFuzzer reports with its input.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/engine/log.h"

namespace fuzz {

inline void QuietLog() {
    engine::Debug::SetSink([](engine::LogLevel, std::string_view) {}, true);
}

// A folder of this process, made once and left for the system's temporary-file clean-up.
inline const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

[[noreturn]] inline void Broken(const char* promise) {
    std::fprintf(stderr, "fuzz: broken: %s\n", promise);
    std::abort();
}

}  // namespace fuzz
