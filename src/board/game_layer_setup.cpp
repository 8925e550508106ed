// Room set-up: layout to board, border and backgrounds, the fill without ready-made matches
// that leaves enough moves, add-ons and back tiles, spawn points and teleports, move search.
#include "board/affect_area.h"
#include "board/background_sprite.h"
#include "board/floor.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefabs.h"
#include "engine/core/random.h"
#include "levels/game_layout.h"
#include "levels/level_json_manager.h"
#include "paths/game_path_manager.h"
#include "paths/game_snake_manager.h"
#include "tiles/tile.h"
#include "tiles/tile_block_cake.h"
#include "tiles/tile_bomb_ice.h"
#include "tiles/tile_gen_coin_jar.h"

#include <algorithm>

namespace km {

namespace {

// Coins a tile releases over its life, counted into the room's obtainable coins.
constexpr int kCoinJarCoins = 3; // lifetime 3 x one coin per hit
constexpr int kMineCoins = 0;
constexpr int kSuperRuneCoins = 3;
// Stages drawn for a stage past the last level file.
constexpr int kSubstituteStageMin = 100;
constexpr int kSubstituteStageMax = 999;
constexpr float kBoardCentreLift = 0.1f;

// The prefab is used when the path is set and the prefab exists; otherwise a bare object with the
// fallback name is made. A bare object lacks the caller's component, so callers look for it
// afterwards and add it when absent.
GameObject* MakeFromTemplate(const std::string& path, const char* fallbackName, GameObject* parent) {
    if (!path.empty() && Prefabs::Exists(path)) {
        return Prefabs::Instantiate(path, parent);
    }
    return GameObject::Create(fallbackName, parent);
}

bool FirstRunReroll(TILE_TYPE t) {
    switch (t) {
    case TILE_TYPE::BOMBSMALL:
    case TILE_TYPE::BOMBHORIZONTAL:
    case TILE_TYPE::BOMBVERTICAL:
    case TILE_TYPE::BOMBRANDOM:
    case TILE_TYPE::COLORCUBE:
    case TILE_TYPE::LADYBUG:
    case TILE_TYPE::COLORDESTROYER:
        return true;
    default:
        return false;
    }
}

} // namespace

// Five sets are used in turn: stage 1 gives 0, stage 5 gives 4 and stage 6 gives 0 again. For
// stage 0, -1 % 5 is -1 in C++, and adding 5 before the second remainder turns it into 4.
int GameLayer::FloorSetForStage(int stage) {
    // Stages start at 1; the remainder is kept non-negative for any input.
    return (((stage - 1) % 5) + 5) % 5;
}

int GameLayer::StageFileForRoom() {
    const int stage = player.currentStage;
    if (stage <= GameConstants::kMaxStage) {
        return stage;
    }
    // The draw is kept with the room in progress, so a restored board plays the same file.
    const bool keep = !player.levelBoardString.empty() &&
                      player.levelSubstituteStage >= kSubstituteStageMin &&
                      player.levelSubstituteStage <= kSubstituteStageMax;
    // A new number is drawn for a fresh board, and also when the stored one lies outside 100 to
    // 999, such as 0. Random::Range leaves out its upper bound, hence the + 1 that lets 999 be
    // drawn.
    if (!keep) {
        player.levelSubstituteStage = Random::Range(kSubstituteStageMin, kSubstituteStageMax + 1);
    }
    return player.levelSubstituteStage;
}

void GameLayer::fsmInitOnEnter() {
    gameWorld = std::make_unique<GameWorld>();
    if (GameConstants::DEBUG) {
        // Static, so the test stage and room are applied to the first board of the run and later
        // boards follow the player's own progress.
        static bool firstBoardOfRun = true;
        if (firstBoardOfRun) {
            firstBoardOfRun = false;
            if (GameConstants::DEBUG_QUICK_TEST_LEVEL > 0) {
                player.currentStage = GameConstants::DEBUG_QUICK_TEST_LEVEL;
            }
            if (GameConstants::DEBUG_QUICK_TEST_ROOM > 0) {
                player.gameLevel = GameConstants::DEBUG_QUICK_TEST_ROOM - 1;
            }
        }
    }
}

// The change to fsmCheckGameContinue is the last step. With a missing room or an empty layout the
// method returns before it, so the state stays as it was and setupError tells why.
void GameLayer::fsmSetupGameBoardOnEnter() {
    GameParams& params = GameParams::Instance();
    setupError.clear();
    LevelStrArray strings;
    if (params.test_design_layout) {
        strings = params.test_design_layout_levelStrArray;
    } else {
        const int stage = StageFileForRoom();
        const std::string file = LevelJSONManager::LevelResourceName(stage);
        LevelJSONManager& manager = LevelJSONManager::Instance();
        std::optional<LevelStrArray> room;
        if (manager.Load(file)) {
            room = manager.GetLevelStr(player.gameLevel);
        }
        if (!room) {
            setupError =
                "no room " + std::to_string(player.gameLevel + 1) + " in level file \"" + file + "\"";
            TQDebug::LogProblem("GameLayer: " + setupError);
            return;
        }
        strings = std::move(*room);
        params.layoutDifficulity = 100;
    }
    params.ResetGameParamsForNewLevel();
    gameLayout = std::make_unique<GameLayout>(strings);
    if (gameLayout->IsEmpty()) {
        setupError = "the room's layout has no cell";
        TQDebug::LogProblem("GameLayer: " + setupError);
        return;
    }
    params.cols = gameLayout->layoutCols;
    params.rows = gameLayout->layoutRows;
    // Centres the board on its former origin. Cell centres lie one unit apart, starting at 0: with
    // 8 columns they run from 0 to 7, and -8 * 0.5 + 0.5 = -3.5 moves them to -3.5 up to 3.5.
    transform()->SetLocalPosition(
        transform()->localPosition() +
        Vector3{-params.cols * 0.5f + 0.5f, -params.rows * 0.5f + 0.5f + kBoardCentreLift, 0.0f});
    SetupBorder();
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            if (!CheckLayoutHasSth(x, y)) {
                continue;
            }
            GameObject* area = MakeFromTemplate(affectAreaPrefab, "AffectArea", gameObject());
            area->transform()->SetLocalPosition(GetPositionOfIndex(x, y));
            if (!area->GetComponent<AffectArea>()) {
                area->AddComponent<AffectArea>();
            }
            // The area is registered in the world under its own tag, so it can share the cell with
            // the tile that the fill adds later. The background below is just a child object and
            // is not registered.
            gameWorld->AddObject(area, x, y, static_cast<int>(WORLD_OBJECT::AFFECTAREA));
            GameObject* bg = MakeFromTemplate(backgroundPrefab, "Background", gameObject());
            bg->transform()->SetLocalPosition(GetPositionOfIndex(x, y));
            BackgroundSprite* sprite = bg->GetComponent<BackgroundSprite>();
            if (!sprite) {
                sprite = bg->AddComponent<BackgroundSprite>();
            }
            sprite->Setup(x, y);
        }
    }
    fsm.ChangeState(fsmCheckGameContinue);
}

// ---- border -----------------------------------------------------------------------------

bool GameLayer::IsTrappedHole(int x, int y, std::vector<Vector2>& visited) const {
    const GameParams& params = GameParams::Instance();
    // A flood fill through neighbouring gaps, which fails as soon as it meets a gap on the rim of
    // the grid. The list is shared by the recursion and has to be empty at the first call. A gap
    // at (3,3) with cells on its four sides is trapped; if (2,3), (1,3) and (0,3) are gaps too,
    // the search reaches x = 0 and answers false.
    visited.emplace_back(static_cast<float>(x), static_cast<float>(y));
    if (!(x > 0 && x < params.cols - 1 && y > 0 && y < params.rows - 1)) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        const int nx = x + static_cast<int>(params.eightDirections[i].x);
        const int ny = y + static_cast<int>(params.eightDirections[i].y);
        if (CheckLayoutHasSth(nx, ny)) {
            continue;
        }
        const Vector2 n{static_cast<float>(nx), static_cast<float>(ny)};
        // Without this test two neighbouring gaps would call each other without end. A visited gap
        // can be skipped, since one that had reached the rim would have ended the whole search.
        if (std::find(visited.begin(), visited.end(), n) != visited.end()) {
            continue;
        }
        if (!IsTrappedHole(nx, ny, visited)) {
            return false;
        }
    }
    return true;
}

void GameLayer::SetupBorder() {
    const GameParams& params = GameParams::Instance();
    trappedHolesList.clear();
    for (int y = 0; y < params.rows; ++y) {
        for (int x = 0; x < params.cols; ++x) {
            if (CheckLayoutHasSth(x, y)) {
                continue;
            }
            std::vector<Vector2> visited;
            if (IsTrappedHole(x, y, visited)) {
                trappedHolesList.emplace_back(static_cast<float>(x), static_cast<float>(y));
            }
        }
    }
    for (int col = 0; col <= params.cols; ++col) {
        for (int row = 0; row <= params.rows; ++row) {
            // Bits for the four cells round a corner: 1 upper left, 2 upper right, 4 lower left, 8
            // lower right. On a full board corner (0,0) touches just cell (0,0), giving 2, and a
            // corner further along the bottom edge gives 1 + 2 = 3. With 0 or 15 no edge passes
            // through the corner. The lookups reach -1, cols and rows, which have to count as
            // gaps.
            int shape = 0;
            shape |= CheckLayoutHasSth(col - 1, row) ? 1 : 0;
            shape |= CheckLayoutHasSth(col, row) ? 2 : 0;
            shape |= CheckLayoutHasSth(col - 1, row - 1) ? 4 : 0;
            shape |= CheckLayoutHasSth(col, row - 1) ? 8 : 0;
            if (shape == 0 || shape == 15) {
                continue;
            }
            GameObject* piece = MakeFromTemplate(borderPrefab, "Floor", gameObject());
            piece->transform()->SetLocalPosition(Vector3{col - 0.5f, row - 0.5f, 0.0f});
            Floor* floor = piece->GetComponent<Floor>();
            if (!floor) {
                floor = piece->AddComponent<Floor>();
            }
            floor->UseFloorPattern(shape, false, player.currentStage);
        }
    }
}

// ---- fill -------------------------------------------------------------------------------

bool GameLayer::FixedLayoutColour(int x, int y) const {
    // The list holds the gems whose colour the layout prescribes. fsmFillTilesOnEnter fills it and
    // empties it again on its ways out, so a later shuffle finds no fixed cell. The stored floats
    // are whole numbers, which makes the exact comparison reliable.
    const Vector2 cell{static_cast<float>(x), static_cast<float>(y)};
    return std::find(layoutNormalTileSubTypeList.begin(), layoutNormalTileSubTypeList.end(), cell) !=
           layoutNormalTileSubTypeList.end();
}

void GameLayer::ReplaceWithRandomNormal(Tile* tile, int x, int y) {
    RemoveTile(tile);
    AddRandomNormalTile(x, y);
}

// The order matters: tiles first, then cakes and shields, then the check for a playable board, and
// add-ons after it, so that the first check works on bare tiles. A failed check has already
// changed the state, so the method must return without setting another. The player's totals are
// stored once the board is accepted.
void GameLayer::fsmFillTilesOnEnter() {
    const GameParams& params = GameParams::Instance();
    layoutNormalTileSubTypeList.clear();
    totalTiles = 0;
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            if (!CheckLayoutHasSth(x, y)) {
                continue;
            }
            const CombinedLayoutTile& cell = gameLayout->Cell(x, y);
            const TILE_TYPE type = static_cast<TILE_TYPE>(cell.type);
            int subType = cell.subType;
            // Subtype 0 asks for a random colour. A gem with a prescribed colour is remembered as
            // fixed; a special tile with one is not, so FirstRunReroll may still let it change.
            if (type == TILE_TYPE::NORMAL && subType != 0) {
                layoutNormalTileSubTypeList.emplace_back(static_cast<float>(x), static_cast<float>(y));
            } else if (subType == 0) {
                subType = GameParams::RandomSubType();
            }
            AddTile(x, y, type, subType);
            totalTiles += 1;
        }
    }
    RebuildCakePosition(TileBlockCake::kFullLevel);
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            Tile* t = gameWorld->TileAt(x, y);
            if (!t || t->currentType != TILE_TYPE::SHIELD) {
                continue;
            }
            // Thins out shields that touch, diagonals included. Those already replaced no longer
            // count, so of shields at (2,3), (3,3) and (4,3) the first two become gems and the
            // last stays. The break is needed because t has been removed by then.
            for (const Vector2& d : params.eightDirections) {
                const Tile* n = gameWorld->TileAt(x + static_cast<int>(d.x), y + static_cast<int>(d.y));
                if (n && n->currentType == TILE_TYPE::SHIELD) {
                    ReplaceWithRandomNormal(t, x, y);
                    break;
                }
            }
        }
    }
    // A board that cannot be made playable resets the room; nothing more is laid on it.
    if (!CheckAndGenerateValidBoard(true, false)) {
        layoutNormalTileSubTypeList.clear();
        return;
    }
    int coinTotal = 0;
    LayAddonsAndBackTiles(coinTotal);
    DetectPossibleSwap();
    // Add-ons can block tiles whose moves were counted before, hence the new count. The limit
    // matches RequiredMoves, whose first attempts ask for 3: with 2 or fewer the gems are drawn
    // again, with 3 the board stands.
    if (possibleSwapList.size() <= 2 && !CheckAndGenerateValidBoard(true, false)) {
        layoutNormalTileSubTypeList.clear();
        return;
    }
    layoutNormalTileSubTypeList.clear();
    player.levelMaxCoin = coinTotal;
    player.levelBackTilesOrgCount = gameWorld->CountObjectWithTag(static_cast<int>(WORLD_OBJECT::BACKTILE));
    fsm.ChangeState(fsmReadyToStartGame);
}

void GameLayer::LayAddonsAndBackTiles(int& coinTotal) {
    const GameParams& params = GameParams::Instance();
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            if (!CheckLayoutHasSth(x, y)) {
                continue;
            }
            Tile* t = gameWorld->TileAt(x, y);
            if (!t) {
                continue;
            }
            const CombinedLayoutTile& cell = gameLayout->Cell(x, y);
            if (cell.lockLevel > 0) {
                t->AddComponent(TILE_ADDON_COMPONENT::LOCK, cell.lockLevel, 0);
            }
            if (cell.frozenLevel > 0) {
                t->AddComponent(TILE_ADDON_COMPONENT::FROZEN, cell.frozenLevel, 0);
            }
            if (cell.blockLevel > 0) {
                t->AddComponent(TILE_ADDON_COMPONENT::BLOCK, cell.blockLevel, -1);
            }
            if (cell.blockWebLevel > 0) {
                t->AddComponent(TILE_ADDON_COMPONENT::BLOCKWEB, 1, 0);
            }
            if (cell.backTileLevel > 0) {
                AddBackTile(x, y, cell.backTileLevel, cell.goldenBackTile);
                if (cell.goldenBackTile) {
                    coinTotal += 1;
                }
            }
            // This goes by the layout cell and not by currentType, which can read LOCK or BLOCKWEB
            // on a tile with an add-on. Coins add up across layers: a coin tile on a golden back
            // tile gives 2, and a super rune elsewhere makes 5.
            switch (static_cast<TILE_TYPE>(cell.type)) {
            case TILE_TYPE::COIN:
                coinTotal += 1;
                break;
            case TILE_TYPE::GENCOINJAR:
                if (const auto* jar = dynamic_cast<const TileGenCoinJar*>(t)) {
                    coinTotal += jar->GetTotalStarShoot();
                } else {
                    coinTotal += kCoinJarCoins;
                }
                break;
            case TILE_TYPE::MINE:
                coinTotal += kMineCoins;
                break;
            case TILE_TYPE::SUPERRUNE:
                coinTotal += kSuperRuneCoins;
                break;
            case TILE_TYPE::ICEBOMB:
                if (cell.numberValue > 0) {
                    if (auto* ice = dynamic_cast<TileBombIce*>(t)) {
                        ice->UpdateCountDown(cell.numberValue, player.levelMovedStep);
                    }
                }
                break;
            case TILE_TYPE::LADYBUG:
                hasLadyBug = true;
                break;
            default:
                break;
            }
        }
    }
}

// Links the parts of a cake, two by two cells, to the bottom left one as controller. The scan runs
// with rising x and y, so the first part without a position is taken as the bottom left; the
// others get theirs at once and are skipped later. A cake at (3,4) also takes in (4,4), (3,5) and
// (4,5). Passing -1 keeps the present levels.
void GameLayer::RebuildCakePosition(int defaultValue) {
    const GameParams& params = GameParams::Instance();
    auto cakeAt = [this](int x, int y) { return dynamic_cast<TileBlockCake*>(gameWorld->TileAt(x, y)); };
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            TileBlockCake* bl = cakeAt(x, y);
            if (!bl || bl->baseType != TILE_TYPE::BLOCKCAKE || bl->position != CAKE_POSITION::NOT_DEFINED) {
                continue;
            }
            const std::pair<TileBlockCake*, CAKE_POSITION> parts[] = {
                {bl, CAKE_POSITION::BOTTOM_LEFT},
                {cakeAt(x + 1, y), CAKE_POSITION::BOTTOM_RIGHT},
                {cakeAt(x, y + 1), CAKE_POSITION::TOP_LEFT},
                {cakeAt(x + 1, y + 1), CAKE_POSITION::TOP_RIGHT},
            };
            for (const auto& [part, position] : parts) {
                if (!part) {
                    continue;
                }
                part->position = position;
                part->controllerBlockCake = bl;
                if (defaultValue != -1) {
                    part->level = defaultValue;
                }
            }
        }
    }
}

// The demand falls as attempts are used up, so that a cramped layout can still pass: attempts 0 to
// 299 need 3 moves, 300 to 599 need 2, later ones 1.
int GameLayer::RequiredMoves(int attempt) const {
    if (attempt < 300) {
        return 3;
    }
    if (attempt < 600) {
        return 2;
    }
    return 1;
}

// Redraws colours until no match is left and enough moves exist; with allowMatch, a board that has
// a match is accepted at once. firstRun lets special tiles change colour as well as plain gems. On
// failure it requests the room reset and changes the state itself, so a caller that gets false has
// to stop there.
bool GameLayer::CheckAndGenerateValidBoard(bool firstRun, bool allowMatch) {
    const GameParams& params = GameParams::Instance();
    // What stopped the most attempts: a match the fill cannot break, or too few moves.
    int unbreakable = 0;
    int mostMoves = 0;
    for (int attempt = 0; attempt < kMaxBoardAttempts; ++attempt) {
        std::vector<Chain>* matches = &gameWorld->DetectMatches();
        if (allowMatch && !matches->empty()) {
            return true;
        }
        // Break the matches, a bounded number of passes: a layout whose fixed tiles always
        // match (three layout coins in a row, layout bombs) fails this attempt instead.
        bool broken = true;
        // A pass that draws no new colour leaves the board as it was, and so would every pass and
        // attempt after it: the match is made of tiles the fill never changes (coins in a line).
        bool nothingToDraw = false;
        for (int pass = 0; !matches->empty(); ++pass) {
            if (pass >= kMaxMatchBreakPasses || nothingToDraw) {
                broken = false;
                break;
            }
            nothingToDraw = true;
            // Chains point at tiles that a replacement returns to the pool: collect first.
            std::vector<Tile*> tiles;
            for (const Chain& chain : *matches) {
                tiles.insert(tiles.end(), chain.tiles.begin(), chain.tiles.end());
            }
            for (Tile* tile : tiles) {
                if (!tile->gameObject()->activeSelf()) {
                    continue;
                }
                const Vector2 idx = gameWorld->IndexOfTile(tile);
                if (idx.x < 0) {
                    continue;
                }
                const int x = static_cast<int>(idx.x);
                const int y = static_cast<int>(idx.y);
                if (tile->currentType == TILE_TYPE::NORMAL && !tile->moving) {
                    nothingToDraw = false;
                    // Chance leaves part of a chain in place, since one gem with a new colour is
                    // enough to break a run of three. Layout colours are held for passes 0 to
                    // kLayoutColourPasses and may be redrawn in later ones.
                    if (Random::value() < kRerollChance &&
                        !(FixedLayoutColour(x, y) && pass <= kLayoutColourPasses)) {
                        ReplaceWithRandomNormal(tile, x, y);
                    }
                } else if (firstRun && FirstRunReroll(tile->currentType)) {
                    nothingToDraw = false;
                    if (Random::value() < kRerollChance) {
                        const TILE_TYPE type = tile->currentType;
                        RemoveTile(tile);
                        AddTile(x, y, type, GameParams::RandomSubType());
                    }
                }
            }
            matches = &gameWorld->DetectMatches();
        }
        // More attempts would meet the same match again. Setting the count to its maximum selects
        // the first of the messages below.
        if (nothingToDraw && !broken) {
            unbreakable = kMaxBoardAttempts;
            break;
        }
        bool success = false;
        unbreakable += broken ? 0 : 1;
        if (broken) {
            DetectPossibleSwap();
            const int found = static_cast<int>(possibleSwapList.size());
            mostMoves = std::max(mostMoves, found);
            success = found >= RequiredMoves(attempt);
            if (!success) {
                // Redraws the plain gems for the next attempt, which begins by breaking any match
                // that arises here. An attempt that failed on its matches skips this step: the
                // next one goes on from the same board, with the pass count back at 0.
                for (int y = 0; y < params.rows; ++y) {
                    for (int x = 0; x < params.cols; ++x) {
                        Tile* t = gameWorld->TileAt(x, y);
                        if (t && !t->moving && t->currentType == TILE_TYPE::NORMAL &&
                            !FixedLayoutColour(x, y) &&
                            t->currentSubType != GameConstants::kBlockCrackableSubType) {
                            ReplaceWithRandomNormal(t, x, y);
                        }
                    }
                }
            }
        }
        if (success) {
            return true;
        }
    }
    // If matches stopped more than half of the attempts, the fixed tiles are named as the cause.
    // Otherwise the best move count decides; it can be above 0 on failure because early attempts
    // ask for 3.
    unplayableReason = "no playable board after " + std::to_string(kMaxBoardAttempts) + " attempts: ";
    if (unbreakable >= kMaxBoardAttempts) {
        unplayableReason = "no playable board: fixed tiles form a match that no new colours can break";
    } else if (unbreakable * 2 > kMaxBoardAttempts) {
        unplayableReason += "fixed tiles form a match that no new colours can break";
    } else if (mostMoves == 0) {
        unplayableReason += "no swap of two tiles can ever make a match";
    } else {
        unplayableReason +=
            "never more than " + std::to_string(mostMoves) + " possible move" + (mostMoves == 1 ? "" : "s");
    }
    TQDebug::LogWarning("GameLayer: " + unplayableReason);
    roomResetRequested = true;
    fsm.ChangeState(fsmGameContinue);
    return false;
}

// ---- spawn points and teleports ---------------------------------------------------------

void GameLayer::fsmReadyToStartGameOnEnter() {
    SetupSpawnPointAndTeleport();
    GamePathManager::SetupForRoom(*this);
    GameSnakeManager::SetupForRoom(*this);
}

// Climbs each column and looks for cells into which no tile can fall from the three cells above.
// Such a cell gets a teleport if the column goes on higher up, and otherwise a spawn point just
// above it.
void GameLayer::SetupSpawnPointAndTeleport() {
    const GameParams& params = GameParams::Instance();
    teleportList.clear();
    spawnPointList.clear();
    auto feeds = [this](int x, int y) { return CheckLayoutHasSth(x, y) && CanDestroyTile(x, y); };
    for (int x = 0; x < params.cols; ++x) {
        int y = 0;
        while (y < params.rows) {
            if (!CheckLayoutHasSth(x, y)) {
                ++y;
                continue;
            }
            if (feeds(x - 1, y + 1) || feeds(x, y + 1) || feeds(x + 1, y + 1)) {
                ++y;
                continue;
            }
            // Row y + 1 has just been found not to feed, so the search starts at y + 2. Take 8
            // rows with gems in rows 0 to 2 and 5 to 7 and empty columns beside them: at y = 2, r
            // stops at 5 and the teleport joins row 4 with row 2. The scan resumes at 5, and y = 7
            // gets a spawn point at row 8.
            int r = y + 2;
            while (r < params.rows &&
                   (!CheckLayoutHasSth(x, r) ||
                    gameLayout->Cell(x, r).type == static_cast<int>(TILE_TYPE::COLORDESTROYER))) {
                ++r;
            }
            if (r < params.rows) {
                teleportList.emplace_back(x, r - 1, x, y);
                y = r;
            } else {
                spawnPointList.emplace_back(x, y + 1, 0);
                ++y;
            }
        }
    }
}

} // namespace km
