// The room's conveyor paths in play: built once from the layout's path cells, drawn as river
// pieces, and shifted one cell along in every computer turn, the tile at the end of an open
// path wrapping back to its start (a closed loop simply goes round). One per board, reached
// through Instance() while it lives; it works on the board world of the GameLayer it is
// given (the board's own by default).
#pragma once

#include "board/game_constants.h"
#include "engine/core/component.h"
#include "engine/core/vector.h"
#include "rules/game_path_builder.h"

#include <array>
#include <string>
#include <vector>

namespace km {

class GameLayer;
class Tile;

class GamePathManager : public Component {
public:
    static constexpr float pathMovingDuration = 0.5f;
    // The wrap-back: half a cell out, a jump, half a cell in.
    static constexpr float kLoopbackHalfSeconds = 0.25f;
    static constexpr float kLoopbackJumpSeconds = 0.01f;
    // A last cell this close to the first closes the path into a loop.
    static constexpr float kLoopDistance = 1.1f;
    static constexpr const char* kRiverPrefab = "Prefabs/Board/River";
    static constexpr const char* kRiverMoveState = "RiverMove";

    static GamePathManager* Instance() { return instance; }
    // The board's manager, made under it when it has none, with the room's paths built from
    // its layout (and its river drawn when the river template is registered).
    static GamePathManager* SetupForRoom(GameLayer& layer);
    // The river piece's template (water flowing down the cell, with its "RiverMove" state).
    static void RegisterTemplates();

    std::string riverPrefab = kRiverPrefab;
    std::vector<GamePath> pathList;
    std::array<std::array<int, GameConstants::kMaxRows>, GameConstants::kMaxCols> rawdata{};
    std::vector<GameObject*> riverObjList;
    // The board whose tiles ride the paths; the board's own GameLayer when null.
    GameLayer* layer = nullptr;

    void AddRawData(int x, int y, int layoutType);
    // Builds pathList from rawdata and draws the river. A path is cut where it would run into
    // a gap of the layout or onto a cell an earlier path already has (a tile there would be
    // carried twice, or lost); a piece shorter than two cells does not move.
    void BuildPaths();
    // One shift of every path that may move; true when every path moved (then the river
    // pieces play their animation).
    bool Execute();
    bool PathEntryCanMove(const GamePath& path) const;
    void PerformTileLoopbackEffect(Tile* tile, Vector3 fromPt, Vector3 toPt, TILED_LAYOUT lastEntryDir,
                                   TILED_LAYOUT firstEntryDir);
    void TileMoveDone(Tile* tile);

    static Vector3 DirectionVector(TILED_LAYOUT direction);
    // River piece turn for the step from a cell to the next.
    static float RiverDegrees(TILED_LAYOUT direction);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    GameLayer* Board() const;
    void DrawRiver();
    static inline thread_local GamePathManager* instance = nullptr;
};

} // namespace km
