// Room goals and the end of a room: the key, coins and stars, the bonus phase that sets off
// the remaining bombs, the completion report (and its taking back when the app comes back),
// the room reset, and the statistics of the debug auto-play.
#include "board/board_effects.h"
#include "board/board_sound.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "board/room_bot.h"
#include "board/room_goals.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "levels/game_layout.h"
#include "tiles/tile.h"

#include <cmath>
#include <cstdio>

namespace km {

namespace {

// The room values of the profile that the completion report books and clears.
void CopyRoomValues(const PlayerRoomLink& from, PlayerRoomLink& to) {
    to.levelBoardString = from.levelBoardString;
    to.levelSubstituteStage = from.levelSubstituteStage;
    to.levelMaxCoin = from.levelMaxCoin;
    to.levelBackTilesOrgCount = from.levelBackTilesOrgCount;
    to.levelCoinToSpawn = from.levelCoinToSpawn;
    to.levelMovedStep = from.levelMovedStep;
    to.levelCoin = from.levelCoin;
    to.levelScore = from.levelScore;
    to.levelKeyDropped = from.levelKeyDropped;
    to.levelMissCoin = from.levelMissCoin;
    to.levelDropBlockMovableChance = from.levelDropBlockMovableChance;
    to.levelLastBlockMovableAppearStep = from.levelLastBlockMovableAppearStep;
    to.levelDropIceBombChance = from.levelDropIceBombChance;
    to.levelLastIceBombAppearStep = from.levelLastIceBombAppearStep;
    to.levelDropLadyBugChance = from.levelDropLadyBugChance;
    to.levelLastLadyBugAppearStep = from.levelLastLadyBugAppearStep;
    to.levelGenerateSnakeChance = from.levelGenerateSnakeChance;
    to.levelLastSnakeAppearStep = from.levelLastSnakeAppearStep;
    to.levelStars = from.levelStars;
}

int Percent(double part, double whole) {
    return whole > 0.0 ? static_cast<int>(std::lround(100.0 * part / whole)) : 100;
}

} // namespace

void GameLayer::fsmGameInProgressOnEnter() {
    chainCount = 0;
    chainResetCountDown = 0.0f;
    destroyPass.NewMove();
    goals.Start();
    if (roomResetRequested) {
        return;
    }
    BoardSound::PlayRoomMusic(player.gameLevel);
    if (player.roomStarted) {
        player.roomStarted();
    }
    if (!gameLoaded && gameLayout) {
        // The layout's header switches the droppable kinds on for a room started anew.
        player.levelDropBlockMovableChance =
            gameLayout->header.dropBlockMovable ? GameConstants::kDropBlockMovableChance : 0.0f;
        player.levelDropIceBombChance =
            gameLayout->header.dropIceBomb ? GameConstants::kDropIceBombChance : 0.0f;
        player.levelDropLadyBugChance =
            gameLayout->header.dropLadyBug ? GameConstants::kDropLadyBugChance : 0.0f;
    }
    RefreshCoinCounter(false);
    if (AutoPlaying() && GameConstants::DEBUG_AUTO_PLAY_RANDOM_MOVE > 0.0f &&
        !IsInvoking("AutoPlayRandomMove")) {
        InvokeRepeating("AutoPlayRandomMove", GameConstants::DEBUG_AUTO_PLAY_RANDOM_MOVE,
                        GameConstants::DEBUG_AUTO_PLAY_RANDOM_MOVE, [this] { AutoPlayRandomMove(); });
    }
    userInteractionEnabled = true;
    fsm.ChangeState(gameLoaded ? fsmDestroyTiles : fsmWaitForTouch);
}

void RoomGoals::Start() {
    acquiredKey = false;
    gameStartTime = static_cast<float>(Time::time());
}

const PlayerRoomLink& RoomGoals::RoomValues() const {
    // After an early report the link's room values are cleared; the room's own were kept.
    const bool reported = levelCompletedCalledPlayer && levelCompletedSnapshot;
    return reported ? *levelCompletedSnapshot : room_.player;
}

void RoomGoals::AcquiredKey() {
    acquiredKey = true;
    BoardSound::StopRoomMusic(BoardSound::kKeyFadeSeconds);
    BoardSound::Play(BOARD_SOUND::KEY_ACQUIRED);
}

void GameLayer::CoinMissed() {
    player.levelMissCoin = true;
    RefreshCoinCounter(false);
    if (display) {
        display->CoinMissed();
    }
}

void GameLayer::RefreshCoinCounter(bool WithEffect) {
    if (display) {
        display->RefreshCoinCounter(WithEffect);
    }
}

std::optional<Vector3> GameLayer::GetCoinGUIPos() const {
    return display ? display->CoinCounterPosition() : std::nullopt;
}

void GameLayer::DisplayMessage(MSG_TYPE type, const std::string& textKey) {
    if (display) {
        display->DisplayMessage(type, textKey);
    }
}

int GameLayer::StarsForCoins(int levelCoin, int levelMaxCoin) {
    if (levelMaxCoin <= 0) {
        return 3;
    }
    const float share =
        static_cast<float>(std::min(levelCoin, levelMaxCoin)) / static_cast<float>(levelMaxCoin);
    if (share >= GameConstants::kAwardStar3) {
        return 3;
    }
    if (share >= GameConstants::kAwardStar2) {
        return 2;
    }
    if (share >= GameConstants::kAwardStar1) {
        return 1;
    }
    return 0;
}

// ---- bonus phase and the end ------------------------------------------------------------

void RoomGoals::BonusModeEnter() {
    bonusMode = true;
    room_.userInteractionEnabled = false;
    BoardEffects::Spawn("Prefabs/Particles/PatKeyBigReveal", room_.transform()->position());
    BoardSound::Play(BOARD_SOUND::BONUS_MODE);
    room_.Invoke("PerformBonusModeDestroy", GameLayer::kBonusStartSeconds,
                 [this] { PerformBonusModeDestroy(); });
}

void RoomGoals::PerformBonusModeDestroy() {
    if (!room_.fsm.IsStateActive(GameLayer::fsmGameInProgress) ||
        !room_.WorldReady("PerformBonusModeDestroy")) {
        return;
    }
    const GameParams& params = GameParams::Instance();
    const int a = Random::Range(0, params.cols);
    const int b = Random::Range(0, params.rows);
    int started = 0;
    for (int i = 0; i < params.cols; ++i) {
        for (int j = 0; j < params.rows; ++j) {
            Tile* t = room_.gameWorld->TileAt((a + i) % params.cols, (b + j) % params.rows);
            if (!t || t->moving || !t->IsBombTiles()) {
                continue;
            }
            const float delay =
                GameLayer::kBonusFirstBombDelay + GameLayer::kBonusBombInterval * static_cast<float>(started);
            t->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, delay);
            // A shield beside the bomb cancels the hit: only bombs that are going off count.
            if (t->moving) {
                started += 1;
            }
        }
    }
    room_.fsm.ChangeState(started > 0 ? GameLayer::fsmWaitForDrop : GameLayer::fsmGameWin);
}

void RoomGoals::GameEndEnter() {
    // The room's time is taken here, at its end: an early report on focus loss books the room
    // but tells the achievements nothing.
    if (room_.player.roomEnded) {
        RoomEndFacts facts;
        facts.seconds = static_cast<float>(Time::time()) - gameStartTime;
        facts.anySpiderHit = room_.anySpiderHit;
        facts.anyIceBombMelt = room_.anyIceBombMelt;
        room_.player.roomEnded(RoomValues(), facts);
    }
}

void RoomGoals::ReportLevelCompleted() {
    room_.player.levelStars = GameLayer::StarsForCoins(room_.player.levelCoin, room_.player.levelMaxCoin);
    if (room_.player.levelCompleted) {
        room_.player.levelCompleted(room_.player);
    }
}

void RoomGoals::GameWinEnter() {
    if (!levelCompletedCalledPlayer) {
        ReportLevelCompleted();
        levelCompletedCalledPlayer = true;
    }
    BoardSound::Play(BOARD_SOUND::ROOM_WON, 0, BoardSound::kRoomWonInterval);
    if (room_.AutoPlaying()) {
        room_.AutoPlayEndRoom(true);
        return;
    }
    room_.Invoke("LevelCompleteDialog", GameLayer::kLevelCompleteDialogDelay, [this] {
        if (room_.player.requestLevelCompleteDialog) {
            room_.player.requestLevelCompleteDialog();
        }
    });
}

// ---- leaving the app --------------------------------------------------------------------

void RoomGoals::SaveGameState() {
    if (room_.fsm.IsStateActive(GameLayer::fsmGameInProgress) && acquiredKey) {
        // A room won by its key stays booked even if the app is ended in the bonus phase.
        if (!levelCompletedCalledPlayer) {
            levelCompletedScore = room_.player.levelScore;
            levelCompletedCoin = room_.player.levelCoin;
            levelCompletedMaxCoin = room_.player.levelMaxCoin;
            levelCompletedSnapshot = room_.player;
            ReportLevelCompleted();
            levelCompletedCalledPlayer = true;
        }
        return;
    }
    // Unchanged since the last save: the stored board stays as it is.
    if (room_.player.dirtyFlag) {
        if (room_.fsm.IsStateActive(GameLayer::fsmGameInProgress)) {
            room_.player.levelBoardString = room_.SerializeGameState();
            TQDebug::Log("<color=green>Gameboard Serialized</color>");
        } else {
            // Still being set up, or over: the room is filled anew next time.
            room_.player.levelBoardString.clear();
        }
    }
    if (room_.player.saveGameState) {
        room_.player.saveGameState();
    }
}

void GameLayer::SaveBoardAndPlayer() {
    SaveGameState();
    if (player.savePlayer) {
        player.savePlayer(player);
    }
}

void RoomGoals::TakeBackEarlyCompletion() {
    if (!levelCompletedCalledPlayer || !room_.fsm.IsStateActive(GameLayer::fsmGameInProgress) ||
        !acquiredKey) {
        return;
    }
    // Taken back once; every room value that the report cleared is put back, so the room is
    // booked once more, whole, at its end.
    levelCompletedCalledPlayer = false;
    if (levelCompletedSnapshot) {
        CopyRoomValues(*levelCompletedSnapshot, room_.player);
        levelCompletedSnapshot.reset();
    } else {
        room_.player.levelCoin = levelCompletedCoin;
        room_.player.levelMaxCoin = levelCompletedMaxCoin;
        room_.player.levelScore = levelCompletedScore;
    }
    room_.player.dirtyFlag = true;
    room_.player.levelKeyDropped = true;
}

// ---- no move, reset ---------------------------------------------------------------------

void GameLayer::fsmGameContinueOnEnter() {
    userInteractionEnabled = false;
    DisplayMessage(MSG_TYPE::SWIPE_IN, RoomDisplay::kTxtResettingRoom);
    if (AutoPlaying()) {
        AutoPlayEndRoom(false);
        return;
    }
    Invoke("RestartGame", kRestartGameDelay, [this] { RestartGame(); });
}

// ---- the bot's statistics -----------------------------------------------------------------

std::string RoomBot::StatisticsLine(bool finished) const {
    const GameParams& params = GameParams::Instance();
    int layoutCells = 0;
    int freeCells = 0;
    if (room_.gameWorld) {
        for (int x = 0; x < params.cols; ++x) {
            for (int y = 0; y < params.rows; ++y) {
                if (room_.CheckLayoutHasSth(x, y)) {
                    layoutCells += 1;
                    freeCells += room_.gameWorld->TileAt(x, y) ? 0 : 1;
                }
            }
        }
    }
    const int backLeft =
        room_.gameWorld ? room_.gameWorld->CountObjectWithTag(static_cast<int>(WORLD_OBJECT::BACKTILE)) : 0;
    const int backOrg = room_.player.levelBackTilesOrgCount;
    const int coins = room_.goals.RoomValues().levelCoin;
    char moving[32];
    std::snprintf(moving, sizeof moving, "%.2f", static_cast<double>(params.test_moving_max_duation));
    return "STAGE," + std::to_string(room_.player.currentStage) + ",LEVEL," +
           std::to_string(room_.player.gameLevel + 1) + ",SHUFFLE," + std::to_string(room_.shuffleCount) +
           ",COIN_PERCENTAGE," +
           std::to_string(
               Percent(std::min(coins, std::max(room_.player.levelMaxCoin, 0)), room_.player.levelMaxCoin)) +
           ",MOVING_MAX_DURATION," + moving + ",LEVEL_FINISHED," + (finished ? "1" : "0") +
           ",LEVEL_MAX_COINS," + std::to_string(room_.player.levelMaxCoin) + ",REMOVED_BACKTILE%," +
           std::to_string(Percent(backOrg - backLeft, backOrg)) + ",FREESLOT%," +
           std::to_string(layoutCells > 0 ? Percent(freeCells, layoutCells) : 0);
}

void RoomBot::AutoPlayEndRoom(bool finished) {
    if (autoPlayRoomEnded) {
        return;
    }
    autoPlayRoomEnded = true;
    autoPlayRoomFinished = finished;
    lastStatisticsLine = StatisticsLine(finished);
    endedRoom = room_.player;
    TQDebug::LogToFile(lastStatisticsLine);
    room_.CancelInvoke("AutoPlayRandomMove");
    // On to the next room, or room 0 of the next stage after the stage's last one; the room's
    // values are cleared before the next scene plays it.
    const int rooms = GameConstants::GetTotalRooms(room_.player.currentStage);
    if (room_.player.gameLevel + 1 >= rooms) {
        room_.player.currentStage += 1;
        room_.player.gameLevel = 0;
    } else {
        room_.player.gameLevel += 1;
    }
    PlayerRoomLink cleared;
    CopyRoomValues(cleared, room_.player);
    if (room_.player.requestNewGame) {
        room_.player.requestNewGame();
    }
}

} // namespace km
