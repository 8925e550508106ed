// One fuzz target per file: KEYMAZE_FUZZ_TARGET(name) { ... } is the entry that libFuzzer calls
// with each input. The corpus replay test builds the same files with KEYMAZE_FUZZ_REPLAY, where
// each entry becomes keymaze_fuzz_<name>, so every committed input goes through exactly the
// code the fuzzer ran. An entry returns 0 for an input accepted or refused with an error;
// anything else (a crash, a sanitizer report, an exception the decoder should not throw, a
// broken round trip) is a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#ifdef KEYMAZE_FUZZ_REPLAY
#define KEYMAZE_FUZZ_TARGET(name)                                                                            \
    extern "C" int keymaze_fuzz_##name(const std::uint8_t* data, std::size_t size)
#else
#define KEYMAZE_FUZZ_TARGET(name)                                                                            \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
#endif

namespace km::fuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A property of the decoder does not hold: report it and stop, so the fuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

inline void Check(bool holds, const char* what) {
    if (!holds) {
        Fail(what);
    }
}

// A folder of this process's own for targets whose decoder reads a file.
// Removed when the process ends.
inline const std::filesystem::path& ScratchFolder() {
    struct Folder {
        Folder()
            : path(std::filesystem::temp_directory_path() / ("keymaze-fuzz-" + std::to_string(::getpid()))) {
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
        std::filesystem::path path;
    };
    static const Folder folder;
    return folder.path;
}

// Empties the scratch folder between inputs (set-aside and temporary files included).
inline void ClearScratchFolder() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
}

} // namespace km::fuzz
