// The level file reader: a stage's JSON, each room decoded into its layout and checked by the
// verifier, as `keymaze levels verify` does with a file it is given. A file that reads without
// a problem must read back the same after it is written again.
#include "levels/level_file.h"
#include "fuzz/fuzz_target.h"
#include "levels/game_layout.h"
#include "levels/tools/level_verifier.h"

KEYMAZE_FUZZ_TARGET(level_file) {
    using namespace km;
    const LevelFileContent content = LevelFile::Read(fuzz::Text(data, size), "fuzz.json");
    std::vector<LevelStrArray> rooms;
    for (const LevelEntry& entry : content.levelEntries) {
        const GameLayout layout(entry.levelStrArray);
        if (!layout.IsEmpty()) {
            LevelVerifier().VerifyLayout(layout);
        }
        rooms.push_back(entry.levelStrArray);
    }
    if (content.Ok()) {
        const LevelFileContent again = LevelFile::Read(LevelFile::Write(rooms), "again.json");
        fuzz::Check(again.Ok(), "a file that read cleanly does not read back once written");
        fuzz::Check(again.levelEntries.size() == rooms.size(), "the rooms changed in number once written");
        for (std::size_t i = 0; i < rooms.size(); ++i) {
            fuzz::Check(again.levelEntries[i].levelStrArray == rooms[i], "a room changed once written");
        }
    }
    return 0;
}
