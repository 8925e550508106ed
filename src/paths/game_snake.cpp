/*
 * Moves a snake along the lines between cells and keeps its pieces in step with it. Generate lays
 * out one more point than there are segments, and segment i always spans spaces[i] and spaces[i +
 * 1]. On each turn ExecuteMovement picks a heading that HitBorder allows, puts a new head point in
 * front and drops the last point, after which Refresh places, turns and shows the pieces. Once
 * deadCounter is above zero the snake no longer steers, and its segments disappear from the head
 * backwards until IsDead holds. The manager must be set before Generate, since the board is
 * reached through it.
 */
#include "paths/game_snake.h"

#include "board/game_constants.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "board/game_world.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefabs.h"
#include "engine/core/random.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"
#include "paths/game_snake_manager.h"
#include "tiles/tile_block_cake.h"

#include <algorithm>
#include <cmath>

namespace km {

namespace {

constexpr float kCrawlSeconds = 0.25f;

// Rounds to the nearest integer instead of cutting off, so a point stored as 2.9999 still reads as
// 3 and negative points off the board keep their value.
int I(float v) {
    return static_cast<int>(std::lround(v));
}

bool IsHorizontal(int heading) {
    return heading == 0 || heading == 1;
}

// Shows or hides a piece: the active flag is the rule's visibility of the segment.
void ShowPiece(GameObject* piece, bool show) {
    if (piece->activeSelf() != show) {
        piece->SetActive(show);
    }
}

} // namespace

// The name is set in both cases, so a piece from the template is called the same as a bare one.
GameObject* GameSnake::MakePiece(const char* name) {
    GameObject* piece = nullptr;
    if (!snakeComponentPrefab.empty() && Prefabs::Exists(snakeComponentPrefab)) {
        piece = Prefabs::Instantiate(snakeComponentPrefab, gameObject());
    } else {
        piece = GameObject::Create(name, gameObject());
    }
    piece->name = name;
    return piece;
}

bool GameSnake::Generate() {
    const GameLayer* board = manager ? manager->Board() : nullptr;
    if (!board) {
        return false;
    }
    const GameParams& params = GameParams::Instance();
    const int cols = params.cols;
    const int rows = params.rows;
    // The upper bound is exclusive, hence the + 1: 7 to 13 segments, with 8 to 14 points.
    const int n = Random::Range(kMinSegments, kMaxSegments + 1);
    bool accepted = false;
    Vector2 entry;
    for (int attempt = 0; attempt < kEntryTries && !accepted; ++attempt) {
        const int heading = Random::Range(0, 4);
        int x = 0;
        int y = 0;
        bool cells = false;
        switch (heading) {
        // Heading right, the snake comes in from the left frame along the line y = b. Its first
        // edge runs between cells (0, b - 1) and (0, b), and both must exist. Starting b at 1
        // keeps the lower one on the grid. The other three cases do the same from their own sides.
        case 0: {
            const int b = Random::Range(1, GameConstants::kMaxRows);
            x = 0;
            y = b;
            cells = board->CheckLayoutHasSth(0, b) && board->CheckLayoutHasSth(0, b - 1);
            break;
        }
        case 1: {
            const int b = Random::Range(1, GameConstants::kMaxRows);
            x = cols;
            y = b;
            cells = board->CheckLayoutHasSth(cols - 1, b) && board->CheckLayoutHasSth(cols - 1, b - 1);
            break;
        }
        case 2: {
            const int a = Random::Range(1, GameConstants::kMaxCols);
            x = a;
            y = 0;
            cells = board->CheckLayoutHasSth(a, 0) && board->CheckLayoutHasSth(a - 1, 0);
            break;
        }
        default: {
            const int a = Random::Range(1, GameConstants::kMaxCols);
            x = a;
            y = rows;
            cells = board->CheckLayoutHasSth(a, rows - 1) && board->CheckLayoutHasSth(a - 1, rows - 1);
            break;
        }
        }
        dir = heading;
        entry = Vector2{static_cast<float>(x), static_cast<float>(y)};
        // The edge tested is the one the first move will take, because ExecuteMovement does not
        // steer while movedStep is 0. The manager is known to be set here, since the board came
        // from it.
        accepted = cells && !manager->HitOtherSnake(x, y, x + kDirX[heading], y + kDirY[heading]);
    }
    if (!accepted) {
        // The last draw may be a line with no board beside it; such a snake would crawl where
        // nothing is, so none comes this turn.
        TQDebug::Log("Game Snake, no entry on the board's edge, no snake this turn");
        return false;
    }
    spaces.clear();
    // The body trails straight behind the head, outside the frame. For an entry at (0, 3) heading
    // right the points are (0, 3), (-1, 3), (-2, 3) and so on, so the snake starts hidden and
    // appears as it crawls in.
    for (int i = 0; i <= n; ++i) {
        spaces.push_back(Vector2{entry.x - static_cast<float>(i * kDirX[dir]),
                                 entry.y - static_cast<float>(i * kDirY[dir])});
    }
    for (int i = 1; i <= n; ++i) {
        segments.push_back(MakePiece("SnakeSegment"));
    }
    Refresh();
    return true;
}

// True when the edge between two neighbouring points must not be taken; without a board every edge
// is refused.
bool GameSnake::HitBorder(int x1, int y1, int x2, int y2) const {
    const GameLayer* board = manager ? manager->Board() : nullptr;
    if (!board) {
        return true;
    }
    const GameParams& params = GameParams::Instance();
    const int cols = params.cols;
    const int rows = params.rows;
    // Refuses edges that run along the frame. An edge that crosses the frame has only one end on
    // it and passes this test, which is how a snake can leave.
    if ((x1 == 0 && x2 == 0) || (x1 == cols && x2 == cols) || (y1 == 0 && y2 == 0) ||
        (y1 == rows && y2 == rows)) {
        return true;
    }
    // The smaller coordinates name the cell above a horizontal edge or to the right of a vertical
    // one. Edge (2, 3) to (3, 3) lies between cells (2, 2) and (2, 3). If only one of the two
    // exists, the edge follows the outline of a gap and is refused; two present or two absent
    // cells let it pass.
    const int cx = std::min(x1, x2);
    const int cy = std::min(y1, y2);
    if (y1 == y2) {
        if (board->CheckLayoutHasSth(cx, cy - 1) != board->CheckLayoutHasSth(cx, cy)) {
            return true;
        }
    } else if (board->CheckLayoutHasSth(cx - 1, cy) != board->CheckLayoutHasSth(cx, cy)) {
        return true;
    }
    // The manager's list includes this snake once it has been made, so its own body blocks it too.
    // Only a shared edge counts; meeting at a point does not.
    if (manager->HitOtherSnake(x1, y1, x2, y2)) {
        return true;
    }
    if (params.IsValidRange(cx, cy) && board->gameWorld) {
        // The edge is the bottom or left side of this cell. Of a cake's four quarters, only the
        // bottom-left has both of those sides on the cake's outline, so the other three refuse the
        // edge.
        if (const auto* cake = dynamic_cast<const TileBlockCake*>(board->gameWorld->TileAt(cx, cy))) {
            return cake->position != CAKE_POSITION::BOTTOM_LEFT;
        }
    }
    return false;
}

void GameSnake::ExecuteMovement() {
    if (fadingInPlace) {
        ++deadCounter;
        Refresh();
        return;
    }
    const Vector2 head = spaces.front();
    const int hx = I(head.x);
    const int hy = I(head.y);
    // The first step goes straight in, as Generate checked it, and a snake whose head has left
    // keeps its heading.
    if (movedStep > 0 && deadCounter <= 0) {
        const float r = Random::value();
        const bool vertical = !IsHorizontal(dir);
        // The two headings across the present one: right and left for a vertical snake, up and
        // down for a horizontal one. Turning back is never a candidate.
        const int first = vertical ? 0 : 2;
        const int second = vertical ? 1 : 3;
        // The order of the list is the order of preference. Going straight comes first here;
        // otherwise a second draw picks which side is tried first, and straight on is the last
        // resort.
        if (r <= manager->goStraight) {
            availableDirection = {dir, first, second};
        } else if (Random::value() < 0.5f) {
            availableDirection = {first, second, dir};
        } else {
            availableDirection = {second, first, dir};
        }
        bool found = false;
        for (int candidate : availableDirection) {
            if (!HitBorder(hx, hy, hx + kDirX[candidate], hy + kDirY[candidate])) {
                dir = candidate;
                found = true;
                break;
            }
        }
        if (!found) {
            TQDebug::Log("Game Snake, cannot find a way to walk, keep moving");
            // Walled in (by its own body, the board's frame or a gap): crawling on would take it
            // over itself or along a line beside no cell, so it stays and fades out here.
            fadingInPlace = true;
            // The counter becomes 1 before Refresh, so the head segment already disappears on the
            // turn the snake gets stuck.
            deadCounter = std::max(deadCounter, 0) + 1;
            Refresh();
            return;
        }
    }
    movedStep += 1;
    // One point in front and one off the back keep the length. Each segment thereby takes the edge
    // its predecessor had, so the body follows the head's track.
    spaces.insert(spaces.begin(),
                  Vector2{static_cast<float>(hx + kDirX[dir]), static_cast<float>(hy + kDirY[dir])});
    spaces.pop_back();
    Refresh();
    // Counted after Refresh, so the turn on which the head leaves sets 1 and the next Refresh
    // works with that value. The counter thus rises by one for each segment that follows the head
    // out.
    if (deadCounter != 0) {
        deadCounter += 1;
    } else if (!VisiableSegment(spaces[0], spaces[1])) {
        deadCounter = 1;
    }
}

// The limits include cols and rows because there is one more line of points than of cells. Only
// the cell above or to the right of the edge is looked at, and a cell listed in trappedHolesList
// counts as present.
bool GameSnake::VisiableSegment(Vector2 pt1, Vector2 pt2) const {
    const GameLayer* board = manager ? manager->Board() : nullptr;
    if (!board) {
        return false;
    }
    const GameParams& params = GameParams::Instance();
    for (const Vector2& p : {pt1, pt2}) {
        if (I(p.x) < 0 || I(p.x) > params.cols || I(p.y) < 0 || I(p.y) > params.rows) {
            return false;
        }
    }
    const int cx = std::min(I(pt1.x), I(pt2.x));
    const int cy = std::min(I(pt1.y), I(pt2.y));
    if (board->CheckLayoutHasSth(cx, cy)) {
        return true;
    }
    const Vector2 cell{static_cast<float>(cx), static_cast<float>(cy)};
    return std::find(board->trappedHolesList.begin(), board->trappedHolesList.end(), cell) !=
           board->trappedHolesList.end();
}

bool GameSnake::SegmentVisible(std::size_t i) const {
    return i < segments.size() && segments[i]->activeSelf();
}

void GameSnake::Refresh() {
    // All corners are hidden first and handed out again below, so bends that have gone leave
    // nothing behind.
    for (GameObject* c : corners) {
        c->SetActive(false);
    }
    const std::size_t count = segments.size();
    for (std::size_t i = 0; i < count && i + 1 < spaces.size(); ++i) {
        const Vector2 p1 = spaces[i];
        const Vector2 p2 = spaces[i + 1];
        GameObject* piece = segments[i];
        // The middle of the edge, less half a cell, because a cell's centre has its whole-number
        // index as position. Points (3, 2) and (2, 2) give (2, 1.5), the middle of the bottom side
        // of cell (2, 2).
        const Vector3 target{(p1.x + p2.x) * 0.5f - 0.5f, (p1.y + p2.y) * 0.5f - 0.5f, 0.0f};
        float degrees = 0.0f;
        // p1 is the end nearer the head. If p2 lies to its right the segment faces left, 180;
        // below means facing up, 90; above means facing down, 270. Facing right stays at 0.
        if (p2.x > p1.x) {
            degrees = 180.0f;
        } else if (p2.y < p1.y) {
            degrees = 90.0f;
        } else if (p2.y > p1.y) {
            degrees = 270.0f;
        }
        Transform& t = *piece->transform();
        auto* sr = piece->GetComponent<SpriteRenderer>();
        // One turn moves a piece by 1 on a straight and about 0.71 round a bend, so the limit
        // admits both. Hidden pieces are set down at once, without a slide.
        if (sr && piece->activeSelf() && Vector3::Distance(t.localPosition(), target) <= 1.01f) {
            // A drawn snake slides into place; the rule's state is already where it ends.
            Tweens::Kill(&t);
            Tweens::MoveLocal(t, target, kCrawlSeconds).SetEase(Ease::IN_OUT_SINE).SetLink(*piece);
        } else {
            t.SetLocalPosition(target);
        }
        t.SetLocalRotationDegrees(degrees);
        if (sr) {
            sr->sprite = i == 0 ? snakeHead : (i + 1 == count ? snakeTail : snakeBody);
            // Nearer the head lies on top. The 20 per snake exceeds the longest body of 13, so the
            // orders of two snakes do not mix.
            sr->sortingOrder = kSegmentOrder - static_cast<int>(i) + kOrderPerSnake * myPos;
        }
        const int index = static_cast<int>(i);
        // A stuck snake loses its first deadCounter segments outright. On a crawling one, this
        // keeps segments that are already hidden from showing again if the head's course beyond a
        // gap leads back over cells.
        if (index < deadCounter && (fadingInPlace || !piece->activeSelf())) {
            ShowPiece(piece, false);
        } else {
            ShowPiece(piece, GameConstants::DEBUG_SHOW_FULL_SNAKE || VisiableSegment(p1, p2));
        }
    }
    for (std::size_t p = 1; p + 1 < spaces.size() && p < count; ++p) {
        if (!SegmentVisible(p - 1) || !SegmentVisible(p)) {
            continue;
        }
        const Vector2 a = spaces[p - 1];
        const Vector2 b = spaces[p];
        const Vector2 c = spaces[p + 1];
        // Three points in a line need no corner piece.
        if ((I(a.x) == I(b.x) && I(c.x) == I(b.x)) || (I(a.y) == I(b.y) && I(c.y) == I(b.y))) {
            continue;
        }
        GameObject* corner = nullptr;
        for (auto it = corners.rbegin(); it != corners.rend(); ++it) {
            if (!(*it)->activeSelf()) {
                corner = *it;
                break;
            }
        }
        if (!corner) {
            corner = MakePiece("SnakeCorner");
            corners.push_back(corner);
        }
        corner->SetActive(true);
        corner->transform()->SetLocalPosition(Vector3{b.x - 0.5f, b.y - 0.5f, 0.0f});
        // Half the sum of the steps to both neighbours tells which quarter the bend opens to. With
        // one neighbour on the left and one above, h = -0.5 and v = 0.5, giving 90. Right and
        // above is the unturned picture.
        const float h = ((a.x - b.x) + (c.x - b.x)) * 0.5f;
        const float v = ((a.y - b.y) + (c.y - b.y)) * 0.5f;
        float degrees = 0.0f;
        if (h < 0.0f && v > 0.0f) {
            degrees = 90.0f;
        } else if (h < 0.0f && v < 0.0f) {
            degrees = 180.0f;
        } else if (h > 0.0f && v < 0.0f) {
            degrees = 270.0f;
        }
        corner->transform()->SetLocalRotationDegrees(degrees);
        if (auto* sr = corner->GetComponent<SpriteRenderer>()) {
            sr->sprite = snakeCorner;
            sr->size = Vector2{0.5f, 0.5f};
            sr->sortingOrder = kOrderPerSnake * myPos - static_cast<int>(p) + kCornerOrder;
        }
    }
}

// A new snake is hidden as well while it waits outside the frame, so hidden segments alone do not
// count; the counter must have started.
bool GameSnake::IsDead() const {
    if (deadCounter <= 0) {
        return false;
    }
    for (GameObject* s : segments) {
        if (s->activeSelf()) {
            return false;
        }
    }
    return true;
}

} // namespace km
