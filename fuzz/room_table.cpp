// The stage room table ("stageLevelInfo"): best score and stars of every room of the stage.
// A table that parses strictly formats back to itself; the lenient reader takes anything.
#include "fuzz/fuzz_target.h"
#include "progress/stage_room_table.h"

KEYMAZE_FUZZ_TARGET(room_table) {
    using namespace km;
    const std::string text(fuzz::Text(data, size));
    const StageRoomTable lenient = StageRoomTable::ParseLenient(text);
    for (int i = 0; i < StageRoomTable::kRooms; ++i) {
        fuzz::Check(lenient.score[i] >= 0 && lenient.star[i] >= 0 &&
                        lenient.star[i] <= StageRoomTable::kMaxStars,
                    "the lenient reader kept a value out of range");
    }
    std::string error;
    const auto table = StageRoomTable::Parse(text, &error);
    if (!table) {
        fuzz::Check(!error.empty(), "a refused table without a reason");
        return 0;
    }
    const auto again = StageRoomTable::Parse(table->Format(), &error);
    fuzz::Check(again && again->score == table->score && again->star == table->star,
                "a table changed once written");
    return 0;
}
