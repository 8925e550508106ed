// The board controller of one room: it owns the board world, the room's decoded layout and the
// room state machine (set-up, wait for a swap, destroy, drop, the computer's turn, no-move,
// bonus, end), advanced once per frame. It sets the room up from its layout, fills it with no
// ready-made match and at least three moves, and offers the basic tile operations every other
// rule uses. One instance per game scene, reached through Instance(); its object is the board
// (tiles are its children, in cell units).
#pragma once

#include "board/game_constants.h"
#include "board/game_world.h"
#include "board/hint_tiles.h"
#include "board/player_room_link.h"
#include "board/spawn_point_data.h"
#include "board/teleport_data.h"
#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/vector.h"
#include "engine/tween/animation_curve.h"
#include "foundation/fsm.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace km {

class GameLayout;
class GameObject;
class Tile;

class GameLayer : public Component {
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

    GameLayer();
    ~GameLayer() override;
    static GameLayer* Instance();

    // ---- fields ----
    FSM fsm;
    std::unique_ptr<GameWorld> gameWorld;
    std::unique_ptr<GameLayout> gameLayout;
    PlayerRoomLink player;
    float GameBoardTilesHealthCheckTimer = 0.0f;
    bool gameLoaded = false;
    bool checkedNoMove = false;
    std::optional<HintTiles> aHint;
    std::vector<HintTiles> possibleSwapList;
    int chainCount = 0;
    float chainResetCountDown = 0.0f;
    int comboCount = 0;
    bool bonusMode = false;
    bool acquiredKey = false;
    bool checkingCPUExecuted = false;
    bool checkingLadyBugMove = false;
    bool checkingLadyBugGen = false;
    float gameStartTime = 0.0f;
    bool levelCompletedCalledPlayer = false;
    int levelCompletedScore = 0;
    int levelCompletedCoin = 0;
    int levelCompletedMaxCoin = 0;
    bool anySpiderHit = false;
    bool anyIceBombMelt = false;
    // Touch input is accepted only while this is set (the touch source's switch).
    bool userInteractionEnabled = false;

    std::vector<Vector2> layoutNormalTileSubTypeList;
    int totalTiles = 0;
    bool hasLadyBug = false;
    std::vector<Vector2> trappedHolesList;
    std::vector<TeleportData> teleportList;
    std::vector<SpawnPointData> spawnPointList;
    std::array<std::array<int, GameConstants::kMaxRows>, GameConstants::kMaxCols> possibleSwapMatrix{};
    std::array<std::array<int, GameConstants::kMaxRows>, GameConstants::kMaxCols> possibleCanSwap{};
    // Set when the fill gave up: entering fsmGameContinue passes through its parent's enter,
    // which must not send the room on to the wait for a swap.
    bool roomResetRequested = false;
    // Why the last set-up stopped (a room missing from its level file); empty when fine.
    std::string setupError;

    // Visual templates (resource paths) and content given by the scene. Empty paths build
    // nothing visible: a headless room plays the same without them.
    std::string backTilePrefab, borderPrefab, backgroundPrefab, affectAreaPrefab, hintArrowPrefab,
        scoreHighlightPrefab;
    std::string tileAddonLockPrefab, tileAddonBlockPrefab, tileAddonBlockWebPrefab, tileAddonFrozenPrefab;
    std::optional<AnimationCurve> tileDropCurve;
    // Index 0 neutral, 1..6 the tile colours.
    std::vector<Color> subTypeColors;

    // ---- operations ----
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
    void DetectPossibleSwap();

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
    void fsmLoadGameStateOnEnter();
    void fsmFillTilesOnEnter();
    void fsmReadyToStartGameOnEnter();
    void fsmGameInProgressOnEnter();
    void fsmGameInProgressOnExit();
    void fsmWaitForTouchOnEnter();
    void fsmWaitForTouchOnExecute();
    void fsmWaitForTouchOnExit();
    void fsmNoMoveOnEnter();
    void fsmNoMoveOnExit();
    void fsmDestroyTilesOnEnter();
    void fsmWaitForDropOnExecute();
    void fsmDropTilesOnExecute();
    void fsmCPUMovementOnEnter();
    void fsmCPUMovementOnExecute();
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
    int MatchScoreAt(int x, int y, int& left, int& right, int& down, int& up) const;
    int SquareAt(int x, int y) const;
    bool IsSmallLineOrRandomBomb(const Tile* t) const;
    void LayAddonsAndBackTiles(int& coinTotal);

    static inline GameLayer* instance = nullptr;
};

} // namespace km
