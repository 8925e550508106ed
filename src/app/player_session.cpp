#include "app/player_session.h"

#include "board/breaking_wall.h"
#include "board/game_layer.h"
#include "board/game_scene.h"
#include "engine/audio/mixer.h"
#include "engine/core/paths.h"
#include "engine/core/scene_manager.h"
#include "engine/storage/data_folder_lock.h"
#include "online/aws_manager.h"
#include "progress/achievement_manager.h"
#include "progress/maze_route.h"
#include "progress/player_room_binding.h"
#include "rules/game_constants.h"
#include "shell/game_gui.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_scenes.h"
#include "shell/tq_music.h"
#include "shell/view_director.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace km {

namespace {

using Cell = std::pair<int, int>;

bool& ProfileRoomFlag() {
    static bool profileRoom = false;
    return profileRoom;
}

// Every cell's way back to the entrance through the corridors (the maze is a tree).
struct MazeWays {
    Cell entrance{-1, -1};
    Cell exit{-1, -1};
    std::map<Cell, Cell> cameFrom;
    std::vector<Cell> mainPath; // entrance first, exit last; empty when they are not joined
};

MazeWays Ways(const MazeManager& maze) {
    MazeWays ways;
    if (maze.mazePaths.empty()) {
        return ways;
    }
    std::map<Cell, std::vector<Cell>> next;
    for (const MazeCorridor& c : maze.mazePaths) {
        next[{c.x1, c.y1}].push_back({c.x2, c.y2});
        next[{c.x2, c.y2}].push_back({c.x1, c.y1});
    }
    ways.exit = {maze.mazePaths.back().x2, maze.mazePaths.back().y2};
    for (const auto& [cell, around] : next) {
        if (maze.mazeLevelNum[cell.first][cell.second] == MazeManager::kEntranceLevelNum) {
            ways.entrance = cell;
        }
    }
    ways.cameFrom[ways.entrance] = ways.entrance;
    std::vector<Cell> open{ways.entrance};
    while (!open.empty()) {
        const Cell cell = open.back();
        open.pop_back();
        for (const Cell& n : next[cell]) {
            if (ways.cameFrom.emplace(n, cell).second) {
                open.push_back(n);
            }
        }
    }
    if (ways.cameFrom.count(ways.exit) == 0) {
        return ways;
    }
    for (Cell at = ways.exit; at != ways.entrance; at = ways.cameFrom[at]) {
        ways.mainPath.push_back(at);
    }
    ways.mainPath.push_back(ways.entrance);
    std::reverse(ways.mainPath.begin(), ways.mainPath.end());
    return ways;
}

MazeManager& StageMaze(int stage) {
    MazeManager& maze = MazeManager::Instance();
    maze.LoadLevel(stage);
    return maze;
}

using RoomScores = PlayerSession::RoomScores;

} // namespace

Player& PlayerSession::Open() {
    InstallHooks();
    Player& player = *Player::Instance();
    const PlayerHooks& hooks = Player::Hooks();
    hooks.musicVolumeChanged(player.musicVolume());
    hooks.sfxVolumeChanged(player.sfxVolume());
    player.WriteOrRestoreSaveFile();
    AWSManager::AttachToProfile(); // the upload after every booked room, the cached boards
    return player;
}

void PlayerSession::InstallHooks() {
    // A second game on the same folder would overwrite this one's progress with its own.
    DataFolderLock::HoldForRun(Paths::DataFolder());
    PlayerHooks& hooks = Player::Hooks();
    // The board saves itself and the profile on pause, focus loss and quit.
    hooks.boardInPlay = [] { return GameLayer::Instance() != nullptr; };
    // The audio player exists only where sound is wanted (the window), not in headless runs.
    hooks.musicVolumeChanged = [](float volume) {
        if (TQMusic* music = TQMusic::ExistingInstance()) {
            music->MusicVolume(volume);
        }
    };
    hooks.sfxVolumeChanged = [](float volume) {
        if (TQMusic* music = TQMusic::ExistingInstance()) {
            music->SfxVolume(volume);
        }
    };
    hooks.pauseAudio = [](bool paused) { Mixer::Shared().SetMasterVolume(paused ? 0.0f : 1.0f); };
}

int PlayerSession::NextRoomOnMainPath(const MazeManager& maze, int roomNumber) {
    const MazeWays ways = Ways(maze);
    if (ways.mainPath.size() < 2) {
        return maze.mazeExitLevelNum;
    }
    auto numberOf = [&](Cell cell) {
        return cell == ways.exit ? maze.mazeExitLevelNum : maze.mazeLevelNum[cell.first][cell.second];
    };
    const Vector2 position = maze.GetMazeRoomPosition(roomNumber);
    Cell at{static_cast<int>(position.x), static_cast<int>(position.y)};
    if (position.x < 0 || ways.cameFrom.count(at) == 0) {
        return numberOf(ways.mainPath[1]);
    }
    // Out of a dead end: back along the branch to the main path.
    auto onPath = [&](Cell cell) {
        return std::find(ways.mainPath.begin(), ways.mainPath.end(), cell) != ways.mainPath.end();
    };
    while (!onPath(at)) {
        at = ways.cameFrom.at(at);
    }
    const auto it = std::find(ways.mainPath.begin(), ways.mainPath.end(), at);
    return it + 1 == ways.mainPath.end() ? maze.mazeExitLevelNum : numberOf(*(it + 1));
}

int PlayerSession::NextRoomAfterWin(const MazeManager& maze, const RoomScores& scores, int wonRoom) {
    const MazeView view{maze, scores, wonRoom};
    if (const int next = view.OnlyUnseenNeighbour(wonRoom); next > 0) {
        return next;
    }
    // A fork, a dead end's tip or the exit: the first room of the main path not yet played, so
    // none is skipped; the exit once all are played.
    const MazeWays ways = Ways(maze);
    for (const Cell& cell : ways.mainPath) {
        const int number = view.NumberAt(cell);
        if (cell != ways.exit && !view.Visible(number)) {
            return number;
        }
    }
    return maze.mazeExitLevelNum;
}

int PlayerSession::StartingRoom(const MazeManager& maze, const RoomScores& scores, int gameLevel,
                                bool boardInProgress) {
    const int room = gameLevel + 1;
    const MazeView view{maze, scores};
    const bool inMaze = room >= 1 && room != maze.mazeExitLevelNum && maze.GetMazeRoomPosition(room).x >= 0;
    if (inMaze && view.Shown(room) && (boardInProgress || !view.Visible(room))) {
        return room;
    }
    // A room that was won goes on as after its win; anything else starts at the entrance.
    const bool won = inMaze && view.Visible(room);
    return NextRoomAfterWin(maze, scores, won ? room : MazeManager::kEntranceLevelNum);
}

void PlayerSession::EnterRoom(Player& player, int gameLevel) {
    MazeRoute::EnterRoom(player, gameLevel);
}

void PlayerSession::EnterStartingRoom(Player& player) {
    const MazeManager& maze = StageMaze(player.currentStage);
    player.LoadStageInfoToCache(player.currentStage);
    EnterOrCompleteStage(player, StartingRoom(maze, player.cachedStageScore, player.gameLevel,
                                              !player.levelBoardString.empty()));
}

void PlayerSession::MoveOnAfterWin(Player& player) {
    const MazeManager& maze = StageMaze(player.currentStage);
    player.LoadStageInfoToCache(player.currentStage);
    EnterOrCompleteStage(player, NextRoomAfterWin(maze, player.cachedStageScore, player.gameLevel + 1));
}

void PlayerSession::EnterOrCompleteStage(Player& player, int room) {
    if (room == MazeManager::Instance().mazeExitLevelNum) {
        MazeRoute::CompleteStage(player);
        const MazeManager& maze = StageMaze(player.currentStage);
        // A new stage's table is empty: the room beside the entrance.
        room = NextRoomAfterWin(maze, player.cachedStageScore, MazeManager::kEntranceLevelNum);
    }
    EnterRoom(player, room - 1);
    player.SavePlayer();
}

void PlayerSession::SetPlaysProfileRoom(bool profileRoom) {
    ProfileRoomFlag() = profileRoom;
}

bool PlayerSession::PlaysProfileRoom() {
    return ProfileRoomFlag();
}

GameLayer* PlayerSession::BuildGameScene(Scene& scene, bool visible) {
    if (!PlaysProfileRoom()) {
        if (ViewDirector::ExistingInstance() && visible) {
            ShellScenes::BuildGameScene(scene);
            return GameLayer::Instance();
        }
        return GameScene::Build(scene, visible);
    }
    // Filled afresh for every build: a restarted room or the next one starts from the profile.
    PlayerRoomLink& room = GameScene::NextRoom();
    PlayerRoomBinding::FillLink(*Player::Instance(), room);
    room.requestLevelCompleteDialog = [] {
        Player& player = *Player::Instance();
        // What the room-complete dialog shows, before the profile moves on to the next room.
        CompletedRoomSummary summary;
        summary.stage = player.currentStage;
        summary.roomLabel =
            player.gameLevelRoomNum.empty() ? std::to_string(player.gameLevel + 1) : player.gameLevelRoomNum;
        summary.score = player.cachedStageScore[static_cast<std::size_t>(player.gameLevel)];
        summary.stars = GameLayer::Instance()
                            ? GameLayer::Instance()->player.levelStars
                            : player.cachedStageStar[static_cast<std::size_t>(player.gameLevel)];
        LevelCompleteDialog::completedRoom = summary;
        MoveOnAfterWin(player);
        if (ViewDirector* director = ViewDirector::ExistingInstance()) {
            director->ChangeState(ViewDirector::fsmLevelCompleteDialog);
        } else {
            SceneManager::LoadScene(GameScene::kSceneName);
        }
    };
    GameLayer* layer = GameScene::Build(scene, visible);
    if (visible) {
        GameGUI::Build(*layer);
    }
    layer->player.requestNewGame = [] {
        // A room reset: its board starts anew.
        Player& player = *Player::Instance();
        player.ResetGameLevel();
        player.SavePlayer();
        if (ViewDirector* director = ViewDirector::ExistingInstance()) {
            director->ChangeState(ViewDirector::fsmNewGame);
        } else {
            SceneManager::LoadScene(GameScene::kSceneName);
        }
    };
    return layer;
}

void PlayerSession::RegisterGameScene() {
    // The title wall names the profile's room by its maze label; another stage's room by number.
    BreakingWall::SetRoomLabel([](int stage, int gameLevel) {
        return PlaysProfileRoom() ? Player::Instance()->RoomLabelIfCurrent(stage, gameLevel) : std::string();
    });
    // "Game" is the older name of the director's "GameScene".
    for (const char* name : {GameScene::kSceneName, ViewDirector::kGameScene}) {
        SceneManager::RegisterScene(name, [](Scene& scene) { BuildGameScene(scene, true); });
    }
}

} // namespace km
