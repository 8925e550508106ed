// One snake: a chain of lattice points (cell corners, (i, j) is the lower-left corner of cell
// (i, j)) that crawls one edge per computer turn, steering while its head is on the board and
// fading out a segment per turn once the head has left it. Its segment and corner pieces are
// children of the snake; without their template they are bare objects whose active flag is
// the segment's visibility, so the rules run the same headless.
#pragma once

#include "engine/core/component.h"
#include "engine/core/vector.h"
#include "engine/render/sprite_atlas.h"

#include <array>
#include <string>
#include <vector>

namespace km {

class GameSnakeManager;

class GameSnake : public Component {
public:
    static constexpr int kMinSegments = 7;
    static constexpr int kMaxSegments = 13;
    static constexpr int kEntryTries = 100;
    // Headings, as the board's direction table: 0 right, 1 left, 2 up, 3 down.
    static constexpr int kDirX[4] = {1, -1, 0, 0};
    static constexpr int kDirY[4] = {0, 0, 1, -1};
    static constexpr int kSegmentOrder = 10020;
    static constexpr int kCornerOrder = 10022;
    static constexpr int kOrderPerSnake = 20;
    static constexpr const char* kSegmentPrefab = "Prefabs/Board/SnakeComponent";

    SpriteId snakeHead = kNoSprite;
    SpriteId snakeBody = kNoSprite;
    SpriteId snakeTail = kNoSprite;
    SpriteId snakeCorner = kNoSprite;
    std::string snakeComponentPrefab = kSegmentPrefab;
    int dir = 0;
    // Head first; integer lattice points.
    std::vector<Vector2> spaces;
    std::vector<GameObject*> segments;
    std::vector<GameObject*> corners;
    int movedStep = 0;
    std::array<int, 3> availableDirection{};
    int myPos = 0;
    int deadCounter = 0;
    GameSnakeManager* manager = nullptr;

    // Draws a length and an entry on the board's edge and lays the body out behind it. False
    // (and no body) when no entry qualifies: the snake is not made rather than crawl in along
    // a line that is not there.
    bool Generate();
    void ExecuteMovement();
    void Refresh();
    bool VisiableSegment(Vector2 pt1, Vector2 pt2) const;
    bool HitBorder(int x1, int y1, int x2, int y2) const;
    bool IsDead() const;
    // Whether segment i (between spaces[i] and spaces[i + 1]) is shown.
    bool SegmentVisible(std::size_t i) const;
    // The heading could not be kept or changed: the snake stays where it is and fades out.
    bool stuck() const { return fadingInPlace; }

private:
    GameObject* MakePiece(const char* name);
    bool fadingInPlace = false;
};

} // namespace km
