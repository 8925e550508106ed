/*
 * Fills a board of layered tile codes at random from a weighted profile and turns it into the
 * strings of a level file. GenerateSingleLevel repeats Generate and Verify until a room is
 * accepted, then falls back to boards of floor tiles. The fills share state: `layout` holds the
 * codes, `currentLayer`, `targetCount`, `currentCount` and `mirrorDirection` steer the fill in
 * progress, and `rivers` remembers path cells for the clean-up. These must be set before tiles are
 * written. The order of draws from `random` shapes the room, so adding or moving a draw changes
 * what a seed gives.
 */
#include "levels/tools/level_generator.h"

#include "engine/core/log.h"
#include "levels/game_layout.h"
#include "levels/level_file.h"

#include <algorithm>

namespace km {

namespace {

using L = TILED_LAYOUT;

constexpr int C(L code) {
    return static_cast<int>(code);
}

constexpr int kTileLayer = static_cast<int>(LG_LAYER::TILE);
constexpr int kExtraLayer = static_cast<int>(LG_LAYER::EXTRA);

// The kinds in the order the list starts from before it is shuffled; the last five are ours.
const std::vector<L> kFillTileOrder = {
    L::BLOCK1,
    L::LOCK1,
    L::BLOCKWEB,
    L::FROZEN1,
    L::BLOCKMOVABLE,
    L::BOMBINACTIVE,
    L::TRAFFICLIGHT,
    L::COLORDESTROYER,
    L::ICEBOMB,
    L::GENCOINJAR,
    L::CAKE,
    L::HEADER_USE_SNAKE,
    L::HEADER_BLOCKMOVABLE,
    L::HEADER_ICEBOMB,
    L::HEADER_LADEBUG,
    L::COLORCUBE,
    L::SHIELD,
    L::MINE,
    L::BOMBCOLORLOCKED,
    L::SUPERRUNE,
    L::COIN,
    L::NORMALTILE_WHITE,
    L::BOMBSMALL,
    L::LADYBUG,
    L::PATH,
};

// Kinds written with a random strength (or variant); an existing value of the group stays.
bool SameGroup(L kind, int value) {
    switch (kind) {
    case L::BLOCK1:
        return value >= 31 && value <= 33;
    case L::LOCK1:
        return value >= 34 && value <= 35;
    case L::FROZEN1:
        return value >= 39 && value <= 40;
    case L::BOMBSMALL:
        return value >= 42 && value <= 46;
    // Kinds with a single code need no group: PutValue already leaves a cell alone when it holds
    // the very value to be written.
    default:
        return false;
    }
}

// Codes that put a tile kind of their own into a cell (not floors, add-ons, paths or count-downs).
bool IsTileKindCode(int code) {
    return (code >= 21 && code <= 30) || (code >= 36 && code <= 38) || (code >= 41 && code <= 47) ||
           (code >= 56 && code <= 60);
}

bool IsColourCode(int code) {
    return code >= C(L::NORMALTILE_WHITE) && code <= C(L::NORMALTILE_PURPLE);
}

} // namespace

void LevelGenerationStats::Add(const LevelGenerationStats& o) {
    rooms += o.rooms;
    passes += o.passes;
    failedPasses += o.failedPasses;
    fallbacks += o.fallbacks;
    unverified += o.unverified;
    droppedLayers += o.droppedLayers;
    kindShortfalls += o.kindShortfalls;
    for (std::size_t i = 0; i < rejects.size(); ++i) {
        rejects[i] += o.rejects[i];
    }
}

// The log switch is read once here, so turning logging on later does not affect a generator that
// already exists.
LevelGenerator::LevelGenerator(const LevelGeneratorProfile& profileToUse, RandomGenerator& randomToUse)
    : profile(profileToUse), random(randomToUse), logEnabled(TQDebug::IsEnabled()) {}

// Puts the kinds back in their fixed order once per room. Passes of the same room go on shuffling
// the list the previous pass left.
void LevelGenerator::Init() {
    fillTileList = kFillTileOrder;
}

// Each pass writes into the same grid, so codes of a rejected pass would show through without
// this. The rivers go too, because ClearBrokenExtras would otherwise look up cells of an earlier
// pass.
void LevelGenerator::ClearAll() {
    std::fill(std::begin(header), std::end(header), 0);
    for (auto& layer : layout) {
        for (auto& column : layer) {
            std::fill(std::begin(column), std::end(column), 0);
        }
    }
    rivers.clear();
}

bool LevelGenerator::ChooseArea() {
    const int choice = WeightedChoice(profile.area);
    if (choice < 0) {
        return false;
    }
    // The clamp keeps later loops over width and height inside the fixed-size `layout`, whatever
    // the profile asks for.
    width = std::clamp(profile.area[choice].width, 0, MAX_WIDTH);
    height = std::clamp(profile.area[choice].height, 0, MAX_HEIGHT);
    return true;
}

// Covers the area with plain floor, then scatters the four special floors over it. The fills run
// in this order on layer 0 and a later one may replace an earlier one's tiles. Cells outside the
// area stay 0, which the rest of the code reads as "no floor". `currentLayer` must be 0 here,
// since PercentageFill writes to whatever layer it names.
void LevelGenerator::LayBackTiles() {
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            layout[0][x][y] = C(L::NORMAL);
        }
    }
    currentLayer = 0;
    PercentageFill(L::BACKTILE1, profile.backTilesLight);
    PercentageFill(L::BACKTILE1_GOLDEN, profile.backTilesGoldenLight);
    PercentageFill(L::BACKTILE2, profile.backTiles);
    PercentageFill(L::BACKTILE2_GOLDEN, profile.backTilesGolden);
}

// Tries up to kMaxPasses full rooms and stops at the first the verifier accepts. A pass without a
// usable area counts as failed, a rejected one under the rule it broke. When no pass is accepted,
// simple floor boards are tried, and false means that none of those was accepted either.
bool LevelGenerator::GenerateSingleLevel() {
    Init();
    for (int pass = 1; pass <= kMaxPasses; ++pass) {
        if (logEnabled) {
            TQDebug::Log("Generate level with pass #" + std::to_string(pass));
        }
        ++stats.passes;
        if (!Generate()) {
            ++stats.failedPasses;
            continue;
        }
        if (Verify()) {
            // Remembered only for an accepted room, so the next room avoids the kinds the player
            // has just had rather than those of a rejected pass. A fall-back board leaves the list
            // as it was.
            lastAppliedLayout = currentAppliedLayout;
            ++stats.rooms;
            return true;
        }
        // Relies on a failed Verify having set `failedRule`; the rule is also the index into
        // `rejects`.
        ++stats.rejects[*verifier.failedRule];
    }
    TQDebug::Log("Cannot generate valid level. Please check level generator paramters!!!");
    ++stats.fallbacks;
    for (int attempt = 0; attempt < kMaxFallbacks; ++attempt) {
        ClearAll();
        // Only an area above zero is needed here, not the 3 by 3 of Generate, because no holes or
        // cakes are laid.
        if (ChooseArea() && width > 0 && height > 0) {
            LayBackTiles();
            if (Verify()) {
                ++stats.rooms;
                return true;
            }
        }
    }
    // The grid keeps the last board tried, and GetSerializedLevel returns it all the same; this
    // counter is what tells such a room apart there.
    ++stats.unverified;
    return false;
}

LevelStrArray LevelGenerator::GetSerializedLevel() {
    GenerateSingleLevel();
    return GetLevelStrArray();
}

// Writes the header row first, then the board from its top row down to y = 0, so cell (x, y) lands
// at index MAX_WIDTH * (MAX_HEIGHT - y) + x. Only layer 0 carries header values; the other layers
// have zeros in that row to keep the same length.
std::string LevelGenerator::DecodeLayoutStr(int layer) const {
    int codes[GameLayout::kLayerCells];
    int i = 0;
    for (int c = 0; c < MAX_WIDTH; ++c) {
        codes[i++] = layer == 0 ? header[c] : 0;
    }
    for (int y = MAX_HEIGHT - 1; y >= 0; --y) {
        for (int x = 0; x < MAX_WIDTH; ++x) {
            codes[i++] = layout[layer][x][y];
        }
    }
    return LevelFile::JoinLayer(codes, GameLayout::kLayerCells);
}

// Takes the first kMaxLevelLayer layers only, while the grid has more. PackLayers has to move
// codes down before this is called on a finished room.
LevelStrArray LevelGenerator::GetLevelStrArray() const {
    LevelStrArray out;
    out.reserve(GameConstants::kMaxLevelLayer);
    for (int k = 0; k < GameConstants::kMaxLevelLayer; ++k) {
        out.push_back(DecodeLayoutStr(k));
    }
    return out;
}

// Checks the serialised strings rather than the grid, so the verifier sees the room in the form it
// is saved in.
bool LevelGenerator::Verify() {
    levelStrArray = GetLevelStrArray();
    return verifier.Verify(levelStrArray);
}

void LevelGenerator::PrintLayout() const {
    TQDebug::Log("Generate Single Level");
    for (int layer = 0; layer < kLayoutLayers; ++layer) {
        TQDebug::Log("Layer " + std::to_string(layer));
        for (int y = MAX_HEIGHT - 1; y >= 0; --y) {
            std::string line;
            for (int x = 0; x < MAX_WIDTH; ++x) {
                line += std::to_string(layout[layer][x][y]);
            }
            TQDebug::Log(line);
        }
    }
}

void LevelGenerator::Shuffle(std::vector<TILED_LAYOUT>& list) {
    const int count = static_cast<int>(list.size());
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < count; ++i) {
            // One draw per entry even when it hits its own place, so a shuffle uses a fixed number
            // of draws for a given list length.
            const int j = random.Range(0, count);
            if (j != i) {
                std::swap(list[i], list[j]);
            }
        }
    }
}

// Tells whether the profile offers the kind at all: a chance above zero for header kinds, a
// non-empty list for the others. It promises no placement, since the chance can miss or the drawn
// amount can be zero.
bool LevelGenerator::Available(TILED_LAYOUT kind) const {
    const LevelGeneratorProfile& p = profile;
    switch (kind) {
    case L::HEADER_USE_SNAKE:
        return p.headerUseSnakeOccurance > 0;
    case L::HEADER_BLOCKMOVABLE:
        return p.headerBlockMovableOccurance > 0;
    case L::HEADER_ICEBOMB:
        return p.headerIceBombOccurance > 0;
    case L::HEADER_LADEBUG:
        return p.headerLadybugOccurance > 0;
    case L::GENCOINJAR:
        return !p.genCoinJar.empty();
    case L::TRAFFICLIGHT:
        return !p.trafficLight.empty();
    case L::ICEBOMB:
        return !p.icebomb.empty();
    case L::COLORDESTROYER:
        return !p.colorDestroyer.empty();
    case L::COLORCUBE:
        return !p.colorCube.empty();
    case L::SHIELD:
        return !p.shield.empty();
    case L::MINE:
        return !p.mine.empty();
    case L::BOMBCOLORLOCKED:
        return !p.bombColorLocked.empty();
    case L::SUPERRUNE:
        return !p.superRune.empty();
    case L::BLOCKMOVABLE:
        return !p.blockMovable.empty();
    case L::BOMBINACTIVE:
        return !p.bombInactive.empty();
    case L::BLOCK1:
        return !p.blocks.empty();
    case L::LOCK1:
        return !p.locks.empty();
    case L::BLOCKWEB:
        return !p.blockWeb.empty();
    case L::FROZEN1:
        return !p.frozen.empty();
    case L::CAKE:
        return !p.cakes.empty();
    case L::COIN:
        return !p.coins.empty();
    case L::NORMALTILE_WHITE:
        return !p.colorTiles.empty();
    case L::BOMBSMALL:
        return !p.bombs.empty();
    case L::LADYBUG:
        return !p.ladybug.empty();
    case L::PATH:
        return !p.rivers.empty();
    default:
        return false;
    }
}

// Builds one room in an order that matters: floor, special kinds, holes cut through them, then the
// clean-up steps. Returns false only when there is no usable area; fewer kinds than drawn still
// give a room, which Verify then judges.
bool LevelGenerator::Generate() {
    ClearAll();
    if (!ChooseArea() || width < 3 || height < 3) {
        // Hole and cake corners need an inner cell: such an area cannot be laid out.
        return false;
    }
    LayBackTiles();

    // The integer Range leaves out its upper end, hence the + 1: a profile with 2 and 4 gives 2, 3
    // or 4 kinds.
    int n = random.Range(profile.minTileTypes, profile.maxTileTypes + 1);
    currentAppliedLayout.clear();
    Shuffle(fillTileList);
    // A kind is used once per room and not at all if the last accepted room had it.
    const auto applicable = [this](TILED_LAYOUT kind) {
        return Available(kind) &&
               std::find(currentAppliedLayout.begin(), currentAppliedLayout.end(), kind) ==
                   currentAppliedLayout.end() &&
               std::find(lastAppliedLayout.begin(), lastAppliedLayout.end(), kind) == lastAppliedLayout.end();
    };
    const int candidates =
        static_cast<int>(std::count_if(fillTileList.begin(), fillTileList.end(), applicable));
    // Lowers the goal to what can be had. With 5 kinds drawn and 3 applicable, n becomes 3 and the
    // walks below are not spent looking for the other two.
    if (n > candidates) {
        n = candidates;
        ++stats.kindShortfalls;
    }
    // A kind whose chance missed or whose amount came out as zero stays applicable and gets
    // another try in the next walk. The limit ends the loop when such kinds keep failing.
    for (int walk = 0; n > 0 && walk < kMaxKindWalks; ++walk) {
        for (TILED_LAYOUT kind : fillTileList) {
            if (n == 0) {
                break;
            }
            if (!applicable(kind)) {
                continue;
            }
            if (ApplyTileLayoutProfile(kind)) {
                currentAppliedLayout.push_back(kind);
                --n;
            }
        }
    }
    if (n > 0) {
        ++stats.kindShortfalls;
        if (logEnabled) {
            TQDebug::LogWarning("Level generator: " + std::to_string(n) +
                                " special kinds could not be placed; the room keeps fewer");
        }
    }

    // Holes come after the kinds so that they cut through whatever was placed. The flag makes
    // FillTiles step one cell at a time, which keeps a hole's cells next to each other.
    processingHole = true;
    currentLayer = 0;
    PercentageFill(L::EMPTY, profile.holes);
    processingHole = false;

    // Runs over the whole board, not just the area, so that no upper layer keeps a code where
    // there is no floor.
    for (int x = 0; x < MAX_WIDTH; ++x) {
        for (int y = 0; y < MAX_HEIGHT; ++y) {
            if (layout[0][x][y] == 0) {
                for (int layer = 1; layer < kLayoutLayers; ++layer) {
                    layout[layer][x][y] = 0;
                }
            }
        }
    }
    // Must run before PackLayers: it finds paths, count-downs, cakes and ice bombs by their fixed
    // layer numbers, and packing moves layers to other numbers.
    ClearBrokenExtras();
    PackLayers();
    // Needs the holes in place, since they are what leaves floor cells with few neighbours.
    // MakeConsistent comes last because it decodes the strings of the packed room.
    MarkThinParts();
    MakeConsistent();
    return true;
}

// Sends a kind to its profile list and the layer it belongs on. The tile layer is the default;
// blocks, locks, webs and frozen tiles choose their own. For count and percentage fills, true
// means that the drawn target was above zero, not that so many tiles found room.
bool LevelGenerator::ApplyTileLayoutProfile(TILED_LAYOUT kind) {
    currentLayer = kTileLayer;
    const LevelGeneratorProfile& p = profile;
    // Rolls 1 to 100 against the chance, so 30 succeeds on 1 to 30 and 0 on none. Each header kind
    // has a fixed cell in the header row.
    auto headerKind = [this](int occurance, int cell, int value) {
        if (random.Range(1, 101) <= occurance) {
            header[cell] = value;
            return true;
        }
        return false;
    };
    switch (kind) {
    case L::HEADER_USE_SNAKE:
        return headerKind(p.headerUseSnakeOccurance, 0, C(L::HEADER_USE_SNAKE));
    case L::HEADER_BLOCKMOVABLE:
        // Header cells 1 to 3 hold the code of the tile kind itself, while cell 0 holds the header
        // code.
        return headerKind(p.headerBlockMovableOccurance, 1, C(L::BLOCKMOVABLE));
    case L::HEADER_ICEBOMB:
        return headerKind(p.headerIceBombOccurance, 2, C(L::ICEBOMB));
    case L::HEADER_LADEBUG:
        return headerKind(p.headerLadybugOccurance, 3, C(L::LADYBUG));
    case L::GENCOINJAR:
        return CountFill(kind, p.genCoinJar);
    case L::TRAFFICLIGHT:
        return CountFill(kind, p.trafficLight);
    case L::ICEBOMB:
        if (CountFill(kind, p.icebomb)) {
            // Done straight after the bombs are placed, while they still stand. If another kind
            // later replaces a bomb, ClearBrokenExtras takes its count-down away.
            GiveIceBombsCountDowns();
            return true;
        }
        return false;
    case L::COLORDESTROYER:
        return CountFill(kind, p.colorDestroyer);
    case L::COLORCUBE:
        return CountFill(kind, p.colorCube);
    case L::SHIELD:
        return CountFill(kind, p.shield);
    case L::MINE:
        return CountFill(kind, p.mine);
    case L::BOMBCOLORLOCKED:
        return CountFill(kind, p.bombColorLocked);
    case L::SUPERRUNE:
        return CountFill(kind, p.superRune);
    case L::BLOCKMOVABLE:
        return PercentageFill(kind, p.blockMovable);
    case L::BOMBINACTIVE:
        return PercentageFill(kind, p.bombInactive);
    case L::BLOCK1:
        currentLayer = static_cast<int>(LG_LAYER::BLOCK);
        return PercentageFill(kind, p.blocks);
    case L::LOCK1:
        currentLayer = static_cast<int>(LG_LAYER::LOCK);
        return PercentageFill(kind, p.locks);
    case L::BLOCKWEB:
        currentLayer = static_cast<int>(LG_LAYER::BLOCKWEB);
        return PercentageFill(kind, p.blockWeb);
    case L::FROZEN1:
        currentLayer = static_cast<int>(LG_LAYER::FROZEN);
        return PercentageFill(kind, p.frozen);
    case L::CAKE:
        return CakeFill(p.cakes);
    case L::COIN:
        return CountFill(kind, p.coins);
    case L::NORMALTILE_WHITE:
        return CountFill(kind, p.colorTiles);
    case L::BOMBSMALL:
        return CountFill(kind, p.bombs);
    case L::LADYBUG:
        return CountFill(kind, p.ladybug);
    case L::PATH:
        return RiverFill(p.rivers);
    default:
        return false;
    }
}

bool LevelGenerator::PercentageFill(TILED_LAYOUT kind, const std::vector<LGP_FillPercentage>& list) {
    const int choice = WeightedChoice(list);
    if (choice < 0) {
        return false;
    }
    const LGP_FillPercentage& entry = list[choice];
    // The share of the area is cut to a whole number: 10 percent of a 9 by 8 area is 7.2 and gives
    // 7 tiles, while 1 percent gives 0.72, so none, and the fill reports false.
    targetCount = static_cast<int>(random.Range(entry.minPercentage, entry.maxPercentage) *
                                   static_cast<float>(width) * static_cast<float>(height) / 100.0f);
    FillTiles(kind, entry.spreadMax, entry.mirrorPercentage);
    return targetCount > 0;
}

bool LevelGenerator::CountFill(TILED_LAYOUT kind, const std::vector<LGP_FillCount>& list) {
    const int choice = WeightedChoice(list);
    if (choice < 0) {
        return false;
    }
    const LGP_FillCount& entry = list[choice];
    // Both ends are included: 2 and 5 in the profile give 2 to 5 tiles. An entry that allows 0 can
    // make the fill report false, and Generate may then try the kind again.
    targetCount = random.Range(entry.minCount, entry.maxCount + 1);
    FillTiles(kind, entry.spreadMax, entry.mirrorPercentage);
    return targetCount > 0;
}

// Scatters short strokes from random starting cells until the target is met or kFillAttempts
// strokes are spent. Strokes may leave the area or cross their own cells; PutValue ignores those
// writes and does not count them, so a crowded board can end below the target.
void LevelGenerator::FillTiles(TILED_LAYOUT kind, int spreadMax, float mirrorPercentage) {
    currentCount = 0;
    // 0 means no mirroring, 1 left to right, 2 top to bottom, 3 both at once (through the centre),
    // and 4 all three copies.
    mirrorDirection = random.Range(0.0f, 100.0f) < mirrorPercentage ? random.Range(1, 5) : 0;
    // Attempts stop once the target is met: later ones could not write anything.
    for (int attempt = 0; attempt < kFillAttempts && currentCount < targetCount; ++attempt) {
        int x = random.Range(0, width);
        int y = random.Range(0, height);
        if (kind == L::EMPTY) {
            HoleStartPoint(x, y);
        }
        if (processingHole) {
            spaceCount = 1;
        } else {
            const float v = random.Value();
            // Distance between the cells of a stroke: 1 in 40 percent of the strokes, 2 in 35 and
            // 3 in 25.
            spaceCount = v <= 0.4f ? 1 : (v <= 0.75f ? 2 : 3);
        }
        // A spread of 4 draws 2 to 4 and adds one, so strokes are 3 to 5 cells long; a spread of 0
        // or less gives single tiles.
        const int length = spreadMax <= 0 ? 1 : random.Range(spreadMax / 2, spreadMax + 1) + 1;
        if (random.Value() <= 0.35f) {
            // About a third of the strokes are straight lines, and four in five of those take one
            // of the first four directions.
            const int d = random.Value() <= 0.8f ? random.Range(0, 4) : random.Range(4, 8);
            for (int i = 0; i < length; ++i) {
                WriteTile(kind, x, y);
                x += kDirOffset[d][0] * spaceCount;
                y += kDirOffset[d][1] * spaceCount;
            }
        } else {
            for (int i = 0; i < length; ++i) {
                WriteTile(kind, x, y);
                // The other strokes wander, with a new direction at every step.
                const int d = random.Range(0, 8);
                x += kDirOffset[d][0] * spaceCount;
                y += kDirOffset[d][1] * spaceCount;
            }
        }
    }
}

// Replaces the drawn cell by a corner in 40 percent of the calls, an edge cell that is not a
// corner in 30, and an inner cell in 30. Both sides must be at least 3: at width 3, Range(1, 2)
// can only give 1, and at width 2 the range would be empty. Generate turns such areas away
// beforehand.
void LevelGenerator::HoleStartPoint(int& x, int& y) {
    const float v = random.Value();
    if (v < 0.4f) {
        x = random.Value() < 0.5f ? 0 : width - 1;
        y = random.Value() < 0.5f ? 0 : height - 1;
    } else if (v < 0.7f) {
        if (random.Value() < 0.5f) {
            x = random.Value() < 0.5f ? 0 : width - 1;
            y = random.Range(1, height - 1);
        } else {
            x = random.Range(1, width - 1);
            y = random.Value() < 0.5f ? 0 : height - 1;
        }
    } else {
        x = random.Range(1, width - 1);
        y = random.Range(1, height - 1);
    }
}

// Picks one value and writes it to the cell and its mirror images. The target is tested once,
// before the first write, so a mirrored write can pass it: with target 5, count 4 and direction 4
// the count can reach 8.
void LevelGenerator::WriteTile(TILED_LAYOUT kind, int x, int y) {
    if (currentCount >= targetCount) {
        return;
    }
    random.Range(0, 3); // kept so that one seed keeps giving the same rooms
    int value = C(kind);
    switch (kind) {
    case L::BLOCK1:
        // Upper ends are excluded, so this gives 31 to 33. The ranges here have to match those in
        // SameGroup, or a second stroke would re-roll a strength already laid.
        value = random.Range(31, 34);
        break;
    case L::FROZEN1:
        value = random.Range(39, 41);
        break;
    case L::LOCK1:
        value = random.Range(34, 36);
        break;
    case L::BOMBSMALL:
        value = random.Range(42, 47);
        break;
    case L::NORMALTILE_WHITE:
        value = random.Range(21, 27);
        break;
    default:
        break;
    }
    const int w = width;
    const int h = height;
    PutValue(kind, x, y, value);
    // Mirrors within the chosen area, not the board: at width 9, x = 2 goes to 6. A cell on the
    // middle line maps to itself, and that second write is not counted.
    if (mirrorDirection == 1 || mirrorDirection == 4) {
        PutValue(kind, w - 1 - x, y, value);
    }
    if (mirrorDirection == 2 || mirrorDirection == 4) {
        PutValue(kind, x, h - 1 - y, value);
    }
    if (mirrorDirection == 3 || mirrorDirection == 4) {
        PutValue(kind, w - 1 - x, h - 1 - y, value);
    }
}

// Tells whether `code` could go into the cell without completing three in a line or a 2 by 2
// square on the tile layer. Neighbours outside the area count as different.
bool LevelGenerator::MatchSafe(int x, int y, int code) const {
    auto same = [&](int cx, int cy) {
        return cx >= 0 && cx < width && cy >= 0 && cy < height && layout[kTileLayer][cx][cy] == code;
    };
    for (int d = 0; d < 2; ++d) {
        const int dx = d == 0 ? 1 : 0;
        const int dy = d == 0 ? 0 : 1;
        // The new tile may be the last, the middle or the first of the three. Equal codes at x - 2
        // and x - 1, for instance, rule the cell out.
        if ((same(x - 2 * dx, y - 2 * dy) && same(x - dx, y - dy)) ||
            (same(x - dx, y - dy) && same(x + dx, y + dy)) ||
            (same(x + dx, y + dy) && same(x + 2 * dx, y + 2 * dy))) {
            return false;
        }
    }
    // The offsets pick each of the four squares that contain the cell. The cell itself counts as
    // matching although nothing is written yet, so 4 means that the other three already hold the
    // code.
    for (int sx = -1; sx <= 0; ++sx) {
        for (int sy = -1; sy <= 0; ++sy) {
            int count = 0;
            for (int i = 0; i < 2; ++i) {
                for (int j = 0; j < 2; ++j) {
                    const int cx = x + sx + i;
                    const int cy = y + sy + j;
                    count += (cx == x && cy == y) || same(cx, cy) ? 1 : 0;
                }
            }
            if (count == 4) {
                return false;
            }
        }
    }
    return true;
}

// The single gate through which FillTiles writes. It drops writes outside the area, protects cakes
// and existing strengths, and counts a tile only when the cell really changes. Other kinds on the
// same layer may be replaced.
void LevelGenerator::PutValue(TILED_LAYOUT kind, int x, int y, int value) {
    if (x < 0 || x >= width || y < 0 || y >= height) {
        return;
    }
    int& cell = layout[currentLayer][x][y];
    // A cake covers a 2 by 2 block, so overwriting one of its cells would leave a broken piece.
    if (SameGroup(kind, cell) || cell == C(L::CAKE)) {
        return;
    }
    if (kind == L::COIN && !MatchSafe(x, y, value)) {
        // Coins keep their place and colour through the board's fill: three in a line or four
        // in a square would be a match it can never break.
        return;
    }
    if (kind == L::NORMALTILE_WHITE) {
        // A fixed colour never lays a ready-made match.
        if (IsColourCode(cell)) {
            return;
        }
        int tries = 0;
        // Tries the next colour, going from purple back to white, until one fits. After six steps
        // each colour has been refused and the cell is left as it is. As `value` is a copy, a
        // mirrored cell can end up with another colour than its twin.
        while (!MatchSafe(x, y, value) && tries < 6) {
            value = value == C(L::NORMALTILE_PURPLE) ? C(L::NORMALTILE_WHITE) : value + 1;
            ++tries;
        }
        if (tries == 6) {
            return;
        }
    }
    // Rewriting the same value does not count, which keeps `currentCount` a count of changes
    // rather than of attempts.
    if (cell != value) {
        cell = value;
        ++currentCount;
    }
}

// Lays cakes as 2 by 2 blocks, and the target counts blocks, not cells. It writes to the layer
// directly instead of through PutValue, so a cake replaces whatever tile was there.
bool LevelGenerator::CakeFill(const std::vector<LGP_FillCount>& list) {
    const int choice = WeightedChoice(list);
    if (choice < 0) {
        return false;
    }
    const LGP_FillCount& entry = list[choice];
    targetCount = random.Range(entry.minCount, entry.maxCount + 1);
    currentCount = 0;
    auto writeBlock = [this](int x, int y) {
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                if (x + i >= 0 && x + i < width && y + j >= 0 && y + j < height) {
                    layout[currentLayer][x + i][y + j] = C(L::CAKE);
                }
            }
        }
    };
    for (int attempt = 0; attempt < kFillAttempts && currentCount < targetCount; ++attempt) {
        // The block reaches one cell to the right and one up, so the corner stops at width - 2 and
        // height - 2.
        const int x = random.Range(0, width - 1);
        const int y = random.Range(0, height - 1);
        int mirror = 0;
        if (random.Range(0.0f, 100.0f) < entry.mirrorPercentage) {
            mirror = random.Value() > 0.5f ? 1 : 2;
        }
        writeBlock(x, y);
        ++currentCount;
        if (mirror != 0 && currentCount < targetCount) {
            if (mirror == 1) {
                // Mirrors the block's lower corner, hence - 2 rather than - 1: at width 9, a cake
                // on columns 1 and 2 gets its twin at 9 - 2 - 1 = 6, on columns 6 and 7.
                writeBlock(width - 2 - x, y);
            } else {
                writeBlock(x, height - 2 - y);
            }
            ++currentCount;
        }
    }
    return targetCount > 0;
}

// Lays rivers as ordered chains of cells on the extra layer, half of them closed loops and half
// straight lines. A chain is built in full and tested before anything is written, so a refused one
// leaves no trace. Unlike the other fills it returns true only if a river was really placed.
bool LevelGenerator::RiverFill(const std::vector<LGP_FillCount>& list) {
    const int choice = WeightedChoice(list);
    if (choice < 0) {
        return false;
    }
    const LGP_FillCount& entry = list[choice];
    targetCount = random.Range(entry.minCount, entry.maxCount + 1);
    // Three cells is the shortest river, whatever the profile says.
    const int longest = std::max(3, entry.spreadMax);
    int placed = 0;
    for (int attempt = 0; attempt < 60 && placed < targetCount; ++attempt) {
        River river;
        int startCode = C(L::PATH_RIGHT);
        if (random.Value() < 0.5f) {
            // A closed loop round a block of cells, entered at a corner.
            const int w = random.Range(3, std::min(width, longest) + 1);
            // With height 9 and a longest side of 5 this gives 3 to 5.
            const int h = random.Range(3, std::min(height, longest) + 1);
            if (w > width || h > height || w < 3 || h < 3) {
                continue;
            }
            const int x0 = random.Range(0, width - w + 1);
            const int y0 = random.Range(0, height - h + 1);
            // Goes along the bottom, up the right side, back along the top and down the left side,
            // taking each corner once: a 3 by 3 loop has 3 + 2 + 2 + 1 = 8 cells.
            for (int x = x0; x < x0 + w; ++x) {
                river.cells.emplace_back(x, y0);
            }
            for (int y = y0 + 1; y < y0 + h; ++y) {
                river.cells.emplace_back(x0 + w - 1, y);
            }
            for (int x = x0 + w - 2; x >= x0; --x) {
                river.cells.emplace_back(x, y0 + h - 1);
            }
            for (int y = y0 + h - 2; y > y0; --y) {
                river.cells.emplace_back(x0, y);
            }
            if (random.Value() < 0.5f) {
                // The other way round.
                std::reverse(river.cells.begin() + 1, river.cells.end());
                // The entry corner stays first, but the cell after it is now (x0, y0 + 1), so the
                // river leaves upwards instead of to the right.
                startCode = C(L::PATH_UP);
            }
        } else {
            const bool horizontal = random.Value() < 0.5f;
            const int span = horizontal ? width : height;
            const int length = random.Range(3, std::min(span, longest) + 1);
            if (length > span || length < 3) {
                continue;
            }
            // Keeps the far end inside: a river of 4 cells on a span of 9 starts at 0 to 5.
            const int along = random.Range(0, span - length + 1);
            const int across = random.Range(0, horizontal ? height : width);
            for (int i = 0; i < length; ++i) {
                river.cells.push_back(horizontal ? std::make_pair(along + i, across)
                                                 : std::make_pair(across, along + i));
            }
            const bool reversed = random.Value() < 0.5f;
            if (reversed) {
                std::reverse(river.cells.begin(), river.cells.end());
            }
            // The start code must agree with the order of the cells: after a reversal the chain
            // begins at the high end and runs left or down.
            startCode = horizontal ? C(reversed ? L::PATH_LEFT : L::PATH_RIGHT)
                                   : C(reversed ? L::PATH_DOWN : L::PATH_UP);
        }
        // Rivers never touch each other, so each chain is followed on its own.
        bool free = true;
        for (const auto& [x, y] : river.cells) {
            // d = -1 tests the cell itself and 0 to 3 its neighbours. Any code on the extra layer
            // blocks the river, a count-down included. The river's own cells are not written yet,
            // so it cannot block itself.
            for (int d = -1; d < 4 && free; ++d) {
                const int cx = d < 0 ? x : x + kDirOffset[d][0];
                const int cy = d < 0 ? y : y + kDirOffset[d][1];
                if (cx >= 0 && cx < width && cy >= 0 && cy < height && layout[kExtraLayer][cx][cy] != 0) {
                    free = false;
                }
            }
            if (layout[kTileLayer][x][y] == C(L::CAKE)) {
                free = false;
            }
        }
        if (!free) {
            continue;
        }
        for (std::size_t i = 0; i < river.cells.size(); ++i) {
            const auto [x, y] = river.cells[i];
            // Only the first cell carries a direction; the others hold the general path code, so
            // their order has to be found by following the chain.
            layout[kExtraLayer][x][y] = i == 0 ? startCode : C(L::PATH);
        }
        // Kept so that ClearBrokenExtras can take out the whole chain when one of its cells is
        // lost.
        rivers.push_back(std::move(river));
        ++placed;
    }
    return placed > 0;
}

// Gives each ice bomb a count-down code with the profile's chance, from NUMBER1 up to and
// including NUMBER_INF. Cells whose extra layer is already taken are passed over, so a river under
// a bomb stays whole.
void LevelGenerator::GiveIceBombsCountDowns() {
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if (layout[kTileLayer][x][y] == C(L::ICEBOMB) && layout[kExtraLayer][x][y] == 0 &&
                random.Range(0.0f, 100.0f) < profile.icebombNumberPercentage) {
                layout[kExtraLayer][x][y] = random.Range(C(L::NUMBER1), C(L::NUMBER_INF) + 1);
            }
        }
    }
}

void LevelGenerator::ClearBrokenExtras() {
    // A river cut by a hole or crossed by a cake goes as a whole; a count-down without its ice
    // bomb means nothing.
    for (const River& river : rivers) {
        // A chain is broken by one cell without floor, under a cake or without its path code.
        // Rivers share no cells, so clearing one cannot break another.
        const bool broken = std::any_of(river.cells.begin(), river.cells.end(), [this](const auto& cell) {
            return layout[0][cell.first][cell.second] == 0 ||
                   layout[kTileLayer][cell.first][cell.second] == C(L::CAKE) ||
                   layout[kExtraLayer][cell.first][cell.second] == 0;
        });
        if (broken) {
            for (const auto& [x, y] : river.cells) {
                layout[kExtraLayer][x][y] = 0;
            }
        }
    }
    // Catches count-downs whose bomb was replaced by a kind laid after it.
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const int code = layout[kExtraLayer][x][y];
            if (code >= C(L::NUMBER1) && code <= C(L::NUMBER_INF) &&
                layout[kTileLayer][x][y] != C(L::ICEBOMB)) {
                layout[kExtraLayer][x][y] = 0;
            }
        }
    }
}

// Closes the gaps between used layers so that the room fits the layers that are written. For each
// place from 1 to 4 it takes the nearest used layer at or above it: if only 2 and 4 hold codes, 2
// moves to 1, then 4 moves to 2. The order of the layers is kept, and a target is always empty
// before it is filled.
void LevelGenerator::PackLayers() {
    auto layerEmpty = [this](int layer) {
        for (const auto& column : layout[layer]) {
            if (std::any_of(std::begin(column), std::end(column), [](int v) { return v != 0; })) {
                return false;
            }
        }
        return true;
    };
    for (int j = 1; j <= 4; ++j) {
        int i = j;
        while (i < kLayoutLayers && layerEmpty(i)) {
            ++i;
        }
        // Either nothing is left above, or the layer is in use already and stays put.
        if (i >= kLayoutLayers || i == j) {
            continue;
        }
        if (logEnabled) {
            TQDebug::Log("Copying " + std::to_string(i) + " to " + std::to_string(j));
        }
        for (int x = 0; x < MAX_WIDTH; ++x) {
            for (int y = 0; y < MAX_HEIGHT; ++y) {
                if (layout[i][x][y] != 0) {
                    layout[j][x][y] = layout[i][x][y];
                    layout[i][x][y] = 0;
                }
            }
        }
    }
    for (int i = GameConstants::kMaxLevelLayer; i < kLayoutLayers; ++i) {
        if (!layerEmpty(i)) {
            // Only five layers are written: say what is lost rather than drop it unseen.
            ++stats.droppedLayers;
            if (logEnabled) {
                TQDebug::LogWarning("Level generator: layer " + std::to_string(i) +
                                    " still holds codes after packing; it is not written");
            }
            // Cleared as well, so that the grid holds no more than what is written out.
            for (auto& column : layout[i]) {
                std::fill(std::begin(column), std::end(column), 0);
            }
        }
    }
}

// Gives plain floor cells with at most two floor neighbours one of two stronger floors, at even
// odds. The corners of a full rectangle qualify with 2 neighbours, its edges with 3 do not. The
// new codes are floor too, so the result of the neighbour test does not depend on the order of the
// scan.
void LevelGenerator::MarkThinParts() {
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if (layout[0][x][y] != C(L::NORMAL)) {
                continue;
            }
            int neighbours = 0;
            for (int d = 0; d < 4; ++d) {
                const int nx = x + kDirOffset[d][0];
                const int ny = y + kDirOffset[d][1];
                if (nx >= 0 && nx < width && ny >= 0 && ny < height && layout[0][nx][ny] != 0) {
                    ++neighbours;
                }
            }
            if (neighbours <= 2) {
                layout[0][x][y] = random.Value() < 0.5f ? C(L::BACKTILE2_GOLDEN) : C(L::BACKTILE2);
            }
        }
    }
}

// Reads the room back through GameLayout and changes the grid where the decoded room disagrees
// with it. The decoded copy is made once, before the changes, so each cell is judged by the room
// as it was on entry.
void LevelGenerator::MakeConsistent() {
    const GameLayout decoded(GetLevelStrArray());
    // The decoded grid starts at the used area's corner; our grid at the board's.
    const int left = decoded.originCol;
    // If the used area starts at column 2, decoded column 0 is column 2 here; without the shift
    // the wrong cells would be changed.
    const int bottom = decoded.originRow;
    for (int dx = 0; dx < decoded.layoutCols; ++dx) {
        for (int dy = 0; dy < decoded.layoutRows; ++dy) {
            const int x = dx + left;
            const int y = dy + bottom;
            const CombinedLayoutTile& cell = decoded.Cell(dx, dy);
            // A tile kind that an add-on turned into a plain tile goes; add-ons and paths packed
            // into this layer stay.
            if (IsTileKindCode(layout[kTileLayer][x][y]) && cell.type == 1 && cell.subType == 0) {
                if (logEnabled) {
                    TQDebug::Log(std::to_string(x) + "," + std::to_string(y) + " Org value " +
                                 TiledLayoutName(layout[kTileLayer][x][y]) + " New value " +
                                 TileTypeName(cell.type));
                }
                // The decoded room shows a plain tile here, so the code that had no effect is
                // taken out of the file as well.
                layout[kTileLayer][x][y] = 0;
            }
            // A cell that holds something but decodes without a special floor gets the plain floor
            // code, so that the file does not name a floor the decoded room lacks.
            if (cell.type != 0 && cell.backTileLevel == 0) {
                if (logEnabled && layout[0][x][y] != C(L::NORMAL)) {
                    TQDebug::Log("Clear back tile on position " + std::to_string(x) + "," +
                                 std::to_string(y));
                }
                layout[0][x][y] = C(L::NORMAL);
            }
        }
    }
}

} // namespace km
