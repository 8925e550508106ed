/*
 * Simulates a single room by driving the engine's frames from a plain loop. SetUpRoom resets the
 * engine and builds the tile pool and game layer; Play then switches the bot on and runs frames
 * until the bot reports the end, set-up fails or the game clock reaches its limit. The outcome is
 * copied from the layer into the result before the engine is reset again, so the result does not
 * depend on the layer.
 */
#include "board/auto_play_room.h"

#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "tiles/tile_pool.h"
#include "tiles/tile_prefabs.h"

#include <algorithm>

namespace km {

GameLayer* AutoPlayRoom::SetUpRoom(int stage, int roomIndex, std::uint64_t seed) {
    Application::ResetForTests();
    // Seeded before any object is created, so random draws made while the room is built follow the
    // seed as well.
    Random::InitState(seed);
    // Nothing draws a simulated room: its frames skip filling the draw list.
    Application::SetRenderPhase(false);
    TilePrefabs::RegisterAll();
    GameParams& params = GameParams::Instance();
    params.test_design_layout = false;
    params.test_moving_max_duation = 0.0f;
    Time::SetTimeScale(GameConstants::DEBUG_AUTO_PLAY_TIMESCALE);
    GameObject::Create("TilePool")->AddComponent<TilePool>();
    GameLayer* layer = GameObject::Create("GameLayer")->AddComponent<GameLayer>();
    layer->destroyPass.shakeCamera = false;
    // Stage and room are set before the caller runs the first frame. The room index stays
    // zero-based here, while the result reports it from 1.
    layer->player.currentStage = stage;
    layer->player.gameLevel = roomIndex;
    return layer;
}

AutoPlayRoomResult AutoPlayRoom::Play(int stage, int roomIndex, std::uint64_t seed, int moveLimit,
                                      const std::function<double()>& wallClock,
                                      const std::function<double()>& cpuClock, float timeScale) {
    AutoPlayRoomResult result;
    result.stage = stage;
    result.room = roomIndex + 1;
    GameLayer* layer = SetUpRoom(stage, roomIndex, seed);
    // Replaces the speed that SetUpRoom has just set.
    Time::SetTimeScale(timeScale);
    layer->bot.autoPlay = true;
    layer->bot.autoPlayMoveLimit = moveLimit;
    const double start = wallClock ? wallClock() : 0.0;
    double cpuBefore = cpuClock ? cpuClock() : 0.0;
    bool inPlay = false;
    // The limit is in game time, so a slow machine does not change where a room is cut off. At 10x
    // a frame advances 1/6 s, which makes the limit 86,400 frames.
    while (!layer->bot.autoPlayRoomEnded && Time::time() < kMaxGameSeconds) {
        const double before = wallClock ? wallClock() : 0.0;
        Application::RunFrame(kFrameStep);
        result.frames += 1;
        if (cpuClock) {
            // One reading per frame: each frame's cost is the step from the previous one.
            const double cpuAfter = cpuClock();
            result.cpuSeconds += cpuAfter - cpuBefore;
            // The set-up frames are timed as the room's set-up, not as frames of play.
            inPlay = inPlay || layer->fsm.IsStateActive(GameLayer::fsmGameInProgress);
            if (inPlay) {
                result.busiestFrameCpuSeconds = std::max(result.busiestFrameCpuSeconds, cpuAfter - cpuBefore);
            }
            cpuBefore = cpuAfter;
        }
        if (wallClock) {
            result.busiestFrameSeconds = std::max(result.busiestFrameSeconds, wallClock() - before);
        }
        // An error found while frames run stops the loop with the room not marked as ended.
        if (!layer->setupError.empty()) {
            result.setupError = layer->setupError;
            break;
        }
    }
    result.wallSeconds = wallClock ? wallClock() - start : 0.0;
    result.gameSeconds = Time::time();
    result.ended = layer->bot.autoPlayRoomEnded;
    result.finished = layer->bot.autoPlayRoomFinished;
    result.abandoned = layer->bot.autoPlayRoomAbandoned;
    result.unplayableReason = layer->unplayableReason;
    result.statistics = layer->bot.lastStatisticsLine;
    const PlayerRoomLink& room = layer->bot.endedRoom;
    result.moves = room.levelMovedStep;
    result.score = room.levelScore;
    result.coins = room.levelCoin;
    result.maxCoins = room.levelMaxCoin;
    result.stars = result.finished ? room.levelStars : 0;
    result.shuffles = layer->shuffleCount;
    result.endedRoom = room;
    // The copy outlives the room, so these members are cleared to keep the result from reaching
    // back into it.
    result.endedRoom.saveGameState = nullptr;
    result.endedRoom.savePlayer = nullptr;
    result.endedRoom.requestNewGame = nullptr;
    result.endedRoom.levelCompleted = nullptr;
    result.endedRoom.requestLevelCompleteDialog = nullptr;
    // Leaves out the time before play began: a room ending at 130 s that started at 4 s took 126
    // s.
    result.roomSeconds = result.gameSeconds - static_cast<double>(layer->goals.gameStartTime);
    result.anySpiderHit = layer->anySpiderHit;
    result.anyIceBombMelt = layer->anyIceBombMelt;
    // The layer and the room reference must not be used from here on. Drawing and normal speed,
    // both changed for the simulation, are then restored.
    Application::ResetForTests();
    Application::SetRenderPhase(true);
    Time::SetTimeScale(1.0f);
    return result;
}

} // namespace km
