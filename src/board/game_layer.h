// The board controller of one room: it owns the board world, the room's decoded layout and the
// room state machine (set-up, wait for a swap, destroy, drop, the computer's turn, no-move,
// bonus, end), advanced once per frame. It sets the room up from its layout, fills it with no
// ready-made match and at least three moves, and offers the basic tile operations every other
// rule uses. Each phase is an object of its own owning its state (swapInput ... bot below);
// GameLayer keeps the state machine, the wiring, what the whole room shares and the phases'
// names as forwards. One instance per game scene; its object is the board (tiles are its
// children, in cell units). Instance() is for the few places that mean the one shown room.
#pragma once

#include "board/board_save.h"
#include "board/cpu_turn.h"
#include "board/destroy_pass.h"
#include "board/game_constants.h"
#include "board/game_world.h"
#include "board/hint_tiles.h"
#include "board/move_search.h"
#include "board/player_room_link.h"
#include "board/refill.h"
#include "board/room.h"
#include "board/room_bot.h"
#include "board/room_display.h"
#include "board/room_goals.h"
#include "board/spawn_point_data.h"
#include "board/swap_input.h"
#include "board/swap_rules.h"
#include "board/swap_tiles.h"
#include "board/teleport_data.h"
#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/vector.h"
#include "engine/tween/animation_curve.h"
#include "foundation/fsm.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace km {

class GameLayout;
class GameObject;
class Tile;
struct Chain;

class GameLayer final : public Component, public Room {
public:
    static constexpr char kSerializedStringSeparator = '~';
    static constexpr float shineGemsEffectTimer = 8.0f;
    static constexpr float shineCoinsEffectTimer = 1.9f;

    // Room states.
    static constexpr const char* fsmInit = "fsmInit";
    static constexpr const char* fsmSetupGameBoard = "fsmSetupGameBoard";
    static constexpr const char* fsmCheckGameContinue = "fsmCheckGameContinue";
    static constexpr const char* fsmLoadGameState = "fsmLoadGameState";
    static constexpr const char* fsmFillTiles = "fsmFillTiles";
    static constexpr const char* fsmReadyToStartGame = "fsmReadyToStartGame";
    static constexpr const char* fsmGameInProgress = "fsmGameInProgress";
    static constexpr const char* fsmWaitForTouch = "fsmWaitForTouch";
    static constexpr const char* fsmNoMove = "fsmNoMove";
    static constexpr const char* fsmBoardRegenerate = "fsmBoardRegenerate";
    static constexpr const char* fsmDestroyTiles = "fsmDestroyTiles";
    static constexpr const char* fsmWaitForDrop = "fsmWaitForDrop";
    static constexpr const char* fsmDropTiles = "fsmDropTiles";
    static constexpr const char* fsmCPUMovement = "fsmCPUMovement";
    static constexpr const char* fsmGameContinue = "fsmGameContinue";
    static constexpr const char* fsmBonusMode = "fsmBonusMode";
    static constexpr const char* fsmGameEnd = "fsmGameEnd";
    static constexpr const char* fsmGameWin = "fsmGameWin";

    // Durations of the timed states and delays, seconds.
    static constexpr float kInitSeconds = 0.1f;
    static constexpr float kReadySeconds = 1.7f;
    static constexpr float kReadySecondsAutoPlay = 0.1f;
    static constexpr float kNoMoveSeconds = 0.5f;
    static constexpr float kRestartGameDelay = 2.5f;
    static constexpr float kHealthCheckInterval = 1.0f;
    // Attempts of CheckAndGenerateValidBoard, and the bound of its match-breaking passes
    // (reaching it fails the attempt instead of looping on a layout that always matches).
    static constexpr int kMaxBoardAttempts = 901;
    static constexpr int kMaxMatchBreakPasses = 200;
    static constexpr int kLayoutColourPasses = 100;
    static constexpr float kRerollChance = 0.33f;
    // Swap input: the smallest drag (cells) that picks a neighbour, the bounce of a refused one.
    static constexpr float kMinDragCells = 0.12f;
    static constexpr float kBounceCells = 0.2f;
    static constexpr float kBounceSeconds = 0.1f;
    static constexpr float kSwapGrowScale = 1.3f;
    static constexpr float kSwapShrinkScale = 0.7f;
    static constexpr float kHintArrowSeconds = 2.8f;
    static constexpr float kShineDelayPerCell = 0.025f;
    // Refill: planner slack and the landing poll interval.
    static constexpr float kDropDelaySlack = 0.005f;
    static constexpr float kDropPollSeconds = 0.05f;
    // Bonus phase.
    static constexpr float kBonusStartSeconds = 3.0f;
    static constexpr float kBonusFirstBombDelay = 0.2f;
    static constexpr float kBonusBombInterval = 0.3f;
    static constexpr float kLevelCompleteDialogDelay = 1.0f;
    static constexpr float kShuffleSettleSeconds = 1.5f;
    // Score counter jump.
    static constexpr float kScoreJumpScale = 1.8f;
    static constexpr float kScoreJumpSeconds = 0.6f;
    static constexpr float kLineBombShakeSeconds = 0.17f;

    GameLayer();
    ~GameLayer() override;
    static GameLayer* Instance();

    // ---- fields ----
    FSM fsm;
    // The in-game display of this room, installed by the scene that shows it (not owned; it
    // must outlive the room or be taken away first). None in headless rooms.
    RoomDisplay* display = nullptr;
    // The move search's last result: what the hint, the bot and the shuffle choose from.
    std::vector<HintTiles> possibleSwapList;
    // The phases that own their state (GameLayer keeps the state machine and the names).
    SwapInput swapInput{*this};
    SwapRules swapRules{*this};
    MoveSearch moveSearch{*this};
    CpuTurn cpuTurn{*this};
    Refill refill{*this};
    DestroyPass destroyPass{*this};
    RoomGoals goals{*this};
    BoardSave boardSave{*this};
    float chainResetCountDown = 0.0f;
    // Touch input is accepted only while this is set (the touch source's switch).
    bool userInteractionEnabled = false;

    // The bot (debug auto-play, the autoplay tool).
    RoomBot bot{*this};
    // Shuffles of this room (the bot's statistics count them).
    int shuffleCount = 0;

    // Set-up's facts the phases share: the layout's cells, a ladybug on the board, the
    // teleports and spawn points.
    int totalTiles = 0;
    bool hasLadyBug = false;
    std::vector<TeleportData> teleportList;
    std::vector<SpawnPointData> spawnPointList;
    // Set when the fill gave up: entering fsmGameContinue passes through its parent's enter,
    // which must not send the room on to the wait for a swap.
    bool roomResetRequested = false;
    // Why the last set-up stopped (a room missing from its level file); empty when fine.
    std::string setupError;
    // Why no playable board could be made once the fill (or a shuffle) ran out of attempts;
    // empty while the room is playable. The room then resets, which cannot help a broken layout.
    std::string unplayableReason;

    // Visual templates (resource paths) and content given by the scene. Empty paths build
    // nothing visible: a headless room plays the same without them.
    std::string backTilePrefab, borderPrefab, backgroundPrefab, affectAreaPrefab, hintArrowPrefab,
        scoreHighlightPrefab;

    // ---- operations ----
    // False, said as a fault, when a phase runs before set-up has made the room's world.
    bool WorldReady(const char* phase) const;
    // The room as its tiles see it (Room).
    Transform* BoardTransform() override { return transform(); }
    void Later(const std::string& name, float delay, std::function<void()> call) override {
        Invoke(name, delay, std::move(call));
    }
    Component& BoardComponent() override { return *this; }
    void ChangeFSMState(const std::string& stateName);
    void ChangeFSMDestroyState();
    void ChangeFSMWaitForDropState();
    bool IsGameInProgress() const;
    bool IsTouchAllowed() const;
    void Paused(bool flag);
    void UpdateChainResetTime(float aVal);
    void DoneMovingTile(Tile* node, bool withEffect);
    bool IsBoardStable() const;
    void GameBoardTilesHealthCheck(float elapsedSeconds);

    GameObject* AddTile(int x, int y, TILE_TYPE type, int subType);
    GameObject* AddNormalTile(int x, int y, int subType) { return AddTile(x, y, TILE_TYPE::NORMAL, subType); }
    GameObject* AddRandomNormalTile(int x, int y);
    void RemoveTile(Tile* target);
    static Vector3 GetPositionOfIndex(int x, int y) {
        return Vector3{static_cast<float>(x), static_cast<float>(y), 0.0f};
    }
    static Vector3 GetPositionOfIndex(Vector2 idx) {
        return GetPositionOfIndex(static_cast<int>(idx.x), static_cast<int>(idx.y));
    }
    bool CheckLayoutHasSth(int x, int y) const;
    bool CheckLayoutHasSth(Vector2 idx) const {
        return CheckLayoutHasSth(static_cast<int>(idx.x), static_cast<int>(idx.y));
    }
    bool CanDestroyTile(int x, int y) const;
    void RebuildCakePosition(int defaultValue);
    bool CheckAndGenerateValidBoard(bool firstRun, bool allowMatch);
    // Re-colours the resting plain gems until the board has moves and no match (or, with
    // `allowMatch`, matches too); false when no playable board came of it and the room is
    // being reset. The new gems stay hidden and busy for up to 1.5 s while their effect plays.
    bool ExecuteShuffle(bool allowMatch);
    // After `delay` seconds the tile shows again and rests.
    void ExecuteShuffleFinish(Tile* tile, float delay);
    void DetectPossibleSwap();

    // Swap input and the wait for a swap (SwapInput), the swap rules (SwapRules).
    void TouchBegan() { swapInput.TouchBegan(); }
    void TouchMoved() { swapInput.TouchMoved(); }
    void TouchEnded() { swapInput.TouchEnded(); }
    Tile* PickTile(int x, int y) { return swapInput.PickTile(x, y); }
    void ShowHints() { swapInput.ShowHints(); }
    void StopHints() { swapInput.StopHints(); }
    void ShineGems(bool CoinsOnly) { swapInput.ShineGems(CoinsOnly); }
    bool AllowSwap(const SwapTiles& swapTiles) { return swapRules.AllowSwap(swapTiles); }
    void TileSwap(const SwapTiles& swapTiles) { swapRules.TileSwap(swapTiles); }
    bool RequestSwap(int x, int y, int direction) { return swapRules.RequestSwap(x, y, direction); }
    bool CheckSwapTilesMatched(const SwapTiles& swapTiles) const {
        return swapRules.CheckSwapTilesMatched(swapTiles);
    }
    void TileSwapSuccess() { swapRules.TileSwapSuccess(); }
    void PlayBounceEffect(Tile* tile, Vector2 target) { swapRules.PlayBounceEffect(tile, target); }
    bool BombCombineSuccess(Tile* tile1, Tile* tile2, Vector2 idx1, Vector2 idx2) {
        return swapRules.BombCombineSuccess(tile1, tile2, idx1, idx2);
    }
    SWAP_RESULT LastSwapResult() const { return swapRules.lastSwapResult; }
    // A snake segment lies on the line between the two (adjacent) cells.
    bool HasSnakeBlocked(int fromX, int fromY, int toX, int toY) const;

    // Destroy pass.
    Vector2 FormBombPositionForChain(const Chain& aChain) {
        return destroyPass.FormBombPositionForChain(aChain);
    }
    void PopupScore(int score, Vector2 pos, int subtype, int aChainCount, int aComboCount);
    bool AnySpecialTileNeedDestroy() { return destroyPass.AnySpecialTileNeedDestroy(); }
    void DestroySpecialTile() { destroyPass.DestroySpecialTile(); }
    void ShakeScreen(float duration, float effectAdjument, float delay) {
        destroyPass.ShakeScreen(duration, effectAdjument, delay);
    }
    void ShakeScreenByLineBomb();
    void ScreenShadow(float duration);
    // Praise for a blast, shown by the display when it has room for it.
    void SetCompliment(COMPLIMENT compliment);
    // The lowest layout cell of a column, above the colour destroyers there; -1 for none.
    int ColumnBottom(int x) const { return destroyPass.ColumnBottom(x); }

    // Refill.
    void PerformDropTiles() { refill.PerformDropTiles(); }
    int HasTeleport(int x, int y) const { return refill.HasTeleport(x, y); }
    // A drop chance grows back over the moves since the kind last came (25 moves to full).
    float AdjustedDropChance(float value, int lastStep) const;

    // Room goals and the end of the room.
    void AcquiredKey() { goals.AcquiredKey(); }
    bool InBonusMode() const { return goals.bonusMode; }
    bool KeyTaken() const { return goals.acquiredKey; }
    void CoinMissed();
    void RefreshCoinCounter(bool WithEffect);
    // World position of the display's coin counter, where collected coins fly; none without one.
    std::optional<Vector3> GetCoinGUIPos() const;
    // The room's message of `type` (a text key), when the room is shown.
    void DisplayMessage(MSG_TYPE type, const std::string& textKey);
    void PerformBonusModeDestroy() { goals.PerformBonusModeDestroy(); }
    // Stars for a share of the room's coins (a room without coins counts as all collected).
    static int StarsForCoins(int levelCoin, int levelMaxCoin);
    // The early report when the app is left after the key is down, and its taking back.
    void SaveGameState() { goals.SaveGameState(); }
    void TakeBackEarlyCompletion() { goals.TakeBackEarlyCompletion(); }
    // The bot (RoomBot): plays the hint, or a random possible move.
    bool AutoPlaying() const { return bot.autoPlay; }
    void AutoPlayRandomMove() { bot.AutoPlayRandomMove(); }
    void AutoPlayEndRoom(bool finished) { bot.AutoPlayEndRoom(finished); }
    std::string StatisticsLine(bool finished) const { return bot.StatisticsLine(finished); }

    // The computer's turn after each player move (CpuTurn).
    void ExecuteSpecialTilesStep() { cpuTurn.ExecuteSpecialTilesStep(); }
    bool PerformCPUMovement() { return cpuTurn.PerformCPUMovement(); }
    void PerformLadyBugMove() { cpuTurn.PerformLadyBugMove(); }
    bool GenerateNewLadyBug() { return cpuTurn.GenerateNewLadyBug(); }
    bool GenerateNewLadyBugOnPos(int x, int y, int direction) {
        return cpuTurn.GenerateNewLadyBugOnPos(x, y, direction);
    }
    // The board save (BoardSave).
    std::string SerializeGameState() const { return boardSave.SerializeGameState(); }
    bool LoadGameState() { return boardSave.LoadGameState(); }

    GameObject* AddBackTile(int x, int y, int level, bool golden);
    void DestroyBackTile(float idx_x, float idx_y, float delay, bool fullyDestroy);
    void RemoveBackTile(GameObject* backTile);

    void SetupBorder();
    bool IsTrappedHole(int x, int y, std::vector<Vector2>& visited) const;
    void SetupSpawnPointAndTeleport();
    // The stage whose level file a stage plays (itself up to the last file; above it a stage
    // from 100 to 999, drawn once per room in progress).
    int StageFileForRoom();
    // Picture set of the border for a stage: 0..4, never negative.
    static int FloorSetForStage(int stage);

    // State handlers.
    void fsmInitOnEnter();
    void fsmSetupGameBoardOnEnter();
    void fsmCheckGameContinueOnEnter();
    void fsmLoadGameStateOnEnter() { boardSave.Enter(); }
    void fsmFillTilesOnEnter();
    void fsmReadyToStartGameOnEnter();
    void fsmGameInProgressOnEnter();
    void fsmGameInProgressOnExit();
    void fsmWaitForTouchOnEnter() { swapInput.Enter(); }
    void fsmWaitForTouchOnExecute() { swapInput.Execute(); }
    void fsmWaitForTouchOnExit() { swapInput.Exit(); }
    void fsmNoMoveOnEnter();
    void fsmNoMoveOnExit();
    void fsmDestroyTilesOnEnter() { destroyPass.Enter(); }
    void fsmWaitForDropOnExecute();
    void fsmDropTilesOnEnter() { refill.PerformDropTiles(); }
    void fsmDropTilesOnExecute() { refill.Execute(); }
    void fsmBoardRegenerateOnEnter();
    void fsmBonusModeOnEnter() { goals.BonusModeEnter(); }
    void fsmGameEndOnEnter() { goals.GameEndEnter(); }
    void fsmGameWinOnEnter() { goals.GameWinEnter(); }
    void fsmCPUMovementOnEnter() { cpuTurn.Enter(); }
    void fsmCPUMovementOnExecute() { cpuTurn.Execute(); }
    void fsmGameContinueOnEnter();
    void RestartGame();

    void SetupFSM();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    void SaveBoardAndPlayer();
    bool FixedLayoutColour(int x, int y) const;
    void ReplaceWithRandomNormal(Tile* tile, int x, int y);
    int RequiredMoves(int attempt) const;
    void LayAddonsAndBackTiles(int& coinTotal);

    // Seconds since the last health check of the tiles.
    float GameBoardTilesHealthCheckTimer = 0.0f;
    // The layout cells whose gem colour the layout fixes (the fill keeps it).
    std::vector<Vector2> layoutNormalTileSubTypeList;

    static inline thread_local GameLayer* instance = nullptr;
};

} // namespace km
