// Saving a room in progress as the saved-board string and rebuilding it when the room is
// entered again. The string is outside input on the next start: what fits this room's layout
// is restored and the first drop fills the rest; a string of which nothing fits makes the room
// start fresh (one log line).
#include "board/back_tile.h"
#include "board/board_save.h"
#include "board/board_state_string.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "levels/game_layout.h"
#include "tiles/tile.h"
#include "tiles/tile_block_cake.h"
#include "tiles/tile_block_movable.h"
#include "tiles/tile_bomb_color_locked.h"
#include "tiles/tile_bomb_ice.h"
#include "tiles/tile_color_cube.h"
#include "tiles/tile_gen_coin_jar.h"
#include "tiles/tile_lady_bug.h"
#include "tiles/tile_mine.h"
#include "tiles/tile_traffic_light.h"

#include <vector>

namespace km {

namespace {

// Slot i of a record's addons holds the level of the kind at index i here. RecordOf writes by this
// index and LoadGameState reads by it, so swapping two entries would bring a lock back as some
// other addon.
constexpr std::array<TILE_ADDON_COMPONENT, 4> kAddonOrder = {
    TILE_ADDON_COMPONENT::LOCK, TILE_ADDON_COMPONENT::BLOCK, TILE_ADDON_COMPONENT::BLOCKWEB,
    TILE_ADDON_COMPONENT::FROZEN};

// Kinds that never move and are never made during play: they stand only where the layout
// put them (a colour destroyer also never leaves).
bool LayoutFixedKind(TILE_TYPE type) {
    switch (type) {
    case TILE_TYPE::GENCOINJAR:
    case TILE_TYPE::SHIELD:
    case TILE_TYPE::TRAFFICLIGHT:
    case TILE_TYPE::COLORCUBE:
    case TILE_TYPE::BLOCKCAKE:
    case TILE_TYPE::COLORDESTROYER:
        return true;
    default:
        return false;
    }
}

// Turns a live tile into a flat record. The type decides what value1 and value2 mean, so each case
// here has its counterpart in RestoreValues and the two must change together. Kinds without a case
// keep the record's default values, and their type, subtype and addon levels are all that is
// carried over.
BoardTileRecord RecordOf(const Tile& t) {
    BoardTileRecord r;
    r.type = t.baseType;
    r.subType = t.baseSubType;
    for (std::size_t i = 0; i < kAddonOrder.size(); ++i) {
        r.addons[i] = t.GetAddonComponentLevel(kAddonOrder[i]);
    }
    // The case is picked by baseType, but the fields belong to the subclass. The dynamic_cast
    // makes a tile whose object is of another class keep the default values instead of being read
    // as something it is not.
    switch (t.baseType) {
    case TILE_TYPE::BOMBCOLORLOCKED:
        if (const auto* locked = dynamic_cast<const TileBombColorLocked*>(&t)) {
            r.value1 = locked->level();
        }
        break;
    case TILE_TYPE::GENCOINJAR:
        if (const auto* jar = dynamic_cast<const TileGenCoinJar*>(&t)) {
            r.value1 = jar->level;
            r.value2 = jar->generatedCount;
        }
        break;
    case TILE_TYPE::MINE:
        if (const auto* mine = dynamic_cast<const TileMine*>(&t)) {
            r.value1 = mine->level();
        }
        break;
    case TILE_TYPE::TRAFFICLIGHT:
        if (const auto* light = dynamic_cast<const TileTrafficLight*>(&t)) {
            // Stored as 1 or 0; RestoreValues switches the light on for exactly 1 and off for any
            // other number.
            r.value1 = light->lightOn() ? 1 : 0;
        }
        break;
    case TILE_TYPE::BLOCKMOVABLE:
        if (const auto* block = dynamic_cast<const TileBlockMovable*>(&t)) {
            r.value1 = block->level();
        }
        break;
    case TILE_TYPE::COLORCUBE:
        if (const auto* cube = dynamic_cast<const TileColorCube*>(&t)) {
            r.value1 = cube->mask();
            r.value2 = cube->currentface();
        }
        break;
    case TILE_TYPE::BLOCKCAKE:
        if (const auto* cake = dynamic_cast<const TileBlockCake*>(&t)) {
            r.value1 = cake->level;
        }
        break;
    case TILE_TYPE::ICEBOMB:
        if (const auto* ice = dynamic_cast<const TileBombIce*>(&t)) {
            r.value1 = ice->targetStep;
        }
        break;
    case TILE_TYPE::LADYBUG:
        if (const auto* bug = dynamic_cast<const TileLadyBug*>(&t)) {
            r.value1 = bug->facingDirection();
        }
        break;
    default:
        break;
    }
    return r;
}

// The reverse of RecordOf, run on a tile that AddTile has just made from the same record. It
// switches on the record's type, and the cast again skips a tile whose object is not of the
// expected class.
void RestoreValues(Tile& t, const BoardTileRecord& r) {
    switch (r.type) {
    case TILE_TYPE::BOMBCOLORLOCKED:
        if (auto* locked = dynamic_cast<TileBombColorLocked*>(&t)) {
            locked->SetLevel(r.value1);
        }
        break;
    case TILE_TYPE::GENCOINJAR:
        if (auto* jar = dynamic_cast<TileGenCoinJar*>(&t)) {
            jar->level = r.value1;
            // The count comes from the string, so it is capped at what this jar can shoot in
            // total: a saved 9 on a jar whose total is 6 becomes 6, while a saved 4 stays 4.
            jar->generatedCount = std::min(r.value2, jar->GetTotalStarShoot());
        }
        break;
    case TILE_TYPE::MINE:
        if (auto* mine = dynamic_cast<TileMine*>(&t)) {
            mine->SetLevel(r.value1);
        }
        break;
    case TILE_TYPE::TRAFFICLIGHT:
        if (auto* light = dynamic_cast<TileTrafficLight*>(&t)) {
            light->SetLightOn(r.value1 == 1);
        }
        break;
    case TILE_TYPE::BLOCKMOVABLE:
        if (auto* block = dynamic_cast<TileBlockMovable*>(&t)) {
            block->SetLevel(r.value1);
        }
        break;
    case TILE_TYPE::COLORCUBE:
        if (auto* cube = dynamic_cast<TileColorCube*>(&t)) {
            cube->SetState(r.value1, r.value2);
        }
        break;
    case TILE_TYPE::BLOCKCAKE:
        if (auto* cake = dynamic_cast<TileBlockCake*>(&t)) {
            cake->level = r.value1;
        }
        break;
    case TILE_TYPE::ICEBOMB:
        // Saved as the moves it has counted: restored unchanged.
        if (auto* ice = dynamic_cast<TileBombIce*>(&t)) {
            ice->targetStep = r.value1;
        }
        break;
    case TILE_TYPE::LADYBUG:
        if (auto* bug = dynamic_cast<TileLadyBug*>(&t)) {
            bug->SetFacingDirection(r.value1);
        }
        break;
    default:
        break;
    }
}

// Drops cake records that do not form whole 2 x 2 cakes, grouping as the set-up does.
void KeepWholeCakes(BoardState& state) {
    // The bounds test comes before IndexOf, so asking about x + 1 in the last column or y + 1 in
    // the last row answers false without touching the array.
    auto isCake = [&state](int x, int y) {
        if (x < 0 || y < 0 || x >= GameConstants::kMaxCols || y >= GameConstants::kMaxRows) {
            return false;
        }
        const auto& r = state.tiles[static_cast<std::size_t>(BoardState::IndexOf(x, y))];
        return r && r->type == TILE_TYPE::BLOCKCAKE;
    };
    // Marks cells that are settled, either claimed by a whole cake or found broken, so that no
    // cell serves two cakes.
    std::array<bool, BoardState::kCells> grouped{};
    std::vector<int> broken;
    // Column by column with y rising, the first unsettled cake cell met is taken as the lowest x
    // and y of its cake. With parts at (2,3), (2,4), (3,3) and (3,4), the scan meets (2,3) first
    // and claims all four, and the other three are then passed over.
    for (int x = 0; x < GameConstants::kMaxCols; ++x) {
        for (int y = 0; y < GameConstants::kMaxRows; ++y) {
            const int i = BoardState::IndexOf(x, y);
            if (!isCake(x, y) || grouped[static_cast<std::size_t>(i)]) {
                continue;
            }
            const int parts[4][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
            bool whole = true;
            for (const auto& p : parts) {
                // The order of the tests matters: isCake is false off the board and the && stops
                // there, so grouped is never indexed with an outside cell.
                whole = whole && isCake(p[0], p[1]) &&
                        !grouped[static_cast<std::size_t>(BoardState::IndexOf(p[0], p[1]))];
            }
            // Only the corner cell is given up here; its neighbours stay unsettled and are tried
            // as corners in their turn. With parts at (0,0), (0,1) and (1,0) but none at (1,1),
            // each of the three fails as a corner and all three are dropped.
            if (!whole) {
                broken.push_back(i);
                grouped[static_cast<std::size_t>(i)] = true;
                continue;
            }
            for (const auto& p : parts) {
                grouped[static_cast<std::size_t>(BoardState::IndexOf(p[0], p[1]))] = true;
            }
        }
    }
    for (int i : broken) {
        state.tiles[static_cast<std::size_t>(i)].reset();
        state.skippedRecords += 1;
    }
}

} // namespace

// Covers the largest board, not only this room's columns and rows. A back tile is recorded
// independently of the tile over it, so one under an empty cell is kept. Without a world the
// string of an empty state is written.
std::string BoardSave::SerializeGameState() const {
    BoardState state;
    if (room_.gameWorld) {
        for (int x = 0; x < GameConstants::kMaxCols; ++x) {
            for (int y = 0; y < GameConstants::kMaxRows; ++y) {
                const std::size_t i = static_cast<std::size_t>(BoardState::IndexOf(x, y));
                if (const Tile* t = room_.gameWorld->TileAt(x, y)) {
                    state.tiles[i] = RecordOf(*t);
                }
                if (const BackTile* back =
                        room_.gameWorld->GetBackTile(x, y, static_cast<int>(WORLD_OBJECT::BACKTILE))) {
                    state.backTiles[i] = BoardBackRecord{back->level(), back->golden()};
                }
            }
        }
    }
    return BoardStateString::Write(state);
}

// Parses, filters the records, builds tiles, then back tiles, then recomputes what the room
// derives from its board. It returns true only after the last step. Every refusal before the build
// loop leaves the room's tiles as they were, and one during it removes the tiles made so far.
bool BoardSave::LoadGameState() {
    if (!room_.WorldReady("LoadGameState") || !room_.gameLayout) {
        return false;
    }
    std::string error;
    std::optional<BoardState> parsed = BoardStateString::Parse(room_.player.levelBoardString, error);
    auto refuse = [](const std::string& why) {
        TQDebug::LogWarning("GameLayer: the saved board does not fit this room (" + why +
                            "); starting it fresh");
        return false;
    };
    if (!parsed) {
        return refuse(error);
    }
    BoardState& state = *parsed;
    // Only records on this room's layout cells, of kinds their cell can hold (a string made
    // for another room gives what falls on this one's cells). A colour destroyer never leaves:
    // a destroyer cell whose record lost it gets the layout's own back.
    int tilesThatFit = 0;
    for (int x = 0; x < GameConstants::kMaxCols; ++x) {
        for (int y = 0; y < GameConstants::kMaxRows; ++y) {
            const std::size_t i = static_cast<std::size_t>(BoardState::IndexOf(x, y));
            auto& tile = state.tiles[i];
            if (!room_.CheckLayoutHasSth(x, y)) {
                // Tile and back tile count separately, so a cell that loses both adds 2.
                state.skippedRecords += (tile ? 1 : 0) + (state.backTiles[i] ? 1 : 0);
                tile.reset();
                state.backTiles[i].reset();
                continue;
            }
            const CombinedLayoutTile& cell = room_.gameLayout->Cell(x, y);
            const auto layoutType = static_cast<TILE_TYPE>(cell.type);
            // A fixed kind must match its own cell: a saved shield on a cell laid out as a mine is
            // dropped. Other kinds are accepted on any layout cell, since play can have moved them
            // there.
            if (tile && LayoutFixedKind(tile->type) && tile->type != layoutType) {
                state.skippedRecords += 1;
                tile.reset();
            }
            if (layoutType == TILE_TYPE::COLORDESTROYER && (!tile || tile->type != layoutType)) {
                // A record of another kind overwritten here counts as skipped; an empty cell had
                // nothing to lose and counts 0.
                state.skippedRecords += tile ? 1 : 0;
                BoardTileRecord destroyer;
                destroyer.type = TILE_TYPE::COLORDESTROYER;
                // A layout subtype of 0 or less names no colour to restore, so one is drawn at
                // random.
                destroyer.subType = cell.subType > 0 ? cell.subType : GameParams::RandomSubType();
                tile = destroyer;
            }
            // Destroyers are left out because the step above puts them in whatever the string
            // says. Counting them would make any parsed string seem to fit a room that has one.
            tilesThatFit += tile && tile->type != TILE_TYPE::COLORDESTROYER ? 1 : 0;
        }
    }
    if (tilesThatFit == 0) {
        return refuse("none of its tiles fits this room");
    }
    // Has to follow the filter above, which can take away one part of a cake and leave the other
    // three behind.
    KeepWholeCakes(state);
    // Built only once the whole string is known to fit: nothing is left half made.
    std::vector<Tile*> made;
    bool ok = true;
    // The break below leaves only the inner loop; the test of ok in this condition ends the outer
    // one.
    for (int x = 0; x < GameConstants::kMaxCols && ok; ++x) {
        for (int y = 0; y < GameConstants::kMaxRows; ++y) {
            const auto& r = state.tiles[static_cast<std::size_t>(BoardState::IndexOf(x, y))];
            if (!r) {
                continue;
            }
            Tile* t = TileOf(room_.AddTile(x, y, r->type, r->subType));
            if (!t) {
                ok = false;
                break;
            }
            // Listed before its addons and values are set, so the undo below covers every tile
            // that was made.
            made.push_back(t);
            for (std::size_t a = 0; a < kAddonOrder.size(); ++a) {
                if (r->addons[a] > 0) {
                    t->AddComponent(kAddonOrder[a], r->addons[a],
                                    kAddonOrder[a] == TILE_ADDON_COMPONENT::BLOCK ? -1 : 0);
                }
            }
            RestoreValues(*t, *r);
        }
    }
    if (!ok) {
        for (Tile* t : made) {
            room_.RemoveTile(t);
        }
        return refuse("a tile kind without a template");
    }
    // Back tiles wait until every tile has been made, so a failed build has only tiles to take
    // back.
    for (int x = 0; x < GameConstants::kMaxCols; ++x) {
        for (int y = 0; y < GameConstants::kMaxRows; ++y) {
            if (const auto& b = state.backTiles[static_cast<std::size_t>(BoardState::IndexOf(x, y))]) {
                room_.AddBackTile(x, y, b->level, b->golden);
            }
        }
    }
    if (state.skippedRecords > 0) {
        TQDebug::LogWarning("GameLayer: " + std::to_string(state.skippedRecords) +
                            " saved board records that do not fit this room were left for the drop");
    }
    // The parts of a cake come from separate AddTile calls, so this waits until all of them stand.
    room_.RebuildCakePosition(-1);
    bool keyOnBoard = false;
    room_.hasLadyBug = false;
    // Counts layout cells, not tiles: 60 layout cells with 55 restored tiles give 60.
    room_.totalTiles = 0;
    const GameParams& params = GameParams::Instance();
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            room_.totalTiles += room_.CheckLayoutHasSth(x, y) ? 1 : 0;
            if (const Tile* t = room_.gameWorld->TileAt(x, y)) {
                keyOnBoard = keyOnBoard || t->baseType == TILE_TYPE::KEY;
                room_.hasLadyBug = room_.hasLadyBug || t->baseType == TILE_TYPE::LADYBUG;
            }
        }
    }
    // Taken from the rebuilt board rather than from the string, so a key whose record was dropped
    // above does not count as out.
    room_.player.levelKeyDropped = keyOnBoard;
    return true;
}

// The result of the load picks the next state: a restored board skips the fill and goes straight
// to ready, anything else is filled from the start. gameLoaded is set before ChangeState in both
// branches, so code run by the change already sees the right value.
void BoardSave::Enter() {
    if (LoadGameState()) {
        room_.gameLoaded = true;
        room_.fsm.ChangeState(GameLayer::fsmReadyToStartGame);
        return;
    }
    room_.gameLoaded = false;
    room_.fsm.ChangeState(GameLayer::fsmFillTiles);
}

} // namespace km
