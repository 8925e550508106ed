// Every input kept for a fuzz target (its seed corpus and every crash it found, each the
// reproducer of a fault mended) goes through the target's own entry, built here without the
// fuzzer: it must return, accepted or refused with an error, without crashing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// Pastes the target name into a C-linkage declaration, so the linker finds the entry by its plain
// symbol. The macro ends in its own semicolon, so the uses below carry none. A name declared here
// with no definition linked in fails at link time once the table refers to it.
#define KEYMAZE_FUZZ_ENTRY(name)                                                                             \
    extern "C" int keymaze_fuzz_##name(const std::uint8_t* data, std::size_t size);
KEYMAZE_FUZZ_ENTRY(level_file)
KEYMAZE_FUZZ_ENTRY(board_string)
KEYMAZE_FUZZ_ENTRY(save_file)
KEYMAZE_FUZZ_ENTRY(preference_file)
KEYMAZE_FUZZ_ENTRY(settings)
KEYMAZE_FUZZ_ENTRY(achievement_text)
KEYMAZE_FUZZ_ENTRY(room_table)
KEYMAZE_FUZZ_ENTRY(profile)
KEYMAZE_FUZZ_ENTRY(stored_texts)
KEYMAZE_FUZZ_ENTRY(language_table)
KEYMAZE_FUZZ_ENTRY(csv)
KEYMAZE_FUZZ_ENTRY(rich_text)
KEYMAZE_FUZZ_ENTRY(service_answers)
KEYMAZE_FUZZ_ENTRY(leaderboard)
KEYMAZE_FUZZ_ENTRY(function_answers)
KEYMAZE_FUZZ_ENTRY(server_params)
KEYMAZE_FUZZ_ENTRY(backend_request)
KEYMAZE_FUZZ_ENTRY(request_signature)

namespace {

struct Target {
    const char* name;
    // Follows the fuzzer's convention: the bytes and their length go in, and 0 comes back for
    // input that was handled, even when it was refused.
    int (*entry)(const std::uint8_t*, std::size_t);
};

// The name does three jobs: it is the folder under the fuzz directory, the stem of the target's
// source file and the suffix of the generated test name. It must therefore be unique and hold only
// letters, digits and underscores, as GoogleTest demands of parameter names.
const Target kTargets[] = {
    {"level_file", keymaze_fuzz_level_file},
    {"board_string", keymaze_fuzz_board_string},
    {"save_file", keymaze_fuzz_save_file},
    {"preference_file", keymaze_fuzz_preference_file},
    {"settings", keymaze_fuzz_settings},
    {"achievement_text", keymaze_fuzz_achievement_text},
    {"room_table", keymaze_fuzz_room_table},
    {"profile", keymaze_fuzz_profile},
    {"stored_texts", keymaze_fuzz_stored_texts},
    {"language_table", keymaze_fuzz_language_table},
    {"csv", keymaze_fuzz_csv},
    {"rich_text", keymaze_fuzz_rich_text},
    {"service_answers", keymaze_fuzz_service_answers},
    {"leaderboard", keymaze_fuzz_leaderboard},
    {"function_answers", keymaze_fuzz_function_answers},
    {"server_params", keymaze_fuzz_server_params},
    {"backend_request", keymaze_fuzz_backend_request},
    {"request_signature", keymaze_fuzz_request_signature},
};

// Names the target in test output instead of its bytes.
void PrintTo(const Target& target, std::ostream* out) {
    *out << target.name;
}

const std::filesystem::path kFuzzDir = KEYMAZE_FUZZ_DIR;

// Gives an empty list for a folder that does not exist, so a target without a crashes folder is no
// error. Subfolders are not searched.
std::vector<std::filesystem::path> Inputs(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    }
    // Directory iteration has no defined order; sorting makes replays run in the same order on
    // each machine.
    std::sort(files.begin(), files.end());
    return files;
}

// Binary mode keeps line endings and control bytes as stored. A file that cannot be opened reads
// as empty.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzCorpusReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpusReplay, EveryKeptInputIsAcceptedOrRefusedWithoutACrash) {
    const Target& target = GetParam();
    const auto corpus = Inputs(kFuzzDir / target.name / "corpus");
    // Only the corpus is required. Without this check, a wrong path or an empty folder would let
    // the loop run zero times and pass.
    ASSERT_FALSE(corpus.empty()) << "no seed corpus in fuzz/" << target.name << "/corpus";
    auto inputs = corpus;
    const auto crashes = Inputs(kFuzzDir / target.name / "crashes");
    inputs.insert(inputs.end(), crashes.begin(), crashes.end());
    for (const auto& file : inputs) {
        const std::string bytes = ReadBytes(file);
        // A real crash ends the whole test process here, so the file name is printed only for a
        // non-zero return.
        EXPECT_EQ(target.entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpusReplay, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FuzzCorpusReplay, EveryFuzzTargetIsReplayed) {
    std::set<std::string> replayed;
    for (const Target& target : kTargets) {
        replayed.insert(target.name);
    }
    std::set<std::string> sources;
    for (const auto& entry : std::filesystem::directory_iterator(kFuzzDir)) {
        if (entry.path().extension() == ".cpp") {
            sources.insert(entry.path().stem().string());
        }
    }
    // Comparing whole sets catches both directions: a source without a row, and a row whose source
    // was removed or renamed. Any .cpp file placed directly in the folder counts as a target,
    // helpers included.
    EXPECT_EQ(sources, replayed) << "each fuzz/<name>.cpp needs its entry in this test's table";
}

} // namespace
