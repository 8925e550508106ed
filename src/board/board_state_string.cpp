/*
 * Converts a BoardState to the saved-board string and back. Write puts out one record per tile
 * cell, then one per back tile cell, each ended by the separator, so a record's position alone
 * tells its cell. Parse splits the text the same way, reads the numbers with ParseFields and lets
 * tiles through only if InRange accepts them. A bad record costs just its own cell and is counted;
 * only too many records reject the whole text.
 */
#include "board/board_state_string.h"

#include <charconv>
#include <vector>

namespace km {

namespace {

constexpr int kTileFields = 9;
constexpr int kBackFields = 2;
// Add-on levels: lock 1..2, block 1..3, web 1, ice 1..2.
constexpr std::array<int, 4> kMaxAddonLevel = {2, 3, 1, 2};
constexpr int kMaxMineLevel = 2;
constexpr int kMaxBlockMovableLevel = 2;
constexpr int kMaxCakeLevel = 3;
// Bits 1 to 6 set, one for each colour: 2 + 4 + 8 + 16 + 32 + 64 = 126. Bit 0 is not used.
constexpr int kCubeAllCleared = 126;
constexpr int kCubeFaces = 6;
constexpr int kIceBombNever = -1;
constexpr int kIceBombMaxStep = 8;
// A locked colour bomb counts the hits it took: it turns into a colour bomb on the second.
constexpr int kMaxLockedBombLevel = 1;
constexpr int kCoinJarLifetime = 3;

void AppendNumber(std::string& out, int value) {
    out += std::to_string(value);
    out += ',';
}

// The first `count` comma-separated fields of a record as whole numbers; false when it has
// fewer or one of them is not a whole number. The game writes each field followed by a comma;
// a record cut short of its last comma still reads, and fields after the `count`th are ignored.
bool ParseFields(std::string_view record, int count, std::vector<int>& out) {
    out.clear();
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        // After a last field without a comma, `at` stands one past the end, so asking for a
        // further field fails here.
        if (at > record.size()) {
            return false;
        }
        std::size_t comma = record.find(',', at);
        if (comma == std::string_view::npos) {
            comma = record.size();
        }
        int value = 0;
        const char* begin = record.data() + at;
        const char* end = record.data() + comma;
        const auto [ptr, ec] = std::from_chars(begin, end, value);
        if (begin == end && comma == record.size()) {
            return false;
        }
        // The number must fill the whole field: `12x`, ` 3` and an empty field fail, as does a
        // value too big for an int, while `-1` reads.
        if (ec != std::errc{} || ptr != end) {
            return false;
        }
        out.push_back(value);
        at = comma + 1;
    }
    return true;
}

bool IsColour(int subType) {
    return subType >= 1 && subType <= GameConstants::kMaxTileSubType;
}

bool SubTypeFits(TILE_TYPE type, int subType) {
    switch (type) {
    case TILE_TYPE::NORMAL:
        return IsColour(subType) || subType == GameConstants::kBlockCrackableSubType;
    case TILE_TYPE::COIN:
        return subType == GameConstants::kCoinSubType;
    case TILE_TYPE::LADYBUG:
    case TILE_TYPE::COLORDESTROYER:
    case TILE_TYPE::BOMBSMALL:
    case TILE_TYPE::BOMBHORIZONTAL:
    case TILE_TYPE::BOMBVERTICAL:
        return IsColour(subType);
    // The remaining types may also carry -1 in place of a colour.
    default:
        return IsColour(subType) || subType == -1;
    }
}

// Type numbers form two runs, and those between BOMBCOLORLOCKED and COIN are refused. Parse casts
// any number it reads to TILE_TYPE, so this check is what keeps unknown ones off the board.
bool KnownType(int type) {
    return (type >= static_cast<int>(TILE_TYPE::NORMAL) &&
            type <= static_cast<int>(TILE_TYPE::BOMBCOLORLOCKED)) ||
           (type >= static_cast<int>(TILE_TYPE::COIN) && type <= static_cast<int>(TILE_TYPE::KEY));
}

bool Within(int value, int low, int high) {
    return value >= low && value <= high;
}

} // namespace

// Checks type, sub type and add-on levels first, then the values whose meaning depends on the
// type. value2 is checked only for coin jars and colour cubes, and types under `default` may hold
// any values.
bool BoardStateString::InRange(const BoardTileRecord& r) {
    if (!KnownType(static_cast<int>(r.type)) || !SubTypeFits(r.type, r.subType)) {
        return false;
    }
    for (std::size_t i = 0; i < r.addons.size(); ++i) {
        if (!Within(r.addons[i], 0, kMaxAddonLevel[i])) {
            return false;
        }
    }
    switch (r.type) {
    case TILE_TYPE::BOMBCOLORLOCKED:
        return Within(r.value1, 0, kMaxLockedBombLevel);
    case TILE_TYPE::GENCOINJAR:
        return Within(r.value1, 0, kCoinJarLifetime) && Within(r.value2, 0, kCoinJarLifetime);
    case TILE_TYPE::MINE:
        return Within(r.value1, 0, kMaxMineLevel);
    case TILE_TYPE::TRAFFICLIGHT:
        return Within(r.value1, 0, 1);
    case TILE_TYPE::BLOCKMOVABLE:
        return Within(r.value1, 1, kMaxBlockMovableLevel);
    case TILE_TYPE::COLORCUBE:
        // A cube with all six colours cleared has left the board.
        return Within(r.value1, 0, kCubeAllCleared - 1) && (r.value1 & ~kCubeAllCleared) == 0 &&
               Within(r.value2, 0, kCubeFaces - 1);
    case TILE_TYPE::BLOCKCAKE:
        return Within(r.value1, 0, kMaxCakeLevel);
    case TILE_TYPE::ICEBOMB:
        return Within(r.value1, kIceBombNever, kIceBombMaxStep);
    case TILE_TYPE::LADYBUG:
        return Within(r.value1, 0, 3);
    default:
        return true;
    }
}

// An empty cell still writes its separator, or all later records would move to the wrong cell.
// Ranges are not checked here: a record that InRange refuses is written, and then skipped by
// Parse.
std::string BoardStateString::Write(const BoardState& state) {
    std::string out;
    out.reserve(static_cast<std::size_t>(kRecords) * 8);
    for (const auto& tile : state.tiles) {
        if (tile) {
            AppendNumber(out, static_cast<int>(tile->type));
            AppendNumber(out, tile->subType);
            AppendNumber(out, tile->value1);
            AppendNumber(out, tile->value2);
            // The fifth field is a fixed 0 that Parse requires to be a number but does not use. A
            // tile of colour 3 with a level 1 lock and zero values reads `3,0,0,0,1,0,0,0,` after
            // its type.
            AppendNumber(out, 0);
            for (int level : tile->addons) {
                AppendNumber(out, level);
            }
        }
        out += kSeparator;
    }
    for (const auto& back : state.backTiles) {
        if (back) {
            AppendNumber(out, back->level);
            AppendNumber(out, back->golden ? 1 : 0);
        }
        out += kSeparator;
    }
    return out;
}

// `error` is set only when the result is empty. An empty text is accepted and gives an empty
// board, so a caller that cares about lost cells must look at skippedRecords.
std::optional<BoardState> BoardStateString::Parse(std::string_view text, std::string& error) {
    // Pieces between the separators; text after the last one (a string cut short) is a piece too.
    std::vector<std::string_view> records;
    std::size_t at = 0;
    // A separator at the very end adds no extra piece, so a string from Write yields exactly as
    // many records as it has separators.
    while (at < text.size()) {
        std::size_t end = text.find(kSeparator, at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        records.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (static_cast<int>(records.size()) > kRecords) {
        error = std::to_string(records.size()) + " records, more than " + std::to_string(kRecords);
        return std::nullopt;
    }
    // Records missing at the end of a short string are empty cells.
    records.resize(static_cast<std::size_t>(kRecords));
    // From here on nothing fails as a whole. The fixed-size list lets both loops index without a
    // bounds check, provided kRecords is at least twice kCells.
    BoardState state;
    std::vector<int> f;
    for (int i = 0; i < BoardState::kCells; ++i) {
        const std::string_view record = records[static_cast<std::size_t>(i)];
        if (record.empty()) {
            continue;
        }
        if (!ParseFields(record, kTileFields, f)) {
            state.skippedRecords += 1;
            continue;
        }
        BoardTileRecord tile;
        tile.type = static_cast<TILE_TYPE>(f[0]);
        tile.subType = f[1];
        tile.value1 = f[2];
        tile.value2 = f[3];
        // Starts at f[5], as f[4] is the unused field; the order must match kMaxAddonLevel: lock,
        // block, web, ice.
        tile.addons = {f[5], f[6], f[7], f[8]};
        if (InRange(tile)) {
            state.tiles[static_cast<std::size_t>(i)] = tile;
        } else {
            state.skippedRecords += 1;
        }
    }
    for (int i = 0; i < BoardState::kCells; ++i) {
        const std::string_view record = records[static_cast<std::size_t>(BoardState::kCells + i)];
        if (record.empty()) {
            continue;
        }
        if (!ParseFields(record, kBackFields, f)) {
            state.skippedRecords += 1;
            continue;
        }
        // Level 0 is refused, since a cell without a back tile is an empty record. `2,1,` is a
        // golden back tile of level 2.
        if (Within(f[0], 1, kMaxBackTileLevel) && Within(f[1], 0, 1)) {
            state.backTiles[static_cast<std::size_t>(i)] = BoardBackRecord{f[0], f[1] == 1};
        } else {
            state.skippedRecords += 1;
        }
    }
    return state;
}

} // namespace km
