// Swap input and the wait for a swap: drags turned into swaps, the swap movement kept or
// undone, the move count, hints, shine waves, and the bot of the debug auto-play.
#include "board/board_effects.h"
#include "board/board_sound.h"
#include "board/bomb_combine_manager.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "board/room_bot.h"
#include "board/tq_touch_event.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefabs.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/tween/tweens.h"
#include "tiles/tile.h"

#include <cmath>
#include <memory>

namespace km {

namespace {

Vector2 Cell(int x, int y) {
    return Vector2{static_cast<float>(x), static_cast<float>(y)};
}

} // namespace

// ---- touches ----------------------------------------------------------------------------

void SwapInput::TouchBegan() {
    touchingTile = nullptr;
    if (!room_.IsTouchAllowed() || !room_.WorldReady("TouchBegan")) {
        return;
    }
    const TQTouchEvent* source = TQTouchEvent::Instance();
    if (!source) {
        return;
    }
    const Vector3 local = room_.transform()->InverseTransformPoint(source->touchPosition);
    // Cell centres lie on whole numbers, so half a unit is added before rounding down: 2.3 becomes
    // 2.8 and gives column 2. std::floor matters left of the board, where -0.7 becomes -0.2 and
    // gives -1, which PickTile rejects; a bare cast would give column 0.
    touchingTileBeganPosition = Vector2{local.x + 0.5f, local.y + 0.5f};
    const int x = static_cast<int>(std::floor(touchingTileBeganPosition.x));
    const int y = static_cast<int>(std::floor(touchingTileBeganPosition.y));
    touchingTileIdx = Cell(x, y);
    touchingTile = PickTile(x, y);
}

Tile* SwapInput::PickTile(int x, int y) {
    if (!room_.IsTouchAllowed() || !room_.WorldReady("PickTile") ||
        !GameParams::Instance().IsValidRange(x, y)) {
        return nullptr;
    }
    Tile* t = room_.gameWorld->TileAt(x, y);
    if (!t) {
        // An empty cell: nothing to drag and nothing to tell.
        return nullptr;
    }
    if (!t->moving && t->touchable()) {
        return t;
    }
    // The tile cannot be dragged, but a lock or a web still answers the touch with its own effect.
    if (t->currentType == TILE_TYPE::LOCK) {
        t->PlayComponentTouchEffect(TILE_ADDON_COMPONENT::LOCK);
    } else if (t->currentType == TILE_TYPE::BLOCKWEB) {
        t->PlayComponentTouchEffect(TILE_ADDON_COMPONENT::BLOCKWEB);
    }
    return nullptr;
}

void SwapInput::TouchMoved() {
    if (!touchingTile || !room_.IsTouchAllowed() || !room_.WorldReady("TouchMoved")) {
        return;
    }
    const int x = Ix(touchingTileIdx.x);
    const int y = Ix(touchingTileIdx.y);
    // The tile may have left its cell since the touch began. The drag is dropped then, so that the
    // swap does not take whatever now stands there.
    if (room_.gameWorld->TileAt(x, y) != touchingTile) {
        touchingTile = nullptr;
        return;
    }
    const TQTouchEvent* source = TQTouchEvent::Instance();
    if (!source) {
        return;
    }
    const Vector3 local = room_.transform()->InverseTransformPoint(source->touchPosition);
    // The differences are start minus present position, so a positive dx means a drag to the left.
    // From x = 2.5 to 3.3, dx is -0.8, which gives direction 0, to the right. Upward is 2 and
    // downward 3; equal distances count as sideways.
    const float dx = touchingTileBeganPosition.x - (local.x + 0.5f);
    const float dy = touchingTileBeganPosition.y - (local.y + 0.5f);
    if (std::fabs(dx) < GameLayer::kMinDragCells && std::fabs(dy) < GameLayer::kMinDragCells) {
        return;
    }
    int direction = 0;
    if (std::fabs(dy) > std::fabs(dx)) {
        direction = dy > 0.0f ? 3 : 2;
    } else {
        direction = dx > 0.0f ? 1 : 0;
    }
    room_.RequestSwap(x, y, direction);
    // Ends the drag whether or not the swap was accepted, so one touch makes at most one request.
    touchingTile = nullptr;
}

void SwapInput::TouchEnded() {
    if (touchingTile) {
        touchingTile = nullptr;
        touchingTileIdx = Cell(-1, -1);
    }
}

bool SwapRules::RequestSwap(int x, int y, int direction) {
    // The result tells whether a swap was started, not whether it will be kept, which is known
    // when the movement ends. A world that is not ready or a direction outside 0 to 3 returns
    // false and leaves lastSwapResult alone; a gap or the board's edge makes the tile bounce and
    // sets REFUSED.
    if (!room_.WorldReady("RequestSwap") || direction < 0 || direction > 3) {
        return false;
    }
    Tile* tile = room_.gameWorld->TileAt(x, y);
    if (!tile || !room_.CheckLayoutHasSth(x, y)) {
        lastSwapResult = SWAP_RESULT::REFUSED;
        return false;
    }
    const Vector2 d = GameParams::Instance().eightDirections[static_cast<std::size_t>(direction)];
    const int tx = x + Ix(d.x);
    const int ty = y + Ix(d.y);
    if (!GameParams::Instance().IsValidRange(tx, ty) || !room_.CheckLayoutHasSth(tx, ty)) {
        PlayBounceEffect(tile, Cell(tx, ty));
        lastSwapResult = SWAP_RESULT::REFUSED;
        return false;
    }
    TileSwap(SwapTiles(tile, Cell(x, y), room_.gameWorld->TileAt(tx, ty), Cell(tx, ty)));
    return lastSwapResult != SWAP_RESULT::REFUSED;
}

void SwapRules::PlayBounceEffect(Tile* tile, Vector2 target) {
    if (!tile || !tile->offsetPt) {
        return;
    }
    const Vector2 idx = tile->CellIndex();
    // The offset has one axis: x if the target lies in another column, otherwise y. The target may
    // be off the board, as it just gives the direction. The child offsetPt is moved and brought
    // back to zero, so the tile's own position is not touched.
    Vector3 offset;
    if (Ix(target.x) != Ix(idx.x)) {
        offset.x = Ix(target.x) > Ix(idx.x) ? GameLayer::kBounceCells : -GameLayer::kBounceCells;
    } else {
        offset.y = Ix(target.y) > Ix(idx.y) ? GameLayer::kBounceCells : -GameLayer::kBounceCells;
    }
    Transform& t = *tile->offsetPt->transform();
    Sequence seq = Tweens::NewSequence();
    seq.Append(Tweens::MoveLocal(t, offset, GameLayer::kBounceSeconds));
    seq.Append(Tweens::MoveLocal(t, Vector3{}, GameLayer::kBounceSeconds));
    seq.SetLink(*tile->gameObject());
}

// ---- the swap ---------------------------------------------------------------------------

bool SwapRules::AllowSwap(const SwapTiles& swapTiles) {
    if (!room_.WorldReady("AllowSwap")) {
        return false;
    }
    const GameParams& params = GameParams::Instance();
    // Cells off the board or gaps never take part in a swap.
    for (const Vector2& idx : {swapTiles.tileAIdx, swapTiles.tileBIdx}) {
        if (idx.x < 0.0f || idx.y < 0.0f || !params.IsValidRange(idx) || !room_.CheckLayoutHasSth(idx)) {
            return false;
        }
    }
    Tile* tile1 = room_.gameWorld->TileAt(Ix(swapTiles.tileAIdx.x), Ix(swapTiles.tileAIdx.y));
    Tile* tile2 = room_.gameWorld->TileAt(Ix(swapTiles.tileBIdx.x), Ix(swapTiles.tileBIdx.y));
    // An occupied cell must still hold the tile that the request names, or the board has changed
    // since. One empty cell is allowed, as a tile may be swapped into a free cell; two are not.
    if ((tile1 && tile1 != swapTiles.tileA) || (tile2 && tile2 != swapTiles.tileB) || (!tile1 && !tile2)) {
        return false;
    }
    // Refuses without a bounce, because the dragged tile itself is held or in motion. The
    // obstacles tested below let it start and spring back.
    if (tile1 && (tile1->moving || !tile1->touchable())) {
        return false;
    }
    // A snake between the two cells, or a blocked neighbour, bounces the dragged tile.
    if (room_.HasSnakeBlocked(Ix(swapTiles.tileAIdx.x), Ix(swapTiles.tileAIdx.y), Ix(swapTiles.tileBIdx.x),
                              Ix(swapTiles.tileBIdx.y)) ||
        (tile2 && (tile2->moving || !tile2->touchable()))) {
        PlayBounceEffect(swapTiles.tileA, swapTiles.tileBIdx);
        return false;
    }
    return true;
}

// Runs for the swap itself and, with firstSwap false, for its undoing. The grid is changed at once
// and the tiles then glide to their new cells; TileSwapMoveDone judges the result after the
// movement. An undo leaves lastSwapResult alone, even if it is refused.
void SwapRules::TileSwap(const SwapTiles& swapTiles) {
    if (!AllowSwap(swapTiles)) {
        if (swapTiles.firstSwap) {
            lastSwapResult = SWAP_RESULT::REFUSED;
        }
        return;
    }
    // The movement outlives this call, so the completion callback shares ownership of its own
    // copy.
    auto swap = std::make_shared<SwapTiles>(swapTiles);
    Tile* fromA = room_.gameWorld->TileAt(Ix(swap->tileAIdx.x), Ix(swap->tileAIdx.y));
    Tile* fromB = room_.gameWorld->TileAt(Ix(swap->tileBIdx.x), Ix(swap->tileBIdx.y));
    constexpr int tag = GameWorld::kTileTag;
    if (fromA && fromB) {
        room_.gameWorld->SwapIndexOfObject(fromA->gameObject(), fromB->gameObject(), tag);
    } else if (fromA) {
        room_.gameWorld->MoveObject(fromA->gameObject(), Ix(swap->tileBIdx.x), Ix(swap->tileBIdx.y), tag);
    } else {
        room_.gameWorld->MoveObject(fromB->gameObject(), Ix(swap->tileAIdx.x), Ix(swap->tileAIdx.y), tag);
    }
    // The tiles have changed cells, so tileA must again be the one standing at tileAIdx.
    // CheckSwapTilesMatched and the AllowSwap test of an undo both rely on this pairing.
    std::swap(swap->tileA, swap->tileB);
    room_.StopHints();
    if (swap->firstSwap) {
        lastSwapResult = SWAP_RESULT::PENDING;
        BoardSound::Play(BOARD_SOUND::TILE_SWAP);
    }
    const float half = GameConstants::kTileSwapSpeed / 2.0f;
    // Two tweens run side by side: the child offsetPt changes scale and returns within the time in
    // which the tile itself moves. The callback hangs on one tile, B if there is one and otherwise
    // A, so the end of the swap is handled once. It copies the shared pointer, since references to
    // these locals would be dead by then.
    auto animate = [&](Tile* t, Vector2 to, float pulse, bool last) {
        t->moving = true;
        if (t->offsetPt) {
            Transform& ot = *t->offsetPt->transform();
            Sequence seq = Tweens::NewSequence();
            seq.Append(Tweens::Scale(ot, pulse, half));
            seq.Append(Tweens::Scale(ot, 1.0f, half));
            seq.SetLink(*t->gameObject());
        }
        Tween move = Tweens::MoveLocal(*t->transform(), GameLayer::GetPositionOfIndex(to),
                                       GameConstants::kTileSwapSpeed)
                         .SetLink(*t->gameObject());
        if (last) {
            move.OnComplete([this, swap] { TileSwapMoveDone(swap); });
        }
    };
    if (fromA) {
        animate(fromA, swap->tileBIdx, GameLayer::kSwapGrowScale, fromB == nullptr);
    }
    if (fromB) {
        animate(fromB, swap->tileAIdx, GameLayer::kSwapShrinkScale, true);
    }
    if (swap->firstSwap) {
        const Vector3 mid =
            (GameLayer::GetPositionOfIndex(swap->tileAIdx) + GameLayer::GetPositionOfIndex(swap->tileBIdx)) *
            0.5f;
        if (GameObject* fx =
                BoardEffects::Spawn("Prefabs/Particles/PatSwap", room_.transform()->TransformPoint(mid))) {
            // An equal column means a vertical swap, for which the effect is turned by a quarter.
            if (Ix(swap->tileAIdx.x) == Ix(swap->tileBIdx.x)) {
                fx->transform()->SetLocalRotationDegrees(90.0f);
            }
        }
    }
}

void SwapRules::TileSwapMoveDone(const std::shared_ptr<SwapTiles>& swap) {
    if (!room_.WorldReady("TileSwapMoveDone")) {
        return;
    }
    Tile* tile1 = room_.gameWorld->TileAt(Ix(swap->tileAIdx.x), Ix(swap->tileAIdx.y));
    Tile* tile2 = room_.gameWorld->TileAt(Ix(swap->tileBIdx.x), Ix(swap->tileBIdx.y));
    // The flags have to be cleared before an undo, because AllowSwap refuses moving tiles and the
    // swap would then stay in place.
    if (swap->tileA) {
        swap->tileA->moving = false;
    }
    if (swap->tileB) {
        swap->tileB->moving = false;
    }
    if (!swap->firstSwap) {
        return;
    }
    // The state is read before the bombs are set off and changed below only if the game was in
    // progress. Two bombs combined come first and lead to the drop; a colour bomb or a match leads
    // to the destruction of tiles.
    const bool inProgress = room_.fsm.IsStateActive(GameLayer::fsmGameInProgress);
    if (tile1 && tile2 && BombCombineSuccess(tile1, tile2, swap->tileAIdx, swap->tileBIdx)) {
        TileSwapSuccess();
        lastSwapResult = SWAP_RESULT::KEPT;
        if (inProgress) {
            room_.fsm.ChangeState(GameLayer::fsmWaitForDrop);
        }
        return;
    }
    const bool colourBomb = DestroySuperBombTileBySwap(tile1, tile2);
    if (colourBomb || CheckSwapTilesMatched(*swap)) {
        TileSwapSuccess();
        lastSwapResult = SWAP_RESULT::KEPT;
        for (Tile* t : {tile1, tile2}) {
            if (t) {
                const Vector2 idx = t->CellIndex();
                t->SetDisplayOrder(Ix(idx.x), Ix(idx.y));
            }
        }
        room_.destroyPass.AimBombsAt(swap->tileAIdx, swap->tileBIdx);
        if (inProgress) {
            room_.fsm.ChangeState(GameLayer::fsmDestroyTiles);
        }
        return;
    }
    lastSwapResult = SWAP_RESULT::UNDONE;
    // Marks the second run as an undo. TileSwap then keeps the result UNDONE and plays no swap
    // sound or effect, and the next TileSwapMoveDone returns early, so tiles that still do not
    // match are not swapped back and forth.
    swap->firstSwap = false;
    TileSwap(*swap);
}

bool SwapRules::BombCombineSuccess(Tile* tile1, Tile* tile2, Vector2 idx1, Vector2 idx2) {
    if (!tile1 || !tile2 || !tile1->IsBombTiles() || !tile2->IsBombTiles()) {
        return false;
    }
    BombCombineManager* manager = room_.gameObject()->GetComponent<BombCombineManager>();
    if (!manager) {
        manager = room_.gameObject()->AddComponent<BombCombineManager>();
    }
    return manager->BombCombineSuccess(tile1, tile2, idx1, idx2);
}

bool SwapRules::DestroySuperBombTileBySwap(Tile* tile1, Tile* tile2) {
    Tile* bomb = nullptr;
    if (tile1 && tile1->currentType == TILE_TYPE::BOMBCOLOR && tile2) {
        bomb = tile1;
    } else if (tile2 && tile2->currentType == TILE_TYPE::BOMBCOLOR && tile1) {
        bomb = tile2;
    }
    if (!bomb) {
        return false;
    }
    // The bomb takes its target from the other tile's type and colour, which are stored on it
    // before its destruction starts. If both are colour bombs, tile1 acts as the bomb.
    Tile* other = bomb == tile1 ? tile2 : tile1;
    bomb->colorBombTargetType = other->currentType;
    bomb->colorBombTargetSubType = other->currentSubType;
    bomb->DestoryTileWithEffect(TILE_DELETE_EFFECT::MATCH, 0.0f);
    return true;
}

bool SwapRules::CheckSwapTilesMatched(const SwapTiles& swapTiles) const {
    if (!room_.WorldReady("CheckSwapTilesMatched")) {
        return false;
    }
    auto colour = [](const Tile* t) {
        if (!t || t->currentSubType == GameConstants::kBlockCrackableSubType) {
            return -1;
        }
        return static_cast<int>(t->currentSubType);
    };
    // tileA already stands at tileAIdx, so its colour is tested at that cell and B's at the other.
    // Crackable blocks and empty cells get -1 in place of a colour. A chain or square at either
    // end is enough.
    const int a = colour(swapTiles.tileA);
    const int b = colour(swapTiles.tileB);
    const int ax = Ix(swapTiles.tileAIdx.x), ay = Ix(swapTiles.tileAIdx.y);
    const int bx = Ix(swapTiles.tileBIdx.x), by = Ix(swapTiles.tileBIdx.y);
    return room_.gameWorld->HasChainAt(ax, ay, a) + room_.gameWorld->HasSquareAt(ax, ay, a) +
               room_.gameWorld->HasChainAt(bx, by, b) + room_.gameWorld->HasSquareAt(bx, by, b) >
           0;
}

void SwapRules::TileSwapSuccess() {
    // Reached for kept swaps alone, so an undone swap costs no move. RoomBot compares this count
    // with its move limit.
    room_.player.levelMovedStep += 1;
    room_.player.dirtyFlag = true;
    room_.cpuTurn.PlayerMoved();
}

// ---- waiting for a swap -----------------------------------------------------------------

void SwapInput::Enter() {
    if (room_.InBonusMode()) {
        room_.chainCount = 0;
        room_.PerformBonusModeDestroy();
        return;
    }
    if (room_.KeyTaken()) {
        room_.fsm.ChangeState(GameLayer::fsmBonusMode);
        return;
    }
    // A new wait starts without a hint and with the search still to be done. The timers begin at
    // their full length, so time left from an earlier wait does not trigger a hint early.
    room_.destroyPass.NewMove();
    checkedNoMove = false;
    aHint.reset();
    room_.cpuTurn.NewTurn();
    show_hint_elapsed_time = room_.player.hintDuration;
    shine_gems_elapsed_time = GameLayer::shineGemsEffectTimer;
    shine_coins_elapsed_time = GameLayer::shineCoinsEffectTimer;
}

void SwapInput::Execute() {
    if (room_.chainResetCountDown <= 0.0f) {
        room_.chainCount = 0;
    }
    // The search is made once per wait, after the board has come to rest. Matches and special
    // tiles due for destruction go first, as they will change the board; a board without a move
    // goes to the shuffle. One move is drawn at random and serves both the hint and the bot.
    if (!checkedNoMove && room_.IsBoardStable() && room_.WorldReady("the wait for a swap")) {
        if (room_.gameWorld->HasAnyMatch() || room_.AnySpecialTileNeedDestroy()) {
            TQDebug::Log("Destroy Tiles on fsmWaitForTouchOnExecute");
            room_.fsm.ChangeState(GameLayer::fsmDestroyTiles);
            return;
        }
        room_.DetectPossibleSwap();
        if (room_.possibleSwapList.empty()) {
            room_.fsm.ChangeState(GameLayer::fsmNoMove);
            return;
        }
        aHint = room_.possibleSwapList[static_cast<std::size_t>(
            Random::Range(0, static_cast<int>(room_.possibleSwapList.size())))];
        checkedNoMove = true;
    }
    if (room_.AutoPlaying()) {
        AutoPlayStep();
        // The bot may have ended the room and changed the state. Going on would count down hints
        // and shine for a wait that is over.
        if (!room_.fsm.IsStateActive(GameLayer::fsmWaitForTouch)) {
            return;
        }
    }
    const float dt = Time::deltaTime();
    // A duration of 0 or less turns the hints off. Otherwise the timer refills itself, so the hint
    // comes back at that interval until the wait ends.
    if (room_.player.hintDuration > 0.0f) {
        show_hint_elapsed_time -= dt;
        if (show_hint_elapsed_time <= 0.0f) {
            show_hint_elapsed_time = room_.player.hintDuration;
            ShowHints();
        }
    }
    shine_gems_elapsed_time -= dt;
    if (shine_gems_elapsed_time <= 0.0f) {
        shine_gems_elapsed_time = GameLayer::shineGemsEffectTimer;
        ShineGems(false);
    }
    shine_coins_elapsed_time -= dt;
    if (shine_coins_elapsed_time <= 0.0f) {
        shine_coins_elapsed_time = GameLayer::shineCoinsEffectTimer;
        ShineGems(true);
    }
}

void SwapInput::Exit() {
    aHint.reset();
    StopHints();
}

// ---- hints and shine --------------------------------------------------------------------

void SwapInput::ShowHints() {
    if (!room_.fsm.IsStateActive(GameLayer::fsmWaitForTouch) || !aHint || !room_.WorldReady("ShowHints")) {
        return;
    }
    const HintTiles hint = *aHint;
    ShowHintArrow(hint);
    const GameParams& params = GameParams::Instance();
    auto show = [this](int x, int y) {
        if (Tile* t = room_.gameWorld->TileAt(x, y)) {
            t->ShowHint();
        }
    };
    const int fx = Ix(hint.fromIdx.x), fy = Ix(hint.fromIdx.y);
    const int tx = Ix(hint.toIdx.x), ty = Ix(hint.toIdx.y);
    // squareBomb counts from 1, with 0 for no square, so 1 selects entry 0 of the table. The tile
    // to be moved is shown at its present cell, and the loop leaves out the first offset of the
    // square.
    if (hint.squareBomb > 0) {
        show(fx, fy);
        const auto& square = params.squareDirections[static_cast<std::size_t>(hint.squareBomb - 1)];
        for (std::size_t k = 1; k < square.size(); ++k) {
            const int x = tx + Ix(square[k].x), y = ty + Ix(square[k].y);
            if (params.IsValidRange(x, y)) {
                show(x, y);
            }
        }
        return;
    }
    if (hint.subType == -1) {
        show(fx, fy);
        show(tx, ty);
        return;
    }
    // The target cell is skipped in both lines, as the tile that will fill it still stands at
    // fromIdx. For a target of (3,2), left 1, right 3, up and down 2, and a start at (3,3), the
    // loops show (2,2) and (1,2), and the last step adds (3,3). The flag keeps a start cell within
    // the lines from being shown twice.
    bool coversFrom = false;
    auto showColour = [&](int x, int y) {
        const Tile* t = room_.gameWorld->TileAt(x, y);
        if (t && t->currentSubType == hint.subType) {
            show(x, y);
            coversFrom = coversFrom || (x == fx && y == fy);
        }
    };
    for (int x = tx - 1; x >= hint.left; --x) {
        showColour(x, ty);
    }
    for (int x = tx + 1; x <= hint.right; ++x) {
        showColour(x, ty);
    }
    for (int y = ty - 1; y >= hint.down; --y) {
        showColour(tx, y);
    }
    for (int y = ty + 1; y <= hint.up; ++y) {
        showColour(tx, y);
    }
    if (!coversFrom) {
        showColour(fx, fy);
    }
}

void SwapInput::ShowHintArrow(const HintTiles& hint) {
    if (!hintArrow) {
        if (!room_.hintArrowPrefab.empty() && Prefabs::Exists(room_.hintArrowPrefab)) {
            hintArrow = Prefabs::Instantiate(room_.hintArrowPrefab, room_.gameObject());
        } else {
            hintArrow = GameObject::Create("HintArrow", room_.gameObject());
        }
    }
    hintArrow->SetActive(true);
    hintArrow->transform()->SetLocalPosition(GameLayer::GetPositionOfIndex(hint.fromIdx));
    // At 0 degrees the arrow stands for a move up, and angles grow anticlockwise: 90 is left, 180
    // down and 270 right.
    float degrees = 0.0f;
    if (hint.toIdx.x > hint.fromIdx.x) {
        degrees = 270.0f;
    } else if (hint.toIdx.x < hint.fromIdx.x) {
        degrees = 90.0f;
    } else if (hint.toIdx.y < hint.fromIdx.y) {
        degrees = 180.0f;
    }
    hintArrow->transform()->SetLocalRotationDegrees(degrees);
    hintArrowShowing = true;
    // A timer left from an earlier hint would otherwise hide the arrow too soon.
    room_.CancelInvoke("StopHints");
    room_.Invoke("StopHints", GameLayer::kHintArrowSeconds, [this] { StopHints(); });
}

void SwapInput::StopHints() {
    // The arrow is hidden and kept for the next hint, so ShowHintArrow creates it once. Calling
    // this with no arrow on show does no harm.
    if (hintArrowShowing && hintArrow) {
        hintArrow->SetActive(false);
    }
    hintArrowShowing = false;
}

void SwapInput::ShineGems(bool CoinsOnly) {
    if (!room_.WorldReady("ShineGems")) {
        return;
    }
    const GameParams& params = GameParams::Instance();
    // Draws the corner from which the wave starts: 4 bottom left, 5 bottom right, 6 top left, 7
    // top right. The delay grows with the steps to that corner. On 8 by 8 cells with pattern 5,
    // the tile at (6,1) has right 1 and bottom 1 and shines after 2 delays.
    const int pattern = Random::Range(4, 8);
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            Tile* t = room_.gameWorld->TileAt(x, y);
            if (!t || t->moving || (t->currentType == TILE_TYPE::COIN) != CoinsOnly) {
                continue;
            }
            const int left = x, right = params.cols - 1 - x, bottom = y, top = params.rows - 1 - y;
            int distance = left + bottom;
            if (pattern == 5) {
                distance = right + bottom;
            } else if (pattern == 6) {
                distance = left + top;
            } else if (pattern == 7) {
                distance = right + top;
            }
            t->EffectShineWithDelay(GameLayer::kShineDelayPerCell * static_cast<float>(distance));
        }
    }
}

// ---- the bot ----------------------------------------------------------------------------

void SwapInput::AutoPlayStep() {
    // Without a finished search the hint may be missing or belong to a board that has since
    // changed.
    if (!checkedNoMove || !aHint) {
        return;
    }
    // A move that is undone leaves the board as it was: search again and draw anew.
    if (room_.bot.PlayHint(*aHint)) {
        checkedNoMove = false;
    }
}

// True means that a swap was tried, even if TileSwap refused it. A pending swap blocks the next,
// since its result is not known yet. A limit of 0 means none; with a limit of 50 the room is given
// up as soon as 50 kept moves are counted, before another is tried.
bool RoomBot::PlayHint(const HintTiles& hint) {
    if (autoPlayRoomEnded || room_.LastSwapResult() == SWAP_RESULT::PENDING || !room_.IsTouchAllowed()) {
        return false;
    }
    if (autoPlayMoveLimit > 0 && room_.player.levelMovedStep >= autoPlayMoveLimit) {
        autoPlayRoomAbandoned = true;
        AutoPlayEndRoom(false);
        return false;
    }
    room_.TileSwap(SwapTiles(room_.gameWorld->TileAt(Ix(hint.fromIdx.x), Ix(hint.fromIdx.y)), hint.fromIdx,
                             room_.gameWorld->TileAt(Ix(hint.toIdx.x), Ix(hint.toIdx.y)), hint.toIdx));
    return true;
}

void RoomBot::AutoPlayRandomMove() {
    if (!autoPlay || autoPlayRoomEnded || !room_.IsTouchAllowed() ||
        room_.LastSwapResult() == SWAP_RESULT::PENDING || !room_.WorldReady("AutoPlayRandomMove")) {
        return;
    }
    // Searches afresh instead of using the hint of the wait, so it does not depend on SwapInput
    // having finished its own search.
    room_.DetectPossibleSwap();
    if (room_.possibleSwapList.empty()) {
        return;
    }
    const HintTiles hint = room_.possibleSwapList[static_cast<std::size_t>(
        Random::Range(0, static_cast<int>(room_.possibleSwapList.size())))];
    room_.TileSwap(SwapTiles(room_.gameWorld->TileAt(Ix(hint.fromIdx.x), Ix(hint.fromIdx.y)), hint.fromIdx,
                             room_.gameWorld->TileAt(Ix(hint.toIdx.x), Ix(hint.toIdx.y)), hint.toIdx));
}

} // namespace km
