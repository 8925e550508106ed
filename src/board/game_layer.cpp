/*
 * Drives one room: it registers the states with their handlers, advances the machine each frame
 * and offers the tile and back tile operations that the handlers and other rules share. Within
 * fsmGameInProgress, a landed tile can send the room to the destroy state, and a board at rest
 * leads from the wait for the drop into the drop itself. Board operations need gameWorld, so they
 * test for it and return a harmless answer when it isn't there yet. Leaving the application saves,
 * and coming back undoes an early completion.
 */
#include "board/game_layer.h"

#include "board/back_tile.h"
#include "board/board_sound.h"
#include "board/game_params.h"
#include "board/tq_touch_event.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefabs.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "levels/game_layout.h"
#include "tiles/tile.h"
#include "tiles/tile_pool.h"

namespace km {

// The pointer is kept per thread, and the layer constructed or awakened last takes it over.
GameLayer::GameLayer() {
    instance = this;
}

GameLayer::~GameLayer() {
    // Only the registered layer clears the pointer, so an old room that dies late doesn't unhook
    // its successor.
    if (instance == this) {
        instance = nullptr;
    }
}

GameLayer* GameLayer::Instance() {
    return instance;
}

void GameLayer::Awake() {
    instance = this;
}

void GameLayer::OnDestroy() {
    if (instance == this) {
        instance = nullptr;
    }
    // Its tiles lose their room with the board, as they lost Instance() with it.
    Close();
}

void GameLayer::Start() {
    // The touch source of the room; a scene may bring its own.
    if (!TQTouchEvent::Instance()) {
        gameObject()->AddComponent<TQTouchEvent>();
    }
    SetupFSM();
}

// Rows with a duration also name the state that follows when it runs out; rows with -1 name none
// and have to be left by a ChangeState call.
void GameLayer::SetupFSM() {
    auto add = [this](const char* name, const char* parent, float duration, const char* next,
                      void (GameLayer::*enter)(), void (GameLayer::*execute)(), void (GameLayer::*exit)()) {
        FSMState state;
        state.stateName = name;
        // A null name becomes an empty string here, since std::string can't be built from a null
        // pointer.
        state.parentStateName = parent ? parent : "";
        state.nextStateName = next ? next : "";
        state.duration = duration;
        if (enter) {
            state.onEnterSelector = FSMState::Bind(this, enter);
        }
        if (execute) {
            state.onExecuteSelector = FSMState::Bind(this, execute);
        }
        if (exit) {
            state.onExitSelector = FSMState::Bind(this, exit);
        }
        fsm.AddState(std::move(state));
    };
    const bool autoPlay = GameConstants::DEBUG && GameConstants::DEBUG_AUTO_PLAY;
    const float readySeconds = autoPlay ? kReadySecondsAutoPlay : kReadySeconds;
    using G = GameLayer;
    add(fsmInit, nullptr, kInitSeconds, fsmSetupGameBoard, &G::fsmInitOnEnter, nullptr, nullptr);
    add(fsmSetupGameBoard, nullptr, -1, nullptr, &G::fsmSetupGameBoardOnEnter, nullptr, nullptr);
    add(fsmCheckGameContinue, nullptr, -1, nullptr, &G::fsmCheckGameContinueOnEnter, nullptr, nullptr);
    add(fsmLoadGameState, nullptr, -1, nullptr, &G::fsmLoadGameStateOnEnter, nullptr, nullptr);
    add(fsmFillTiles, nullptr, -1, nullptr, &G::fsmFillTilesOnEnter, nullptr, nullptr);
    add(fsmReadyToStartGame, nullptr, readySeconds, fsmGameInProgress, &G::fsmReadyToStartGameOnEnter,
        nullptr, nullptr);
    add(fsmGameInProgress, nullptr, -1, nullptr, &G::fsmGameInProgressOnEnter, nullptr,
        &G::fsmGameInProgressOnExit);
    // This and the other play states are children of fsmGameInProgress. The guards below that ask
    // for fsmGameInProgress rely on it counting as active while one of its children runs.
    add(fsmWaitForTouch, fsmGameInProgress, -1, nullptr, &G::fsmWaitForTouchOnEnter,
        &G::fsmWaitForTouchOnExecute, &G::fsmWaitForTouchOnExit);
    add(fsmNoMove, fsmGameInProgress, kNoMoveSeconds, fsmBoardRegenerate, &G::fsmNoMoveOnEnter, nullptr,
        &G::fsmNoMoveOnExit);
    add(fsmBoardRegenerate, fsmNoMove, -1, nullptr, &G::fsmBoardRegenerateOnEnter, nullptr, nullptr);
    add(fsmDestroyTiles, fsmGameInProgress, -1, nullptr, &G::fsmDestroyTilesOnEnter, nullptr, nullptr);
    add(fsmWaitForDrop, fsmGameInProgress, -1, nullptr, nullptr, &G::fsmWaitForDropOnExecute, nullptr);
    add(fsmDropTiles, fsmGameInProgress, -1, nullptr, &G::fsmDropTilesOnEnter, &G::fsmDropTilesOnExecute,
        nullptr);
    add(fsmCPUMovement, fsmGameInProgress, -1, nullptr, &G::fsmCPUMovementOnEnter,
        &G::fsmCPUMovementOnExecute, nullptr);
    add(fsmGameContinue, fsmGameInProgress, -1, nullptr, &G::fsmGameContinueOnEnter, nullptr, nullptr);
    add(fsmBonusMode, fsmGameInProgress, -1, nullptr, &G::fsmBonusModeOnEnter, nullptr, nullptr);
    // The end states stand outside fsmGameInProgress, so the guarded requests for a destroy or a
    // drop have no effect once the room is over.
    add(fsmGameEnd, nullptr, -1, nullptr, &G::fsmGameEndOnEnter, nullptr, nullptr);
    add(fsmGameWin, fsmGameEnd, -1, nullptr, &G::fsmGameWinOnEnter, nullptr, nullptr);
}

void GameLayer::Update() {
    fsm.FSMUpdate();
    GameBoardTilesHealthCheckTimer += Time::deltaTime();
    // With frames of 0.4 s the timer reads 0.4, 0.8, 1.2: the third frame runs the check with 1.2
    // and starts again from 0. Nothing is carried over, because the full 1.2 has been handed on.
    if (GameBoardTilesHealthCheckTimer > kHealthCheckInterval) {
        // The watchdog subtracts the time that really passed since the last check.
        GameBoardTilesHealthCheck(GameBoardTilesHealthCheckTimer);
        GameBoardTilesHealthCheckTimer = 0.0f;
    }
    if (chainResetCountDown > 0.0f) {
        chainResetCountDown -= Time::deltaTime();
        if (chainResetCountDown <= 0.0f) {
            chainResetCountDown = 0.0f;
        }
    }
}

void GameLayer::GameBoardTilesHealthCheck(float elapsedSeconds) {
    // Update resets its timer even when this returns early, so time spent outside play isn't
    // charged to the tiles later.
    if (!fsm.IsStateActive(fsmGameInProgress) || !WorldReady("GameBoardTilesHealthCheck")) {
        return;
    }
    for (int x = 0; x < GameWorld::kWorldCols; ++x) {
        for (int y = 0; y < GameWorld::kWorldRows; ++y) {
            if (Tile* t = gameWorld->TileAt(x, y)) {
                t->HealthCheck(elapsedSeconds);
            }
        }
    }
}

// ---- operations for other rules ---------------------------------------------------------

void GameLayer::ChangeFSMState(const std::string& stateName) {
    fsm.ChangeState(stateName);
}

void GameLayer::ChangeFSMDestroyState() {
    // A request that comes during set-up or after the end is dropped instead of pulling the room
    // back into play.
    if (fsm.IsStateActive(fsmGameInProgress)) {
        fsm.ChangeState(fsmDestroyTiles);
    }
}

void GameLayer::ChangeFSMWaitForDropState() {
    if (fsm.IsStateActive(fsmGameInProgress)) {
        fsm.ChangeState(fsmWaitForDrop);
    }
}

bool GameLayer::IsGameInProgress() const {
    // Once the key is taken the room no longer counts as in progress, even while its play states
    // are still running.
    return fsm.IsStateActive(fsmGameInProgress) && !KeyTaken();
}

bool GameLayer::IsTouchAllowed() const {
    return !InBonusMode() && fsm.IsStateActive(fsmGameInProgress);
}

void GameLayer::Paused(bool flag) {
    userInteractionEnabled = !flag;
    fsm.Pause(flag);
    if (display) {
        display->Paused(flag);
    }
}

void GameLayer::UpdateChainResetTime(float aVal) {
    // The longer wait wins: with 0.5 s left, a request for 0.3 changes nothing and one for 1.0
    // raises it to 1.0.
    chainResetCountDown = std::max(chainResetCountDown, aVal);
}

void GameLayer::DoneMovingTile(Tile* node, bool /*withEffect*/) {
    if (node) {
        // Must come before the stability test below, which would otherwise find this very tile
        // still moving.
        node->moving = false;
    }
    BoardSound::Play(BOARD_SOUND::TILE_DROP, 0, BoardSound::kTileDropInterval);
    // Every landing asks, but matches are looked for only when no tile on a layout cell is still
    // moving, so in a falling group the last one to land starts the destroy pass.
    // AnySpecialTileNeedDestroy also stores its answer for DestroySpecialTile, and is skipped when
    // a match already settles the question.
    if (gameWorld && fsm.IsStateActive(fsmGameInProgress) && IsBoardStable() &&
        (gameWorld->HasAnyMatch() || AnySpecialTileNeedDestroy())) {
        fsm.ChangeState(fsmDestroyTiles);
    }
}

bool GameLayer::WorldReady(const char* phase) const {
    if (gameWorld) {
        return true;
    }
    TQDebug::LogProblem(std::string("GameLayer: ") + phase + " ran before the room had its world");
    return false;
}

bool GameLayer::IsBoardStable() const {
    if (!WorldReady("IsBoardStable")) {
        // With no world there is nothing to wait for, so the board counts as stable.
        return true;
    }
    const GameParams& params = GameParams::Instance();
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            const Tile* t = gameWorld->TileAt(x, y);
            // A tile moving over a cell whose layout type is 0 doesn't hold the board up.
            if (t && t->moving && CheckLayoutHasSth(x, y)) {
                return false;
            }
        }
    }
    return true;
}

// ---- tiles and back tiles ---------------------------------------------------------------

GameObject* GameLayer::AddTile(int x, int y, TILE_TYPE type, int subType) {
    // Returns null when the pool or the world is missing, or when the pool has no object to give;
    // callers must expect that.
    TilePool* pool = TilePool::Instance();
    if (!pool || !gameWorld) {
        TQDebug::LogProblem("GameLayer: AddTile without a tile pool or a board world");
        return nullptr;
    }
    GameObject* object = pool->GetTile(type, subType, this);
    if (!object) {
        return nullptr;
    }
    // The parent is set before the position, because cell coordinates are local to the board.
    object->transform()->SetParent(transform(), false);
    object->transform()->SetLocalPosition(GetPositionOfIndex(x, y));
    gameWorld->AddObject(object, x, y, GameWorld::kTileTag);
    // The result is used unchecked, so each object the pool hands out must carry a Tile.
    Tile* tile = TileOf(object);
    tile->moving = false;
    tile->SetDisplayOrder(x, y);
    return object;
}

GameObject* GameLayer::AddRandomNormalTile(int x, int y) {
    return AddTile(x, y, TILE_TYPE::NORMAL, GameParams::RandomSubType());
}

void GameLayer::RemoveTile(Tile* target) {
    if (!target) {
        return;
    }
    // The tile leaves the world before it goes back to the pool, so no cell still refers to a tile
    // the pool has taken back.
    if (gameWorld) {
        gameWorld->RemoveObject(target->gameObject());
    }
    if (TilePool* pool = TilePool::Instance()) {
        pool->RemoveTile(target);
    }
}

bool GameLayer::CheckLayoutHasSth(int x, int y) const {
    // Cells outside the layout, and rooms without one, count as empty; the order of the tests
    // keeps Cell from being asked about such a cell.
    return gameLayout && gameLayout->InArea(x, y) && gameLayout->Cell(x, y).type != 0;
}

bool GameLayer::CanDestroyTile(int x, int y) const {
    if (!GameParams::Instance().IsValidRange(x, y) || !WorldReady("CanDestroyTile")) {
        return true;
    }
    const Tile* t = gameWorld->TileAt(x, y);
    // Only a colour destroyer says no. Empty cells and cells out of range answer true, so this
    // doesn't tell a caller that there is a tile to destroy.
    return !(t && t->currentType == TILE_TYPE::COLORDESTROYER);
}

GameObject* GameLayer::AddBackTile(int x, int y, int level, bool golden) {
    if (!WorldReady("AddBackTile")) {
        return nullptr;
    }
    GameObject* object = nullptr;
    // Without a usable prefab a bare object stands in, so a headless room gets the same BackTile
    // component and world entry as a shown one.
    if (!backTilePrefab.empty() && Prefabs::Exists(backTilePrefab)) {
        object = Prefabs::Instantiate(backTilePrefab, gameObject());
    } else {
        object = GameObject::Create("BackTile", gameObject());
    }
    object->transform()->SetLocalPosition(GetPositionOfIndex(x, y));
    BackTile* back = object->GetComponent<BackTile>();
    if (!back) {
        back = object->AddComponent<BackTile>();
    }
    // DestroyBackTile finds the back tile again through this same BACKTILE tag.
    gameWorld->AddObject(object, x, y, static_cast<int>(WORLD_OBJECT::BACKTILE));
    back->SetRoom(*this);
    back->SetGolden(golden);
    back->SetLevel(level);
    return object;
}

void GameLayer::DestroyBackTile(float idx_x, float idx_y, float delay, bool fullyDestroy) {
    // A negative x means no cell. The test has to precede the casts, which cut towards zero and
    // would turn -0.5 into column 0.
    if (idx_x < 0.0f || !WorldReady("DestroyBackTile")) {
        return;
    }
    if (BackTile* back = gameWorld->GetBackTile(static_cast<int>(idx_x), static_cast<int>(idx_y),
                                                static_cast<int>(WORLD_OBJECT::BACKTILE))) {
        back->DestoryBackTileWithEffect(BACKTILE_DELETE_EFFECT::NORMAL, delay, fullyDestroy);
    }
}

void GameLayer::RemoveBackTile(GameObject* backTile) {
    if (!backTile) {
        return;
    }
    // The world forgets the object before it is destroyed, so its tables keep no pointer to a dead
    // one.
    if (gameWorld) {
        gameWorld->RemoveObject(backTile);
    }
    GameObject::Destroy(backTile);
}

// ---- engine events ----------------------------------------------------------------------

void GameLayer::OnApplicationQuit() {
    TQDebug::Log("GameLayer: OnApplicationQuit");
    SaveBoardAndPlayer();
}

void GameLayer::OnApplicationPause(bool paused) {
    TQDebug::Log(std::string("GameLayer: OnApplicationPause - ") + (paused ? "paused" : "resumed"));
    // Pause and focus events run the same pair of calls, and a platform may send both for one
    // departure, so saving and taking back must bear being repeated.
    if (paused) {
        SaveBoardAndPlayer();
    } else {
        TakeBackEarlyCompletion();
    }
}

void GameLayer::OnApplicationFocus(bool focused) {
    TQDebug::Log(std::string("GameLayer: OnApplicationFocus - ") + (focused ? "get focus" : "lost focus"));
    if (!focused) {
        SaveBoardAndPlayer();
        return;
    }
    TakeBackEarlyCompletion();
}

// ---- play states (their inner work comes with the rules that own it) --------------------

void GameLayer::fsmCheckGameContinueOnEnter() {
    gameLoaded = false;
    if (!player.levelBoardString.empty()) {
        // Set before the state change, so that the loading state's enter can already read it.
        gameLoaded = true;
        fsm.ChangeState(fsmLoadGameState);
    } else {
        fsm.ChangeState(fsmFillTiles);
    }
}

void GameLayer::fsmGameInProgressOnExit() {
    // Touch input goes off on every way out of play, whichever state comes next.
    userInteractionEnabled = false;
    BoardSound::StopRoomMusic(BoardSound::kRoomEndFadeSeconds);
}

void GameLayer::fsmNoMoveOnExit() {
    userInteractionEnabled = true;
}

void GameLayer::fsmWaitForDropOnExecute() {
    // Tested on each execute of the state; refilling waits until no tile on a layout cell is
    // moving.
    if (IsBoardStable()) {
        fsm.ChangeState(fsmDropTiles);
    }
}

void GameLayer::RestartGame() {
    // The hook is optional: without one a restart request does nothing.
    if (player.requestNewGame) {
        player.requestNewGame();
    }
}

} // namespace km
