// `keymaze board`: sets one room up headless from a seed and prints it, as a text grid or as
// JSON. The same stage, room and seed print the same board every time. This file also makes
// the "Game" scene known to the scene manager, so the window can show a room.
#include "app/command_registry.h"
#include "app/option_checks.h"
#include "board/back_tile.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "board/game_scene.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "levels/level_json_manager.h"
#include "tiles/tile.h"
#include "tiles/tile_block_cake.h"
#include "tiles/tile_block_movable.h"
#include "tiles/tile_bomb_ice.h"
#include "tiles/tile_color_cube.h"
#include "tiles/tile_lady_bug.h"
#include "tiles/tile_mine.h"
#include "tiles/tile_pool.h"
#include "tiles/tile_prefabs.h"
#include "tiles/tile_traffic_light.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace km {
namespace {

// The comma expression gives the call a value, so that initialising this constant performs the
// registration.
const bool kGameSceneRegistered = (GameScene::Register(), true);

// Frame step and the most frames a set-up may take (it needs about 2 s of game time).
constexpr float kFrameStep = 0.05f;
// At 0.05 s a frame this is 100 s of game time, a wide margin over the 2 s a set-up needs. It is a
// stop for rooms that never come to rest; the loop in Run normally leaves much earlier.
constexpr int kMaxFrames = 2000;

// Printed as the footer of the command's help. It describes what KindLetter, ColourMark,
// StateMark, CellToken and the JSON functions produce, so a change to any of those belongs here as
// well.
constexpr const char* kLegend = R"legend(Text form: one line per board row, top row first; one token per cell.
  .      not part of the board        _      a board cell without a tile
  A token is the tile's kind letter, its colour, then its add-ons and back tile:
  kind   N gem  s small bomb  h row bomb  v column bomb  r random bomb  C colour bomb
         Q locked colour bomb  c coin  j coin jar  m mine  S shield  t traffic light
         M movable block  u colour cube  R rune stone  K cake  i ice bomb  y ladybug
         z inactive bomb  D colour destroyer  k key
  state  after the colour, for the kinds that keep one: m<n> mine stage, t+ light on,
         M<n> block level, u<mask>/<face> cube's cleared colours and face, K<n> cake lasers,
         i<n> ice bomb's moves counted, y> y< y^ yv ladybug's facing
  colour 1 white  2 red  3 yellow  4 blue  5 green  6 purple  - none  x crackable  o coin
  add-on L<n> lock  B<n> block  W web  F<n> ice (n = level)
  back   b<n> back tile  g<n> golden back tile (n = hits left)
  Example: N3L1b2 is a yellow gem under a level-1 lock on a back tile with 2 hits left.

JSON form (--json): {"stage", "room", "seed", "state", "score", "coins", "moves", "stars",
  "cells": [{"x", "y", "type", "subType", "lockLevel", "blockLevel", "blockWebLevel",
  "frozenLevel", "backTileLevel", "goldenBackTile"}], "swaps": [...]}
  with one entry per board cell (row 0 is the bottom row); "type" and "subType" are the tile's
  own kind and colour as numbers (type 0: no tile); "saved" is the saved-board string of the
  final board, as the game stores it (216 records ended by "~"); "state" is the room's state, which is
  "fsmWaitForTouch" once the room is ready to play, "fsmGameWin" when it is won (its key
  arrived) and "fsmGameContinue" when no playable board could be made; "stars" are those
  the room's coins would give now (0..3).

The first board is the one the player meets when the room first waits for a swap: layout
coins on the lowest cell of their column have left, and the refill and its cascades have run.

Swaps (--swap X,Y,DIR, repeatable; DIR up, down, left or right; X column and Y row from 0,
row 0 at the bottom): applied in order, each played until the board is still again. The text
form prints, after the first board, for each swap a line "swap X,Y,DIR: kept", "undone" or
"refused (why)" and the board after it; in JSON each swap is an entry of "swaps" with "x",
"y", "dir", "result" ("kept", "undone", "refused"), "reason" (refused only), "state",
"score", "coins", "moves", "stars" and "cells"; the top-level values are those after the
last swap. A refused swap changes nothing.

Saved board (--saved STRING): the room starts from a saved-board string instead of a fill, as
when the game reopens a room left in progress. What fits the room is restored and the first
drop fills the rest: records missing at the end are empty cells, and a record with too few
fields or one that does not parse, out of range, on a gap or of a kind its cell cannot hold is
left out (a string made for another room gives the records on this room's cells). A string
with more than 216 records, or of which no tile fits the room, makes the room start fresh,
with a note on standard error.

Exit status: 0 when the room is ready to play or won (refused and undone swaps are reported,
not errors), 1 when it cannot be set up or filled (a room that can never be played, such as
isolated cells or fixed coins in a line, says why), 2 for bad options.)legend";

struct SwapRequest {
    int x = 0;
    int y = 0;
    int direction = 0; // the order of eightDirections: 0 right, 1 left, 2 up, 3 down
    // The swap as the user typed it, kept for the text form's result line.
    std::string text;
};

// The position in this array is the direction number. ParseSwap stores it, RefusalReason uses it
// as an index into eightDirections, and the JSON form turns it back into a name, so the order must
// stay that of eightDirections.
constexpr const char* kDirectionNames[] = {"right", "left", "up", "down"};

// "X,Y,DIR" with X and Y whole numbers and DIR up, down, left or right.
std::optional<SwapRequest> ParseSwap(const std::string& text) {
    // For "3,4,up" the commas are at 1 and 3, which gives x 3, y 4 and the rest "up", direction 2.
    // Whether the cell exists is not asked here, since that takes a room; RefusalReason does it.
    SwapRequest swap;
    swap.text = text;
    const std::size_t a = text.find(',');
    // Without a first comma b is "not found" too, so the one test below covers both commas.
    const std::size_t b = a == std::string::npos ? a : text.find(',', a + 1);
    if (b == std::string::npos) {
        return std::nullopt;
    }
    // from_chars skips no blanks and takes no plus sign, and ptr must have reached the end, so
    // "3x" and " 3" fail, as does a number too large for int. "-1" does parse and is refused later
    // as off the board.
    auto number = [](const std::string& part, int& out) {
        const char* begin = part.data();
        const char* end = begin + part.size();
        const auto [ptr, ec] = std::from_chars(begin, end, out);
        return !part.empty() && ec == std::errc{} && ptr == end;
    };
    if (!number(text.substr(0, a), swap.x) || !number(text.substr(a + 1, b - a - 1), swap.y)) {
        return std::nullopt;
    }
    const std::string dir = text.substr(b + 1);
    // The whole remainder must match, in lower case. "3,4,up,1" leaves "up,1", which is no
    // direction.
    for (int d = 0; d < 4; ++d) {
        if (dir == kDirectionNames[d]) {
            swap.direction = d;
            return swap;
        }
    }
    return std::nullopt;
}

struct Options {
    int stage = 1;
    int room = 1;
    std::uint64_t seed = 1;
    bool json = false;
    std::vector<std::string> swaps;
    std::string saved;
};

// The most frames one swap may take to come to rest (a long cascade and a bonus phase need
// well under a minute of game time).
constexpr int kMaxSwapFrames = 6000;

// Upper and lower case are different kinds: s is a small bomb and S a shield, c a coin and C a
// colour bomb. A new letter has to be unused in both the case it takes and the help text.
char KindLetter(TILE_TYPE type) {
    switch (type) {
    case TILE_TYPE::NORMAL:
        return 'N';
    case TILE_TYPE::BOMBSMALL:
        return 's';
    case TILE_TYPE::BOMBHORIZONTAL:
        return 'h';
    case TILE_TYPE::BOMBVERTICAL:
        return 'v';
    case TILE_TYPE::BOMBRANDOM:
        return 'r';
    case TILE_TYPE::BOMBCOLOR:
        return 'C';
    case TILE_TYPE::BOMBCOLORLOCKED:
        return 'Q';
    case TILE_TYPE::COIN:
        return 'c';
    case TILE_TYPE::GENCOINJAR:
        return 'j';
    case TILE_TYPE::MINE:
        return 'm';
    case TILE_TYPE::SHIELD:
        return 'S';
    case TILE_TYPE::TRAFFICLIGHT:
        return 't';
    case TILE_TYPE::BLOCKMOVABLE:
        return 'M';
    case TILE_TYPE::COLORCUBE:
        return 'u';
    case TILE_TYPE::SUPERRUNE:
        return 'R';
    case TILE_TYPE::BLOCKCAKE:
        return 'K';
    case TILE_TYPE::ICEBOMB:
        return 'i';
    case TILE_TYPE::LADYBUG:
        return 'y';
    case TILE_TYPE::BOMBINACTIVE:
        return 'z';
    case TILE_TYPE::COLORDESTROYER:
        return 'D';
    case TILE_TYPE::KEY:
        return 'k';
    default:
        // A kind without a letter still gives one visible character, so the token keeps its form
        // and the gap shows up in the grid.
        return '?';
    }
}

// Adding the number to '0' gives a digit just up to 9, so the largest tile colour must stay a
// single digit. Subtype 3 becomes '3'; values that are neither a colour nor one of the two special
// subtypes become '-'.
char ColourMark(int subType) {
    if (subType >= 1 && subType <= GameConstants::kMaxTileSubType) {
        return static_cast<char>('0' + subType);
    }
    if (subType == GameConstants::kBlockCrackableSubType) {
        return 'x';
    }
    if (subType == GameConstants::kCoinSubType) {
        return 'o';
    }
    return '-';
}

// The kind's own state, for the kinds that keep one (the same values the saved board keeps).
std::string StateMark(const Tile& t) {
    // Indexed by the bug's facing number, in the same order as kDirectionNames: right, left, up,
    // down. The number must be 0 to 3.
    static constexpr const char* kFacing[] = {">", "<", "^", "v"};
    // The kind is found by the tile's class, not by its type number, and the first match returns.
    // Tiles of other classes fall through to the empty string and add nothing to the token.
    if (const auto* mine = dynamic_cast<const TileMine*>(&t)) {
        return std::to_string(mine->level());
    }
    if (const auto* light = dynamic_cast<const TileTrafficLight*>(&t)) {
        // A light that is off prints nothing, so the plus sign alone tells the two states apart.
        return light->lightOn() ? "+" : "";
    }
    if (const auto* block = dynamic_cast<const TileBlockMovable*>(&t)) {
        return std::to_string(block->level());
    }
    if (const auto* cube = dynamic_cast<const TileColorCube*>(&t)) {
        // The slash keeps the two numbers apart: mask 5 with face 2 gives "5/2".
        return std::to_string(cube->mask()) + "/" + std::to_string(cube->currentface());
    }
    if (const auto* cake = dynamic_cast<const TileBlockCake*>(&t)) {
        return std::to_string(cake->level);
    }
    if (const auto* ice = dynamic_cast<const TileBombIce*>(&t)) {
        return std::to_string(ice->targetStep);
    }
    if (const auto* bug = dynamic_cast<const TileLadyBug*>(&t)) {
        return kFacing[bug->facingDirection()];
    }
    return "";
}

std::string CellToken(const GameLayer& layer, int x, int y) {
    // The layout is asked first, so a gap is told from a board cell that merely has no tile at the
    // moment.
    if (!layer.CheckLayoutHasSth(x, y)) {
        return ".";
    }
    const GameWorld& world = *layer.gameWorld;
    const Tile* t = world.TileAt(x, y);
    std::string token;
    if (!t) {
        token = "_";
    } else {
        // The parts are joined in a fixed order without separators. A blue row bomb in a web,
        // under ice of level 2 and on a golden back tile with 1 hit left becomes h, 4, W, F2, g1:
        // "h4WF2g1".
        token += KindLetter(t->baseType);
        token += ColourMark(t->baseSubType);
        token += StateMark(*t);
        // The order of this table is the order of the add-ons in the token. The web prints its
        // letter alone, the others their level too; a level of 0 means that the tile does not have
        // the add-on.
        const struct {
            TILE_ADDON_COMPONENT kind;
            char letter;
            bool showLevel;
        } addons[] = {{TILE_ADDON_COMPONENT::LOCK, 'L', true},
                      {TILE_ADDON_COMPONENT::BLOCK, 'B', true},
                      {TILE_ADDON_COMPONENT::BLOCKWEB, 'W', false},
                      {TILE_ADDON_COMPONENT::FROZEN, 'F', true}};
        for (const auto& a : addons) {
            const int level = t->GetAddonComponentLevel(a.kind);
            if (level > 0) {
                token += a.letter;
                if (a.showLevel) {
                    token += std::to_string(level);
                }
            }
        }
    }
    // Outside the tile's branch on purpose of the format: a cell without a tile can still have a
    // back tile, and then reads "_b2", for example.
    if (const BackTile* back = world.GetBackTile(x, y, static_cast<int>(WORLD_OBJECT::BACKTILE))) {
        token += back->golden() ? 'g' : 'b';
        token += std::to_string(back->level());
    }
    return token;
}

void PrintText(const GameLayer& layer, std::ostream& out) {
    const GameParams& params = GameParams::Instance();
    std::vector<std::vector<std::string>> rows;
    // The widest token of the whole board is needed before any line can be padded, so the rows are
    // collected first and printed in a second pass. The minimum of 1 also suits an empty board.
    std::size_t width = 1;
    // Row 0 is the bottom of the board, so counting down prints the top row first.
    for (int y = params.rows - 1; y >= 0; --y) {
        std::vector<std::string>& row = rows.emplace_back();
        for (int x = 0; x < params.cols; ++x) {
            row.push_back(CellToken(layer, x, y));
            width = std::max(width, row.back().size());
        }
    }
    for (const std::vector<std::string>& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            std::string cell = row[i];
            // Every cell but the last is filled up to the common width plus one space. The last is
            // left as it is, so lines do not end in blanks.
            if (i + 1 < row.size()) {
                cell.resize(width, ' ');
                cell += ' ';
            }
            line += cell;
        }
        out << line << "\n";
    }
}

// Shared by the top level of the JSON and by each swap's entry, so both carry the same keys with
// the same meaning. The stars are worked out from the coins at the moment of the call.
void AddRoomValues(const GameLayer& layer, nlohmann::ordered_json& doc) {
    doc["state"] = layer.fsm.GetCurrentStateName();
    doc["score"] = layer.player.levelScore;
    doc["coins"] = layer.player.levelCoin;
    doc["moves"] = layer.player.levelMovedStep;
    doc["stars"] = GameLayer::StarsForCoins(layer.player.levelCoin, layer.player.levelMaxCoin);
}

// Walks from the bottom row up, the reverse of the text form.
nlohmann::ordered_json CellsJson(const GameLayer& layer) {
    const GameParams& params = GameParams::Instance();
    nlohmann::ordered_json cells = nlohmann::ordered_json::array();
    const GameWorld& world = *layer.gameWorld;
    for (int y = 0; y < params.rows; ++y) {
        for (int x = 0; x < params.cols; ++x) {
            if (!layer.CheckLayoutHasSth(x, y)) {
                // Gaps get no entry, so a cell's place in the array does not tell its position;
                // readers must go by x and y.
                continue;
            }
            const Tile* t = world.TileAt(x, y);
            const BackTile* back = world.GetBackTile(x, y, static_cast<int>(WORLD_OBJECT::BACKTILE));
            nlohmann::ordered_json cell;
            cell["x"] = x;
            cell["y"] = y;
            // A cell without a tile keeps all its keys, with zeros for the tile's part. The back
            // tile is looked up separately and can still have a level there.
            cell["type"] = t ? static_cast<int>(t->baseType) : 0;
            cell["subType"] = t ? t->baseSubType : 0;
            cell["lockLevel"] = t ? t->GetAddonComponentLevel(TILE_ADDON_COMPONENT::LOCK) : 0;
            cell["blockLevel"] = t ? t->GetAddonComponentLevel(TILE_ADDON_COMPONENT::BLOCK) : 0;
            cell["blockWebLevel"] = t ? t->GetAddonComponentLevel(TILE_ADDON_COMPONENT::BLOCKWEB) : 0;
            cell["frozenLevel"] = t ? t->GetAddonComponentLevel(TILE_ADDON_COMPONENT::FROZEN) : 0;
            cell["backTileLevel"] = back ? back->level() : 0;
            cell["goldenBackTile"] = back ? back->golden() : false;
            cells.push_back(std::move(cell));
        }
    }
    return cells;
}

void PrintJson(const GameLayer& layer, const Options& options, const nlohmann::ordered_json& swaps,
               std::ostream& out) {
    // The room is read as it stands at the call. Run calls this after the last swap, which is why
    // the top-level values and the saved string describe the final board.
    nlohmann::ordered_json doc;
    doc["stage"] = options.stage;
    doc["room"] = options.room;
    doc["seed"] = options.seed;
    AddRoomValues(layer, doc);
    doc["cells"] = CellsJson(layer);
    doc["saved"] = layer.SerializeGameState();
    // The key appears whenever swaps were asked for. If the room could not be made ready none of
    // them was applied, and the array is empty.
    if (!options.swaps.empty()) {
        doc["swaps"] = swaps;
    }
    out << doc.dump(2) << "\n";
}

// The room is still: waiting for a swap with its move search done, or over.
bool AtRest(const GameLayer& layer) {
    const std::string state = layer.fsm.GetCurrentStateName();
    if (state == GameLayer::fsmGameWin || state == GameLayer::fsmGameContinue) {
        return true;
    }
    // The waiting state alone is not enough. The move search must be done, the tiles must have
    // settled, and a requested swap must have been decided: just after a request the room can
    // still look still while the result is pending.
    return state == GameLayer::fsmWaitForTouch && layer.swapInput.checkedNoMove && layer.IsBoardStable() &&
           layer.swapRules.lastSwapResult != SWAP_RESULT::PENDING;
}

// Why the swap cannot start (empty when it can be asked for).
std::string RefusalReason(const GameLayer& layer, const SwapRequest& swap) {
    // The checks build on each other: the range test comes first so that the layout and tile
    // lookups get coordinates on the board. The first reason found is the one reported, so a wrong
    // cell is named even when the room takes no swaps at all.
    const GameParams& params = GameParams::Instance();
    if (!params.IsValidRange(swap.x, swap.y)) {
        return "the cell is off the board";
    }
    if (!layer.CheckLayoutHasSth(swap.x, swap.y)) {
        return "the cell is a gap";
    }
    if (!layer.gameWorld->TileAt(swap.x, swap.y)) {
        return "no tile on the cell";
    }
    const Vector2 d = params.eightDirections[static_cast<std::size_t>(swap.direction)];
    // The target is checked for range and layout but not for a tile. An empty target passes here,
    // and RequestSwap has the last word on it.
    const int tx = swap.x + static_cast<int>(d.x);
    const int ty = swap.y + static_cast<int>(d.y);
    if (!params.IsValidRange(tx, ty)) {
        return "the target is off the board";
    }
    if (!layer.CheckLayoutHasSth(tx, ty)) {
        return "the target is a gap";
    }
    if (!layer.IsTouchAllowed()) {
        return "the room takes no swaps now (" + layer.fsm.GetCurrentStateName() + ")";
    }
    return "";
}

// The stage's level file, checked before the room is set up: a clear message when it is not
// there or cannot be read, or when the room is not in it.
bool CheckLevelFile(const Options& options) {
    if (options.stage > GameConstants::kMaxStage) {
        return true; // plays a drawn stage file; checked by the set-up
    }
    const std::string name = LevelJSONManager::LevelResourceName(options.stage);
    // Looked up before loading, so that a file that is not there and one that cannot be read get
    // different messages.
    if (!Resources::Find(name)) {
        std::cerr << "keymaze board: no level file for stage " << options.stage << " (" << name << ")\n";
        return false;
    }
    LevelJSONManager& manager = LevelJSONManager::Instance();
    if (!manager.Load(name) || manager.RoomCount() == 0) {
        std::cerr << "keymaze board: level file " << name << " cannot be read\n";
        return false;
    }
    // The lower limit comes from the option's range check; the upper one is known once the file is
    // loaded.
    if (options.room > manager.RoomCount()) {
        std::cerr << "keymaze board: stage " << options.stage << " has rooms 1-" << manager.RoomCount()
                  << ", not room " << options.room << "\n";
        return false;
    }
    return true;
}

int Run(const Options& options) {
    if (!CheckLevelFile(options)) {
        return 1;
    }
    // Starts from a cleared engine. From here on, each way out of this function resets it again,
    // so a new early return has to do the same.
    Application::ResetForTests();
    // Comes after the reset and before the pool and the layer are created, so that the set-up
    // draws its random numbers from the start of the seed's sequence. Moving it later could change
    // the board a seed gives.
    Random::InitState(options.seed);
    TilePrefabs::RegisterAll();
    GameParams::Instance().test_design_layout = false;
    GameObject::Create("TilePool")->AddComponent<TilePool>();
    GameLayer* layer = GameObject::Create("GameLayer")->AddComponent<GameLayer>();
    // These have to be in place before the first frame runs the set-up. The room is zero-based
    // here, so --room 1 is gameLevel 0, and an empty board string asks for a fresh fill.
    layer->player.currentStage = options.stage;
    layer->player.gameLevel = options.room - 1;
    layer->player.levelBoardString = options.saved;
    // Starts as true when no board was given, which switches the note below off. Otherwise the
    // note is decided once, at the first frame that finds the room ready to start, when gameLoaded
    // tells whether the saved board was taken.
    bool restoreChecked = options.saved.empty();
    for (int frame = 0; frame < kMaxFrames; ++frame) {
        Application::RunFrame(kFrameStep);
        const std::string state = layer->fsm.GetCurrentStateName();
        if (!restoreChecked && layer->fsm.IsStateActive(GameLayer::fsmReadyToStartGame)) {
            restoreChecked = true;
            if (!layer->gameLoaded) {
                std::cerr << "keymaze board: the saved board does not fit stage " << options.stage << " room "
                          << options.room << "; the room starts fresh\n";
            }
        }
        // The board the player meets: the first still frame has let layout coins on the
        // bottom go, and their refill and its cascades have run.
        if (AtRest(*layer) || !layer->setupError.empty()) {
            // A set-up error ends the wait at once, as the room would not come to rest by itself.
            // If neither happens the loop runs out of frames, and the state check below reports
            // it.
            break;
        }
    }
    int code = 0;
    if (!layer->setupError.empty()) {
        std::cerr << "keymaze board: stage " << options.stage << " room " << options.room << ": "
                  << layer->setupError << "\n";
        Application::ResetForTests();
        // The one failure after the reset that prints no board, because there is none to show.
        return 1;
    }
    const std::string state = layer->fsm.GetCurrentStateName();
    // The board is still printed in this case and the next, to show what the fill arrived at. The
    // code of 1 also keeps the swaps from being tried.
    if (!layer->unplayableReason.empty()) {
        std::cerr << "keymaze board: stage " << options.stage << " room " << options.room << " seed "
                  << options.seed << ": the room cannot be played (" << layer->unplayableReason
                  << "); the game would reset it\n";
        code = 1;
    } else if (state != GameLayer::fsmWaitForTouch && state != GameLayer::fsmGameWin) {
        // Reached when the room gave up on a playable board, or when the frames ran out in some
        // other state; the message names the state to tell them apart.
        std::cerr << "keymaze board: stage " << options.stage << " room " << options.room << " seed "
                  << options.seed << ": no playable board could be made (" << state
                  << "); the room would be reset\n";
        code = 1;
    }
    // The text form prints as it goes. JSON must be one document, so its output waits until the
    // swaps are done.
    if (!options.json) {
        PrintText(*layer, std::cout);
    }
    nlohmann::ordered_json swaps = nlohmann::ordered_json::array();
    for (const std::string& text : code == 0 ? options.swaps : std::vector<std::string>{}) {
        const SwapRequest swap = *ParseSwap(text); // checked by the option's validator
        std::string result;
        std::string reason = RefusalReason(*layer, swap);
        if (reason.empty()) {
            // Cleared first, so that the result left by the previous swap cannot be taken for this
            // one's. A refusal is read straight after the request, without running a frame.
            layer->swapRules.lastSwapResult = SWAP_RESULT::NONE;
            layer->RequestSwap(swap.x, swap.y, swap.direction);
            if (layer->swapRules.lastSwapResult == SWAP_RESULT::REFUSED) {
                reason = "the tiles cannot be swapped now";
            }
        }
        if (reason.empty()) {
            // The swap first leaves the still board; then it comes to rest again.
            for (int frame = 0; frame < kMaxSwapFrames; ++frame) {
                // A frame runs before the test, since right after the request the board may not
                // have started to move. The limit of 6000 frames of 0.05 s is 300 s of game time.
                Application::RunFrame(kFrameStep);
                if (layer->swapRules.lastSwapResult != SWAP_RESULT::PENDING && AtRest(*layer)) {
                    break;
                }
            }
            result = layer->swapRules.lastSwapResult == SWAP_RESULT::KEPT ? "kept" : "undone";
        } else {
            result = "refused";
        }
        // The values and cells are taken now, before the next swap changes the board, so each
        // entry keeps its own picture of the room.
        if (options.json) {
            nlohmann::ordered_json entry;
            entry["x"] = swap.x;
            entry["y"] = swap.y;
            entry["dir"] = kDirectionNames[swap.direction];
            entry["result"] = result;
            if (!reason.empty()) {
                entry["reason"] = reason;
            }
            AddRoomValues(*layer, entry);
            entry["cells"] = CellsJson(*layer);
            swaps.push_back(std::move(entry));
        } else {
            std::cout << "\nswap " << swap.text << ": " << result
                      << (reason.empty() ? "" : " (" + reason + ")") << "\n";
            PrintText(*layer, std::cout);
        }
    }
    if (options.json) {
        PrintJson(*layer, options, swaps, std::cout);
    }
    Application::ResetForTests();
    // Depends on the set-up alone: refused and undone swaps are part of the output and leave it
    // unchanged.
    return code;
}

const CommandRegistrar kBoard{
    {"board", "Set up a room headless from a stage, room and seed and print its board",
     [](CLI::App& cmd, const GlobalOptions&) {
         // Shared between the option parser, which writes to it after this lambda has returned,
         // and the returned function, which reads it when the command runs.
         auto options = std::make_shared<Options>();
         cmd.add_option("--stage", options->stage,
                        "Stage, from 1 (above 1000: a stage file drawn from the seed)")
             ->required()
             ->check(CLI::Range(1, 1000000));
         // Just the general limit for any stage. Whether this stage has the room is checked by
         // CheckLevelFile once the file is open.
         cmd.add_option("--room", options->room, "Room of the stage's maze, from 1")
             ->required()
             ->check(CLI::Range(1, GameConstants::kMaxRoomPerLevel));
         cmd.add_option("--seed", options->seed,
                        "Seed of the random numbers, 0 to 2^64-1 (the same seed, the same board)")
             ->capture_default_str()
             ->check(SeedCheck());
         cmd.add_flag("--json", options->json, "Print JSON instead of the text grid");
         cmd.add_option("--saved", options->saved,
                        "Start from a saved-board string (216 records ended by \"~\") instead of a fill");
         cmd.add_option("--swap", options->swaps,
                        "Swap X,Y,DIR (DIR up, down, left, right); repeatable, applied in order")
             ->check(CLI::Validator(
                 [](const std::string& value) {
                     // A validator answers with an empty string for a good value and with the
                     // error text for a bad one. Run parses the same text again and uses the
                     // result without a test, so this check must stay on the option.
                     return ParseSwap(value)
                                ? std::string()
                                : "wants X,Y,DIR with DIR up, down, left or right, got \"" + value + "\"";
                 },
                 "X,Y,DIR"));
         cmd.footer(kLegend);
         return [options] { return Run(*options); };
     }}};

} // namespace
} // namespace km
