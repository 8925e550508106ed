/*
 * Turns a swap of two bombs into one combined effect. The pair is looked up by bomb family, and
 * then either played at once (two lines, line with small, two small, two colour bombs) or sent
 * through a one-second mixing effect before its second stage runs. Later steps are timers that
 * hold tile handles rather than pointers, because a tile may be gone when its timer fires. Some
 * second stages plant new bombs, which wait in a shared pending list until a last timer fires
 * them. The busy flag on a tile keeps other steps from choosing it in the meantime, so it has to
 * be set before a timer is started.
 */
#include "board/bomb_combine_manager.h"

#include "board/affect_area.h"
#include "board/board_effects.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "effects/pat_bomb_color_lightning.h"
#include "effects/pat_bomb_line_destroy.h"
#include "effects/pat_sprite_carriers.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefabs.h"
#include "engine/core/random.h"
#include "engine/render/sprite_renderer.h"
#include "foundation/tq_event_manager.h"
#include "tiles/tile.h"
#include "tiles/tile_bomb_line_h.h"
#include "tiles/tile_bomb_random.h"
#include "tiles/tile_bomb_small.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace km {

namespace {

// The ray object lives exactly as long as its show and shrink phases together, so it is destroyed
// once the ray has shrunk away.
constexpr float kRaySeconds = PatBombColorLightning::kShowSeconds + PatBombColorLightning::kShrinkSeconds;

// Row and column bombs count as one kind for pairing; their direction plays no part in the choice
// of combination.
bool IsLine(TILE_TYPE t) {
    return t == TILE_TYPE::BOMBHORIZONTAL || t == TILE_TYPE::BOMBVERTICAL;
}

// The bomb family of a kind: 0 line, 1 small, 2 random, 3 colour, -1 none.
int Family(TILE_TYPE t) {
    if (IsLine(t)) {
        return 0;
    }
    switch (t) {
    case TILE_TYPE::BOMBSMALL:
        return 1;
    case TILE_TYPE::BOMBRANDOM:
        return 2;
    case TILE_TYPE::BOMBCOLOR:
        return 3;
    default:
        return -1;
    }
}

// A cell without an overlay object is skipped. The room's world is used unchecked, so callers must
// have made sure that it exists.
void ShowAffectArea(Room& room, int x, int y, float seconds) {
    if (AffectArea* area = room.gameWorld->GetAffectArea(x, y, static_cast<int>(WORLD_OBJECT::AFFECTAREA))) {
        area->Show(seconds);
    }
}

// A ray effect shot from `from` to the tile at `to` (board positions) after `delay`; nothing
// is scheduled when the effect has no template (headless rooms).
void SpawnRay(GameLayer& layer, const char* path, Vector3 from, Vector3 to, float delay) {
    if (!Prefabs::Exists(path)) {
        return;
    }
    Transform* board = layer.transform();
    // The board positions are turned into world positions only when the timer fires, so the ray
    // fits wherever the board stands at that moment.
    layer.Invoke("SpawnRay", delay, [board, path, from, to] {
        const Vector3 fromWorld = board->TransformPoint(from);
        const Vector3 toWorld = board->TransformPoint(to);
        if (GameObject* fx = BoardEffects::Spawn(path, toWorld)) {
            if (auto* ray = fx->GetComponent<PatBombColorLightning>()) {
                // The wait was already spent in the timer, so the ray itself starts with no delay
                // of its own.
                ray->ShootWithDelay(fromWorld, toWorld, 0.0f);
            }
            GameObject::Destroy(fx, kRaySeconds);
        }
    });
}

} // namespace

// The newest manager becomes the one that Instance returns, even if an older one still exists on
// this thread.
BombCombineManager::BombCombineManager() {
    instance = this;
}

BombCombineManager::~BombCombineManager() {
    // Clears the shared pointer only if it still points here. When a new board's manager was made
    // before the old one went away, the old one must not wipe out its successor.
    if (instance == this) {
        instance = nullptr;
    }
}

BombCombineManager* BombCombineManager::Instance() {
    return instance;
}

// The result can be null once the board is gone, so steps run by a timer check it again. The steps
// that BombCombineSuccess calls directly rely on its check and dereference the result at once.
GameLayer* BombCombineManager::Board() const {
    // The manager lives on the board's object, as long as the board does.
    return gameObject()->GetComponent<GameLayer>();
}

// The table is filled on both sides of its diagonal, so the order of the arguments does not
// matter: a small bomb and a column bomb give families 1 and 0, and entry [1][0] holds LINE_SMALL
// just as [0][1] does. A new family needs a row and a column here as well as a case in Family.
BOMB_COMBINATION BombCombineManager::CheckBombCombination(TILE_TYPE type1, TILE_TYPE type2) {
    // Indexed by the two families, smaller first.
    static constexpr std::array<std::array<BOMB_COMBINATION, 4>, 4> kTable = {{
        {BOMB_COMBINATION::LINE_LINE, BOMB_COMBINATION::LINE_SMALL, BOMB_COMBINATION::LINE_RANDOM,
         BOMB_COMBINATION::LINE_COLOR},
        {BOMB_COMBINATION::LINE_SMALL, BOMB_COMBINATION::SMALL_SMALL, BOMB_COMBINATION::SMALL_RANDOM,
         BOMB_COMBINATION::SMALL_COLOR},
        {BOMB_COMBINATION::LINE_RANDOM, BOMB_COMBINATION::SMALL_RANDOM, BOMB_COMBINATION::RANDOM_RANDOM,
         BOMB_COMBINATION::RANDOM_COLOR},
        {BOMB_COMBINATION::LINE_COLOR, BOMB_COMBINATION::SMALL_COLOR, BOMB_COMBINATION::RANDOM_COLOR,
         BOMB_COMBINATION::COLOR_COLOR},
    }};
    const int a = Family(type1);
    const int b = Family(type2);
    if (a < 0 || b < 0) {
        return BOMB_COMBINATION::UNDEFINED;
    }
    return kTable[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
}

// Checks everything before it touches a tile, so a false return leaves the board as it was and
// only resets the current combination. On success it returns as soon as the first steps are laid;
// the rest runs on timers.
bool BombCombineManager::BombCombineSuccess(Tile* tile1, Tile* tile2, Vector2 tile1Idx, Vector2 tile2Idx) {
    currentBombCombination = BOMB_COMBINATION::UNDEFINED;
    GameLayer* layer = Board();
    if (!tile1 || !tile2 || !tile1->IsBombTiles() || !tile2->IsBombTiles() || !layer ||
        !layer->WorldReady("BombCombineSuccess")) {
        return false;
    }
    currentBombCombination = CheckBombCombination(tile1->currentType, tile2->currentType);
    // The midpoint is kept in board coordinates, not world ones. It has to be set before the
    // dispatch, since the mixing effect, the rays and the seeker shots start from it.
    midPt = (tile1->transform()->localPosition() + tile2->transform()->localPosition()) * 0.5f;
    switch (currentBombCombination) {
    case BOMB_COMBINATION::LINE_LINE:
        Execute_Line_Line(tile1, tile2, tile2Idx);
        break;
    case BOMB_COMBINATION::LINE_SMALL:
        Execute_Line_Small(tile1, tile2, tile1Idx, tile2Idx);
        break;
    case BOMB_COMBINATION::SMALL_SMALL:
        Execute_Small_Small(tile1, tile2);
        break;
    case BOMB_COMBINATION::COLOR_COLOR:
        Execute_Color_Color(tile1, tile2, tile1Idx, tile2Idx);
        break;
    default:
        // Pairs with a random bomb, and a colour bomb with anything but another colour bomb, need
        // the mixing effect first; PlayMidPtMixing picks their second stage.
        PlayMidPtMixing(tile1, tile2, tile1Idx, tile2Idx);
        break;
    }
    // The events go out when the pair starts, not when its last timer has run.
    RaiseAchievements(currentBombCombination);
    return true;
}

void BombCombineManager::RaiseAchievements(BOMB_COMBINATION pair) {
    switch (pair) {
    case BOMB_COMBINATION::SMALL_SMALL:
        TQEventManager::TriggerEvent("eventMix2SmallBomb");
        break;
    case BOMB_COMBINATION::LINE_LINE:
        TQEventManager::TriggerEvent("eventMix2LineBomb");
        break;
    case BOMB_COMBINATION::LINE_SMALL:
        TQEventManager::TriggerEvent("eventMixSmallLine");
        break;
    case BOMB_COMBINATION::RANDOM_RANDOM:
        TQEventManager::TriggerEvent("eventMix2RandomBomb");
        break;
    case BOMB_COMBINATION::COLOR_COLOR:
        TQEventManager::TriggerEvent("eventMix2ColorBomb");
        break;
    case BOMB_COMBINATION::LINE_COLOR:
    case BOMB_COMBINATION::SMALL_COLOR:
        TQEventManager::TriggerEvent("eventMixColorOther");
        break;
    case BOMB_COMBINATION::LINE_RANDOM:
    case BOMB_COMBINATION::SMALL_RANDOM:
        TQEventManager::TriggerEvent("eventMixRandomOther");
        break;
    // This pair counts for both groups, so it raises two events where the other pairs raise one.
    case BOMB_COMBINATION::RANDOM_COLOR:
        TQEventManager::TriggerEvent("eventMixRandomOther");
        TQEventManager::TriggerEvent("eventMixColorOther");
        break;
    default:
        break;
    }
}

// Does nothing for a null tile or one that is no longer on the board (index x below 0). Timers can
// therefore pass the result of an expired handle, and a tile removed earlier is not removed twice.
void BombCombineManager::RemoveFromBoard(Tile* tile) {
    GameLayer* layer = Board();
    if (tile && layer && layer->gameWorld && layer->gameWorld->IndexOfTile(tile).x >= 0.0f) {
        layer->RemoveTile(tile);
    }
}

// ---- line + line: the X ---------------------------------------------------------------------

void BombCombineManager::Execute_Line_Line(Tile* tile1, Tile* tile2, Vector2 c) {
    GameLayer& layer = *Board();
    const GameParams& params = GameParams::Instance();
    const int cx = Ix(c.x), cy = Ix(c.y);
    // The largest distance from the centre to an edge sets how long the overlays stay. From cell
    // (4,5) on a 9 by 12 board it is max(4, 4, 5, 6) = 6, so they last 0.6 s beyond the burst
    // delay plus the normal showing time.
    const int reach = std::max({cx, params.cols - 1 - cx, cy, params.rows - 1 - cy});
    const float overlay = GameConstants::kLineBombBurstDelay + kLineCellDelay * static_cast<float>(reach);
    static constexpr int kDirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    float longest = 0.0f;
    // Walks the four diagonals outwards together, so cells at the same distance are struck at the
    // same moment and each step out adds 0.1 s. The centre is left out because a combined bomb
    // stands there. Steps past an edge are skipped rather than ending the loop, as other diagonals
    // may go on.
    for (int i = 1; i <= GameConstants::kMaxRows - 1; ++i) {
        const float d = GameConstants::kLineBombBurstDelay + kLineCellDelay * static_cast<float>(i);
        for (const auto& dir : kDirs) {
            const int x = cx + i * dir[0];
            const int y = cy + i * dir[1];
            if (!params.IsValidRange(x, y) || !layer.CheckLayoutHasSth(x, y)) {
                continue;
            }
            Tile* t = layer.gameWorld->TileAt(x, y);
            if (t && !t->moving) {
                t->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, d);
                longest = std::max(longest, d);
            } else {
                // An empty cell, or one whose tile is busy, still has its back tile hit. Such
                // cells do not extend `longest`, which follows struck tiles only.
                layer.DestroyBackTile(static_cast<float>(x), static_cast<float>(y), d, false);
            }
            ShowAffectArea(layer, x, y, overlay + GameConstants::kNormalAffectShowing);
        }
    }
    // Both line bombs leave without their own lines.
    for (Tile* bomb : {tile1, tile2}) {
        // Busy from now on, so that no other step picks the bomb while it waits to be removed.
        bomb->moving = true;
        const Vector2 idx = bomb->CellIndex();
        layer.DestroyBackTile(idx.x, idx.y, 0.0f, false);
        BoardEffects::Spawn("Prefabs/Particles/PatBombGeneralDestroy", bomb->transform()->position());
        TileHandle handle(bomb);
        Invoke("HideCombinedBomb", kBombLeaveSeconds, [handle] {
            if (Tile* t = handle.Get()) {
                t->HideTile();
            }
        });
        // The bomb is hidden after 0.4 s but leaves the board only after the last struck tile's
        // delay plus an extra time. Until then the hidden tile keeps its cell taken.
        Invoke("RemoveCombinedBomb", longest + GameConstants::kBomb_H_X_ExtraDelay,
               [this, handle] { RemoveFromBoard(handle.Get()); });
    }
    BoardEffects::Spawn("Prefabs/Particles/PatBombLineXDestroy",
                        layer.transform()->TransformPoint(GameLayer::GetPositionOfIndex(c)));
}

// ---- line + small: three lines ------------------------------------------------------------

void BombCombineManager::BombTileDestroy(Tile* tile) {
    GameLayer& layer = *Board();
    // The busy flag is set first because a line or small bomb stays on the board for another 0.4
    // s, and the line blasts are laid during that time.
    tile->moving = true;
    const Vector2 idx = tile->CellIndex();
    layer.DestroyBackTile(idx.x, idx.y, 0.0f, false);
    const TILE_TYPE type = tile->currentType;
    if (type == TILE_TYPE::BOMBSMALL || IsLine(type)) {
        BoardEffects::Spawn("Prefabs/Particles/PatBombGeneralDestroy", tile->transform()->position());
        TileHandle handle(tile);
        Invoke("RemoveCombinedBomb", kBombLeaveSeconds, [this, handle] { RemoveFromBoard(handle.Get()); });
    } else {
        RemoveFromBoard(tile);
    }
}

void BombCombineManager::Execute_Line_Small(Tile* tile1, Tile* tile2, Vector2 tile1Idx, Vector2 tile2Idx) {
    // Both colours are read before BombTileDestroy, which can remove a tile from the board at
    // once.
    const int colour1 = tile1->currentSubType;
    const int colour2 = tile2->currentSubType;
    BombTileDestroy(tile1);
    BombTileDestroy(tile2);
    GameLayer& layer = *Board();
    const Vector2 c = tile2Idx;
    // The direction of the swap decides the direction of the blast. A swap between (3,5) and (4,5)
    // stays in row 5, so rows 4, 5 and 6 are struck in the first tile's colour; a swap within a
    // column strikes three columns in the second tile's colour. Next to an edge one of the three
    // lines falls off the board.
    if (Ix(tile1Idx.y) == Ix(tile2Idx.y)) {
        for (int k = -1; k <= 1; ++k) {
            DestroyLineH(layer, Vector2{c.x, c.y + static_cast<float>(k)}, colour1);
        }
    } else {
        for (int k = -1; k <= 1; ++k) {
            DestroyLineV(layer, Vector2{c.x + static_cast<float>(k), c.y}, colour2);
        }
    }
}

void BombCombineManager::DestroyLineH(Room& room, Vector2 tileIdx, int subType) {
    DestroyLine(room, tileIdx, subType, true);
}

void BombCombineManager::DestroyLineV(Room& room, Vector2 tileIdx, int subType) {
    DestroyLine(room, tileIdx, subType, false);
}

// Serves both directions: `at` is the position along the line where the blast starts, and `i` runs
// over the whole line. It works on the room passed in and on no manager state, so it can be called
// when no manager exists.
void BombCombineManager::DestroyLine(Room& room, Vector2 tileIdx, int subType, bool horizontal) {
    if (!room.gameWorld) {
        TQDebug::LogProblem("BombCombineManager: a line blast in a room without its world");
        return;
    }
    const GameParams& params = GameParams::Instance();
    const int bx = Ix(tileIdx.x), by = Ix(tileIdx.y);
    const int length = horizontal ? params.cols : params.rows;
    const int at = horizontal ? bx : by;
    // Only the coordinate across the line is tested. A line off the board skips the hits and
    // overlays but still plays its effect and shake.
    const bool onBoard = horizontal ? (by >= 0 && by < params.rows) : (bx >= 0 && bx < params.cols);
    if (onBoard) {
        // The overlays last until the farther end is struck. Starting at column 2 of 9 that is
        // max(2, 6) = 6 cells, or 0.6 s after the burst delay, while column 0 is struck after 0.2
        // s.
        const float overlay = GameConstants::kLineBombBurstDelay +
                              kLineCellDelay * static_cast<float>(std::max(at, length - 1 - at));
        for (int i = 0; i < length; ++i) {
            const int x = horizontal ? i : bx;
            const int y = horizontal ? by : i;
            if (!room.CheckLayoutHasSth(x, y)) {
                continue;
            }
            HitCellByBomb(&room, x, y,
                          GameConstants::kLineBombBurstDelay +
                              kLineCellDelay * static_cast<float>(std::abs(i - at)));
            ShowAffectArea(room, x, y, overlay + GameConstants::kNormalAffectShowing);
        }
    }
    if (GameObject* fx = BoardEffects::Spawn(
            horizontal ? "Prefabs/Particles/PatBombLineHDestroy" : "Prefabs/Particles/PatBombLineVDestroy",
            room.BoardTransform()->TransformPoint(GameLayer::GetPositionOfIndex(bx, by)))) {
        if (auto* line = fx->GetComponent<PatBombLineDestroy>()) {
            line->SetColor(&room, subType);
        }
    }
    room.ShakeScreenByLineBomb();
}

// ---- small + small ------------------------------------------------------------------------

void BombCombineManager::Execute_Small_Small(Tile* tile1, Tile* tile2) {
    for (Tile* t : {tile1, tile2}) {
        // The flag has to be set before the destroy call below, so that the blast that call starts
        // already counts as a large one.
        if (auto* small = dynamic_cast<TileBombSmall*>(t)) {
            small->largeBomb = true;
        }
        t->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, kLargeBombDelay);
    }
}

// ---- the mixing and what follows ----------------------------------------------------------

void BombCombineManager::PlayMidPtMixing(Tile* tile1, Tile* tile2, Vector2 tile1Idx, Vector2 tile2Idx) {
    GameLayer& layer = *Board();
    // Both back tiles are hit here, at the start of the mixing, so the later stages must not hit
    // them again.
    layer.DestroyBackTile(tile1Idx.x, tile1Idx.y, 0.0f, false);
    layer.DestroyBackTile(tile2Idx.x, tile2Idx.y, 0.0f, false);
    const bool sameRow = Ix(tile1Idx.y) == Ix(tile2Idx.y);
    if (GameObject* fx = BoardEffects::Spawn(sameRow ? "Prefabs/Particles/PatMixingBombsH"
                                                     : "Prefabs/Particles/PatMixingBombsV",
                                             layer.transform()->TransformPoint(midPt))) {
        if (auto* mixing = fx->GetComponent<PatMixingBombs>()) {
            // The look of each bomb is copied to the effect before the tiles are hidden below, so
            // the effect can show the two bombs in their place.
            const std::pair<SpriteRenderer*, const Tile*> carriers[] = {{mixing->sprite1, tile1},
                                                                        {mixing->sprite2, tile2}};
            for (const auto& [carrier, tile] : carriers) {
                if (carrier && tile->GetTileSprite()) {
                    carrier->sprite = tile->GetTileSprite()->sprite;
                    carrier->color = tile->GetTileSprite()->color;
                }
            }
        }
    }
    for (Tile* t : {tile1, tile2}) {
        // The hidden bombs stay on the board and busy through the mixing; the second stage takes
        // them off.
        t->moving = true;
        t->HideTile();
    }
    const TileHandle h1(tile1), h2(tile2);
    // The pair is copied into the timer because the member is reset by every call of
    // BombCombineSuccess, and another swap may come within the second.
    const BOMB_COMBINATION pair = currentBombCombination;
    Invoke("ExecuteCombination", kMixingSeconds, [this, h1, h2, tile1Idx, tile2Idx, pair] {
        switch (pair) {
        case BOMB_COMBINATION::LINE_COLOR:
        case BOMB_COMBINATION::SMALL_COLOR:
        case BOMB_COMBINATION::RANDOM_COLOR:
            ExecuteGeneralColorCombine1(h1, h2, pair);
            break;
        case BOMB_COMBINATION::LINE_RANDOM:
        case BOMB_COMBINATION::SMALL_RANDOM:
            ExecuteGeneralRandom(h1, h2, tile1Idx, tile2Idx, pair);
            break;
        case BOMB_COMBINATION::RANDOM_RANDOM:
            Execute_Random_Random(h1, h2);
            break;
        default:
            break;
        }
    });
}

void BombCombineManager::ExecuteGeneralColorCombine1(TileHandle tile1, TileHandle tile2,
                                                     BOMB_COMBINATION pair) {
    GameLayer* layer = Board();
    if (!layer || !layer->WorldReady("BombCombineManager")) {
        return;
    }
    const float r = Random::Range(0.0f, 1.0f);
    const Tile* t1 = tile1.Get();
    const Tile* t2 = tile2.Get();
    // The larger subtype wins, and a missing tile counts as -1: subtypes -1 and 3 give colour 3.
    // If both are -1 there is no colour to look for and no target is chosen.
    const int c = std::max(t1 ? t1->currentSubType : -1, t2 ? t2->currentSubType : -1);
    const GameParams& params = GameParams::Instance();
    std::vector<Tile*> targets;
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            Tile* t = layer->gameWorld->TileAt(x, y);
            if (t && !t->moving && t->currentType == TILE_TYPE::NORMAL && t->currentSubType == c && c != -1 &&
                layer->CheckLayoutHasSth(x, y)) {
                targets.push_back(t);
            }
        }
    }
    // Shuffled before the list is cut to the maximum count, so that a surplus is dropped at random
    // and not by board position.
    GameWorld::Shuffle(targets);
    const std::size_t count =
        std::min(static_cast<std::size_t>(GameConstants::kColorBombMaxDestroyCount), targets.size());
    // Only the first line bomb's direction is random; after that the directions alternate, so rows
    // and columns stay balanced to within one.
    bool horizontal = r > 0.5f;
    float longest = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        Tile* t = targets[i];
        const Vector2 idx = t->CellIndex();
        const float d = Random::Range(0.0f, 1.0f);
        SpawnRay(*layer, "Prefabs/Particles/PatBombColorLightning", midPt, t->transform()->localPosition(),
                 d);
        // Marked busy now, although the tile is replaced only after the ray's delay plus 0.9 s, so
        // that nothing else takes it in between.
        t->moving = true;
        TILE_TYPE type = TILE_TYPE::BOMBSMALL;
        if (pair == BOMB_COMBINATION::RANDOM_COLOR) {
            type = TILE_TYPE::BOMBRANDOM;
        } else if (pair == BOMB_COMBINATION::LINE_COLOR) {
            type = horizontal ? TILE_TYPE::BOMBHORIZONTAL : TILE_TYPE::BOMBVERTICAL;
            horizontal = !horizontal;
        }
        ChangeTile(t, Ix(idx.x), Ix(idx.y), type, c, d + kColorChangeSeconds);
        longest = std::max(longest, d);
    }
    layer->ShakeScreen(longest + kColorChangeSeconds, 1.0f, 0.0f);
    layer->ScreenShadow(longest + kColorChangeSeconds);
    // The removal at 0.6 s and the firing 2 s after it put the explosion at 2.6 s. The last new
    // bomb appears by 1 + 0.9 = 1.9 s, so the planted bombs are in the pending list by then. Keep
    // this order when changing any of these times.
    Invoke("ExecuteGeneralColorCombine2", kColorRemoveSeconds,
           [this, tile1, tile2] { ExecuteGeneralColorCombine2(tile1, tile2); });
}

void BombCombineManager::ExecuteGeneralColorCombine2(TileHandle tile1, TileHandle tile2) {
    RemoveFromBoard(tile1.Get());
    RemoveFromBoard(tile2.Get());
    Invoke("TriggerExplosion", kColorTriggerSeconds, [this] { TriggerExplosion(); });
}

// Swaps a chosen tile for a bomb after `delay`. The cell is passed along with the tile so that the
// timer can check that the two still belong together.
void BombCombineManager::ChangeTile(Tile* tile, int x, int y, TILE_TYPE type, int subType, float delay) {
    const TileHandle handle(tile);
    Invoke("ChangeTile", delay, [this, handle, x, y, type, subType] {
        GameLayer* layer = Board();
        Tile* t = handle.Get();
        // Only the tile that was chosen, still on its cell, is replaced.
        if (!layer || !layer->gameWorld || !t || layer->gameWorld->TileAt(x, y) != t) {
            return;
        }
        layer->RemoveTile(t);
        if (Tile* bomb = TileOf(layer->AddTile(x, y, type, subType))) {
            // The new bomb is busy until TriggerExplosion clears the flag, and its entry in the
            // list is what gets it fired. If no tile could be added, no entry is made.
            bomb->moving = true;
            pendingToDestroy.push_back(
                PendingBomb{Vector2{static_cast<float>(x), static_cast<float>(y)}, TileHandle(bomb)});
        }
    });
}

void BombCombineManager::ExecuteGeneralRandom(TileHandle tile1, TileHandle tile2, Vector2 /*tile1Idx*/,
                                              Vector2 /*tile2Idx*/, BOMB_COMBINATION pair) {
    GameLayer* layer = Board();
    if (!layer || !layer->WorldReady("BombCombineManager")) {
        return;
    }
    // The mixing already hit both back tiles; they are not hit a second time here.
    RemoveFromBoard(tile1.Get());
    RemoveFromBoard(tile2.Get());
    const GameParams& params = GameParams::Instance();
    std::vector<Vector2> ignore;
    int h = 0;
    int shots = 0;
    float longest = 0.0f;
    // The target cell itself is tried first, then its four neighbours, because a target need not
    // hold a plain tile that can become a bomb.
    static constexpr int kLook[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // Ends after three shots or when the search returns a negative x. A target with no plain tile
    // on or beside it uses up no shot, so the loop then counts on the search running out of
    // targets. The same ignore list goes into each search for that reason.
    while (shots < kRandomOtherShots) {
        const Vector2 target = layer->gameWorld->BombRandomTargetBaseOnPriority(&ignore, layer);
        if (target.x < 0.0f) {
            break;
        }
        Tile* found = nullptr;
        int fx = 0, fy = 0;
        for (const auto& d : kLook) {
            const int x = Ix(target.x) + d[0];
            const int y = Ix(target.y) + d[1];
            if (!params.IsValidRange(x, y) || !layer->CheckLayoutHasSth(x, y)) {
                continue;
            }
            Tile* t = layer->gameWorld->TileAt(x, y);
            if (t && !t->moving && t->currentType == TILE_TYPE::NORMAL) {
                found = t;
                fx = x;
                fy = y;
                break;
            }
        }
        if (!found) {
            continue;
        }
        // Keeps the next shots from choosing the same tile, since the test above passes over busy
        // ones.
        found->moving = true;
        const float f = TileBombRandom::ShootEffect(layer, midPt,
                                                    Vector2{static_cast<float>(fx), static_cast<float>(fy)});
        // With a small bomb each shot plants a small one. With a line bomb `h` flips after each
        // shot, so three shots plant a column, a row and a column bomb.
        const TILE_TYPE type = pair == BOMB_COMBINATION::SMALL_RANDOM ? TILE_TYPE::BOMBSMALL
                               : h == 0                               ? TILE_TYPE::BOMBVERTICAL
                                                                      : TILE_TYPE::BOMBHORIZONTAL;
        ChangeTile(found, fx, fy, type, found->currentSubType, f);
        longest = std::max(longest, f);
        h = 1 - h;
        shots += 1;
    }
    // Counted from the longest flight, so the last tile has been changed before the firing starts.
    // With no shot at all the timer still runs, after the effect duration alone.
    Invoke("TriggerExplosion", longest + bombRandomEffectDuration, [this] { TriggerExplosion(); });
}

void BombCombineManager::Execute_Random_Random(TileHandle tile1, TileHandle tile2) {
    // Both bombs leave the board before the targets are searched, so neither can be chosen as one.
    RemoveFromBoard(tile1.Get());
    RemoveFromBoard(tile2.Get());
    GenerateBombRandom(kRandomRandomShots, midPt);
}

// Each attempt that finds no target is dropped, so fewer than `aCount` shots may fly. The hit
// comes after the flight time plus the effect duration.
void BombCombineManager::GenerateBombRandom(int aCount, Vector3 startPt) {
    GameLayer* layer = Board();
    if (!layer || !layer->WorldReady("BombCombineManager")) {
        return;
    }
    std::vector<Vector2> ignore;
    for (int i = 0; i < aCount; ++i) {
        const Vector2 target = layer->gameWorld->BombRandomTargetBaseOnPriority(&ignore, layer);
        if (target.x < 0.0f) {
            continue;
        }
        const float delay = TileBombRandom::ShootEffect(layer, startPt, target) + bombRandomEffectDuration;
        if (Tile* t = layer->gameWorld->TileAt(Ix(target.x), Ix(target.y))) {
            // A tile that is busy when the shot is laid is left alone together with its back tile;
            // only an empty cell has its back tile hit directly.
            if (!t->moving) {
                t->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, delay);
                t->ShakeAllByBomb(target, kRandomShakePower, delay);
            }
        } else {
            layer->DestroyBackTile(target.x, target.y, delay, false);
        }
    }
}

// One list serves the whole board, so a call empties it whichever combination planted the bombs.
// Three live bombs go off at 0.01, 0.21 and 0.41 s with the default increment.
void BombCombineManager::TriggerExplosion(float delayIncrement) {
    GameLayer* layer = Board();
    float s = 0.0f;
    // Runs from the end because entries are erased on the way: removing entry `i` does not move
    // the ones still to be visited.
    for (std::size_t i = pendingToDestroy.size(); i-- > 0;) {
        Tile* t = pendingToDestroy[i].tile.Get();
        // Only the bomb a combination planted is fired; an entry whose bomb is gone is dropped
        // instead of firing whatever rests on its cell by now.
        const bool onBoard = t && layer && layer->gameWorld && layer->gameWorld->IndexOfTile(t).x >= 0.0f;
        if (onBoard && t->IsBombTiles()) {
            t->moving = false;
            t->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, s + kTriggerFirstDelay);
            // The delay grows only for a bomb that is really fired, so dropped entries leave no
            // gap in the series.
            s += delayIncrement;
        }
        pendingToDestroy.erase(pendingToDestroy.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// ---- colour + colour ----------------------------------------------------------------------

void BombCombineManager::Execute_Color_Color(Tile* tile1, Tile* tile2, Vector2 tile1Idx, Vector2 tile2Idx) {
    GameLayer& layer = *Board();
    // The two bombs go first, so the sweep below finds their cells empty and sends no ray at them.
    RemoveFromBoard(tile1);
    RemoveFromBoard(tile2);
    Invoke("ColorColorBackTiles", kColorColorBackTileDelay, [this, tile1Idx, tile2Idx] {
        if (GameLayer* l = Board()) {
            l->DestroyBackTile(tile1Idx.x, tile1Idx.y, 0.0f, false);
            l->DestroyBackTile(tile2Idx.x, tile2Idx.y, 0.0f, false);
        }
    });
    const GameParams& params = GameParams::Instance();
    float longest = 0.0f;
    for (int x = 0; x < GameConstants::kMaxCols && x < params.cols; ++x) {
        for (int y = 0; y < GameConstants::kMaxRows && y < params.rows; ++y) {
            Tile* t = layer.gameWorld->TileAt(x, y);
            // The key is never destroyed; gaps hold nothing to strike.
            if (!t || t->moving || t->currentType == TILE_TYPE::KEY || !layer.CheckLayoutHasSth(x, y)) {
                continue;
            }
            // Each tile gets its own random moment. Its ray starts at `d` and the hit follows 0.2
            // s later, so a tile drawn at 3.5 s is struck at 3.7 s.
            const float d = Random::Range(kColorColorMinDelay, kColorColorMaxDelay);
            SpawnRay(layer, "Prefabs/Particles/PatBombColorLightningFast", midPt,
                     t->transform()->localPosition(), d);
            if (t->IsBombTiles()) {
                t->SimpleDestroy(d + kColorColorHitExtra, false);
            } else {
                t->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, d + kColorColorHitExtra);
            }
            longest = std::max(longest, d);
        }
    }
    BoardEffects::Spawn("Prefabs/Particles/PatBombColorColorDestroy",
                        layer.transform()->TransformPoint(midPt));
    // The shake ends with the start of the last ray, and the shadow stays 1.1 s longer to cover
    // the final hit: with a longest delay of 3.5 s they last 3.5 s and 4.6 s.
    layer.ShakeScreen(longest, 1.0f, 0.0f);
    layer.ScreenShadow(longest + kShadowExtraSeconds);
}

} // namespace km
