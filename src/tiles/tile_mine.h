// The mine: an immovable tile that a neighbouring match or a blast makes spread. Each hit
// raises it one stage and turns the three nearest idle gems or bombs into mines of the new
// stage; a mine at the last stage leaves the board when hit. Mines add no coins to a room.
#pragma once

#include "engine/core/vector.h"
#include "tiles/tile_plain.h"

#include <vector>

namespace km {

class TileMine : public TilePlain {
public:
    static constexpr int kMaxLevel = 2;
    static constexpr float kLeaveSeconds = 1.0f / 6.0f;
    static constexpr float kBurstLinger = 0.5f;
    static constexpr float kSpreadChainReset = 2.0f / 3.0f;
    static constexpr float kQuietChainReset = 7.0f / 12.0f;
    // How much each stage takes from the green and blue of its tint.
    static constexpr float kStageShade = 0.3f;

    int shootTarget = 3;
    float movementDuration = 0.15f;
    std::vector<Vector2> pendingTargetList;
    Vector2 idx{-1.0f, -1.0f};

    int level() const { return lv; }
    // 0..2; other values are kept to that range.
    void SetLevel(int value);

    void Reset() override;
    void TileDestroy() override;
    // True when the mine spread to `shootTarget` tiles.
    bool GenerateMine();
    void ShootToTarget(Vector2 checkPt);
    void ChangeToMine();
    void ChangeToCoin();
    // Nearest first (straight-line distance from the mine's cell); equal distances keep their order.
    void SortByDistance(std::vector<Vector3>& candidates) const;
    void PSCompleted() {}
    int GetTotalStarShoot() const { return 0; }

private:
    // Replaces the tiles still on `cells` by mines of stage `stage`.
    void MakeMines(const std::vector<Vector2>& cells, int stage);

    int lv = 0;
};

} // namespace km
