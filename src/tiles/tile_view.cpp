/*
 * Keeps each enabled tile's picture in step with its state and draws the extras around it, such as
 * glows, counters and lasers. OnEnable puts the view in a per-thread list and makes sure one named
 * frame hook exists; the hook refreshes the listed views after the frame's rules and before the
 * renderers submit. Refresh writes to the tile's own SpriteRenderer, and Submit then places extra
 * sprites relative to it, so Submit relies on the scale Refresh has just set. Disabling or
 * destroying a view takes it off the list.
 */
#include "tiles/tile_view.h"

#include "board/board_art.h"
#include "effects/effect_art.h"
#include "effects/effect_support.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/procedural_art.h"
#include "engine/render/sprite_renderer.h"
#include "tiles/tile.h"
#include "tiles/tile_block_cake.h"
#include "tiles/tile_bomb_ice.h"
#include "tiles/tile_color_cube.h"
#include "tiles/tile_lady_bug.h"
#include "tiles/tile_mine.h"
#include "tiles/tile_traffic_light.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace km {

namespace {

constexpr const char* kHookName = "board.tile_views";
// Before the renderers submit (RenderSystem::kHookOrder), after every rule of the frame.
constexpr int kHookOrder = RenderSystem::kHookOrder - 50;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Picture sizes in cells: a gem's, a cake quarter's (they join up), the extras'.
constexpr float kTileSize = 0.9f;
constexpr float kCakeSize = 1.0f;
constexpr float kBadgeSize = 0.42f;
// Offsets are measured from the tile's centre with y pointing up, so the badge sits at the lower
// right.
constexpr Vector2 kBadgeOffset{0.3f, -0.3f};
constexpr float kPipSize = 0.17f;
constexpr float kPipY = -0.4f;
constexpr float kPipStep = 0.14f;
constexpr float kLaserSize = 0.34f;
constexpr float kLaserOffset = 0.36f;
constexpr float kGlowSize = 1.25f;
constexpr float kKeyGlowSize = 1.5f;
constexpr float kKeyRaySize = 1.9f;
// Seconds between a resting ladybug's shuffles, drawn between these.
constexpr float kShuffleMinGap = 2.0f;
constexpr float kShuffleMaxGap = 6.0f;
// A ladybug that moved more than this (cells) since the last frame is walking.
constexpr float kWalkMotion = 0.001f;

// Refresh uses this for the size pulse and Submit for the glow, so a kind added here gets both.
bool IsPulsingBomb(TILE_TYPE type) {
    switch (type) {
    case TILE_TYPE::BOMBSMALL:
    case TILE_TYPE::BOMBHORIZONTAL:
    case TILE_TYPE::BOMBVERTICAL:
    case TILE_TYPE::BOMBRANDOM:
    case TILE_TYPE::BOMBCOLOR:
        return true;
    default:
        return false;
    }
}

Color GlowColour(int subType) {
    // Colourless and special subtypes glow white, and TileColour is asked only for colours in
    // range.
    if (subType < 1 || subType > GameConstants::kMaxTileSubType) {
        return Color::kWhite;
    }
    const ProceduralArt::Rgb c = ProceduralArt::TileColour(subType).Lighter(0.3);
    return Color{static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), 1.0f};
}

// Moves an ice bomb still has before it goes off; 0 for one that never does.
int IceBombMovesLeft(const TileBombIce& bomb) {
    if (bomb.targetStep == TileBombIce::kNeverGoesOff) {
        return BoardIcons::kInfiniteCount;
    }
    // A higher step means fewer moves: a step equal to maxDuration shows 1, and a step beyond it
    // still shows 1 rather than 0 or less.
    return std::clamp(TileBombIce::maxDuration + 1 - bomb.targetStep, 1, BoardIcons::kMaxCount);
}

} // namespace

// The list holds bare pointers, so a view must be taken off before it goes away.
std::vector<TileView*>& TileView::Listed() {
    thread_local std::vector<TileView*> listed;
    return listed;
}

void TileView::RefreshAll() {
    // Refresh must not enable, disable or destroy a view: that would add to or erase from the list
    // while this loop walks it.
    for (TileView* view : Listed()) {
        view->Refresh();
    }
}

void TileView::Awake() {
    tile = GetComponent<Tile>();
    // A random share of the pulse period, so that neighbouring bombs do not swell in step.
    phase = EffectSupport::Draws().Range(0.0f, 1.0f);
    nextShuffle = EffectSupport::Draws().Range(kShuffleMinGap, kShuffleMaxGap);
    if (Transform* sprite = transform()->Find("OffsetPt/gp_tile")) {
        sortingLayer = sprite->gameObject()->GetComponent<SpriteRenderer>()->sortingLayer;
    }
}

void TileView::OnEnable() {
    Renderer::OnEnable();
    // The flag keeps a view from being listed twice, which would refresh it twice a frame.
    if (!listed) {
        Listed().push_back(this);
        listed = true;
    }
    // The name check lets many views share one hook. The hook is not removed with the last view;
    // it then walks an empty list.
    if (!Application::HasFrameHook(kHookName)) {
        Application::AddFrameHook(
            FramePhase::RENDER, kHookName, [] { RefreshAll(); }, kHookOrder);
    }
}

void TileView::OnDisable() {
    Renderer::OnDisable();
    Unlist();
}

void TileView::OnDestroy() {
    // Does nothing when OnDisable has already unlisted the view.
    Unlist();
}

void TileView::Unlist() {
    if (!listed) {
        return;
    }
    auto& all = Listed();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    listed = false;
}

void TileView::Refresh() {
    // Covers a view whose Awake ran before the Tile component was there.
    if (!tile) {
        tile = GetComponent<Tile>();
    }
    SpriteRenderer* sprite = tile ? tile->gp_tile : nullptr;
    if (!sprite) {
        return;
    }
    // The base kind is used, so an add-on covering the tile does not change the picture
    // underneath.
    const TILE_TYPE type = tile->baseType;
    const int colour = tile->baseSubType;
    const float now = static_cast<float>(Time::time());
    // The state the picture shows (stage, light, face, quarter, walk frame), read cheaply every
    // frame; the picture is looked up only when it changes.
    int state = 0;
    float size = kTileSize;
    switch (type) {
    case TILE_TYPE::MINE:
        if (const auto* mine = dynamic_cast<const TileMine*>(tile)) {
            state = mine->level();
        }
        break;
    case TILE_TYPE::TRAFFICLIGHT:
        if (const auto* light = dynamic_cast<const TileTrafficLight*>(tile)) {
            state = light->lightOn() ? 1 : 0;
        }
        break;
    case TILE_TYPE::COLORCUBE:
        if (const auto* cube = dynamic_cast<const TileColorCube*>(tile)) {
            // The clamp keeps the index inside kFaceColour whatever the cube reports.
            const int face = std::clamp(cube->currentface(), 0, TileColorCube::kFaces - 1);
            const int shown = TileColorCube::kFaceColour[static_cast<std::size_t>(face)];
            // Colour n is bit n of the mask, so colour 3 is tested with 8. If that bit is set, or
            // the face is cleared, the state is 0; otherwise it is the colour number.
            state = cube->IsFaceCleared() || (cube->mask() & (1 << shown)) ? 0 : shown;
        }
        break;
    case TILE_TYPE::BLOCKCAKE:
        if (const auto* cake = dynamic_cast<const TileBlockCake*>(tile)) {
            // A position below 1 falls back to the picture of quarter 1.
            state = std::max(1, static_cast<int>(cake->position));
            size = kCakeSize;
        }
        break;
    case TILE_TYPE::LADYBUG: {
        const Vector2 at = transform()->position().xy();
        if ((at - lastPosition).Magnitude() > kWalkMotion) {
            // Walking lasts one walk frame beyond the last motion seen, so a single still frame
            // does not make the picture flicker back to standing.
            walkUntil = now + 1.0f / kWalkFramesPerSecond;
        }
        lastPosition = at;
        if (now >= nextShuffle) {
            // Taking the later time keeps a short shuffle from cutting off a walk in progress.
            walkUntil = std::max(walkUntil, now + kShuffleSeconds);
            nextShuffle = now + EffectSupport::Draws().Range(kShuffleMinGap, kShuffleMaxGap);
        }
        // The frame comes from the shared clock, so walking bugs step in unison; a resting bug
        // shows frame 0.
        state = now < walkUntil ? static_cast<int>(now * kWalkFramesPerSecond) % BoardIcons::kWalkFrames : 0;
        break;
    }
    default:
        break;
    }
    const PictureKey key{type, colour, state};
    // The second test catches a sprite changed from outside, for example by Reset on a recycled
    // tile, even when kind, colour and state are the same as before.
    if (!(key == shownKey) || sprite->sprite != shownSprite) {
        std::string picture;
        switch (type) {
        case TILE_TYPE::MINE:
            picture = BoardIcons::Mine(state);
            break;
        case TILE_TYPE::TRAFFICLIGHT:
            picture = BoardIcons::TrafficLight(state != 0);
            break;
        case TILE_TYPE::COLORCUBE:
            picture = BoardIcons::ColorCube(state);
            break;
        case TILE_TYPE::BLOCKCAKE:
            picture = BoardIcons::Cake(state);
            break;
        case TILE_TYPE::LADYBUG:
            picture = BoardIcons::LadyBug(colour, state);
            break;
        default:
            picture = BoardArt::TileSprite(static_cast<int>(type), colour);
            break;
        }
        const SpriteId id = picture.empty() ? kNoSprite : SpriteAtlas::Find(picture);
        // With no picture found the old sprite stays. The key is stored all the same, so a failed
        // lookup is not repeated every frame.
        if (id != kNoSprite) {
            sprite->sprite = id;
        }
        shownKey = key;
        shownSprite = sprite->sprite;
    }
    // The pictures carry their own colours; only the fades' alpha is kept.
    sprite->color = Color{1.0f, 1.0f, 1.0f, sprite->color.a};
    sprite->size = Vector2{size, size};
    // The phase is added in whole periods: 0.5 puts a bomb half a cycle ahead. Other kinds get
    // exactly 1.
    const float pulse =
        IsPulsingBomb(type) ? 1.0f + kPulseScale * std::sin(kTwoPi * (now / kPulseSeconds + phase)) : 1.0f;
    // Written every frame, so a scale set on this sprite elsewhere does not last; scaling a parent
    // does, and AddSprite picks that up through lossyScale.
    sprite->transform()->SetLocalScale(Vector3{pulse, pulse, 1.0f});
    sortingOrder = sprite->sortingOrder;
}

// Draws one extra tied to the tile's sprite. Offset and size are in cells and follow the sprite's
// world scale: an offset of 0.3 at scale 1.1 lands 0.33 away. The order is relative to the tile,
// negative behind it and positive in front. The caller must have checked that tile and gp_tile
// exist.
void TileView::AddSprite(RenderList& list, const char* name, Vector2 offset, float size, Color color,
                         int order, float rotationDegrees) const {
    const SpriteRenderer* sprite = tile->gp_tile;
    const Transform* t = sprite->transform();
    const Vector3 scale = t->lossyScale();
    if (scale.x == 0.0f || sprite->color.a <= 0.0f) {
        return;
    }
    SpriteDraw draw;
    draw.sprite = SpriteAtlas::Find(name);
    draw.position = t->position().xy() + Vector2{offset.x * scale.x, offset.y * scale.y};
    draw.size = Vector2{size * scale.x, size * scale.y};
    draw.rotationDegrees = rotationDegrees;
    draw.color = color;
    // Extras fade with the tile: a glow of 0.4 on a half-faded tile is drawn at 0.2.
    draw.color.a *= sprite->color.a;
    list.AddSprite(draw,
                   DrawOrder{CoordinateSpace::WORLD, sprite->sortingLayer, sprite->sortingOrder + order, {}});
}

void TileView::Submit(RenderList& list, const Camera&) {
    // A hidden tile must not leave its badge or glow on the board, and AddSprite uses these
    // pointers without testing them.
    if (!tile || !tile->gp_tile || tile->spritesInvisible || !tile->gp_tile->isActiveAndEnabled()) {
        return;
    }
    const TILE_TYPE type = tile->baseType;
    const float now = static_cast<float>(Time::time());
    // Maps the sine from -1..1 to 0..1. It has the same period and phase as the size pulse in
    // Refresh, so a bomb's glow swells in time with its size.
    const float wave = 0.5f + 0.5f * std::sin(kTwoPi * (now / kPulseSeconds + phase));
    if (IsPulsingBomb(type)) {
        Color glow = GlowColour(tile->baseSubType);
        // Runs from 0.18 to 0.40, so the glow never goes out entirely.
        glow.a = 0.18f + 0.22f * wave;
        AddSprite(list, BoardIcons::kBombGlow, {}, kGlowSize, glow, -1);
    }
    switch (type) {
    case TILE_TYPE::KEY:
        // The turning ray lies at -2, below the key's glow at -1, and both lie behind the key
        // itself.
        AddSprite(list, EffectArt::kRay, {}, kKeyRaySize, Color{1.0f, 0.85f, 0.4f, 0.25f + 0.15f * wave}, -2,
                  now * kRayDegreesPerSecond);
        AddSprite(list, BoardIcons::kKeyGlow, {}, kKeyGlowSize, Color{1.0f, 1.0f, 1.0f, 0.55f + 0.35f * wave},
                  -1);
        break;
    case TILE_TYPE::ICEBOMB:
        if (const auto* bomb = dynamic_cast<const TileBombIce*>(tile)) {
            // The temporary string lives until the call returns, which is enough because AddSprite
            // only looks the name up.
            AddSprite(list, BoardIcons::Count(IceBombMovesLeft(*bomb)).c_str(), kBadgeOffset, kBadgeSize,
                      Color::kWhite, 2);
        }
        break;
    case TILE_TYPE::COLORCUBE:
        if (const auto* cube = dynamic_cast<const TileColorCube*>(tile)) {
            // The colours still to clear, as small gems along the bottom.
            for (int c = 1; c <= TileColorCube::kFaces; ++c) {
                if (cube->mask() & (1 << c)) {
                    continue;
                }
                // Each colour has a fixed slot, so a cleared one leaves a gap instead of shifting
                // the rest. The row is centred on 3.5: colour 1 sits at -0.35 and colour 6 at
                // 0.35.
                const float x = (static_cast<float>(c) - 3.5f) * kPipStep;
                AddSprite(list, BoardIcons::Gem(c).c_str(), {x, kPipY}, kPipSize, Color::kWhite, 2);
            }
        }
        break;
    case TILE_TYPE::BLOCKCAKE:
        if (const auto* cake = dynamic_cast<const TileBlockCake*>(tile)) {
            // Quarters 1 and 2 are the lower left and right, 3 and 4 the upper left and right.
            const int quarter = static_cast<int>(cake->position);
            const bool right = quarter == 2 || quarter == 4;
            const bool upper = quarter == 3 || quarter == 4;
            // Bit 1: the laser a match above or below switches off (on the outer top or bottom
            // edge); bit 2: the one a match beside it switches off (on the outer side).
            const bool vertical = (cake->level & 1) != 0;
            const bool side = (cake->level & 2) != 0;
            // A laser that is off is still drawn, with its off picture. The rotation turns it
            // outward: for quarter 4 one sits at (0, 0.36) turned 90 degrees and the other at
            // (0.36, 0) unturned.
            AddSprite(list, vertical ? BoardIcons::kCakeLaserOn : BoardIcons::kCakeLaserOff,
                      {0.0f, upper ? kLaserOffset : -kLaserOffset}, kLaserSize, Color::kWhite, 2,
                      upper ? 90.0f : 270.0f);
            AddSprite(list, side ? BoardIcons::kCakeLaserOn : BoardIcons::kCakeLaserOff,
                      {right ? kLaserOffset : -kLaserOffset, 0.0f}, kLaserSize, Color::kWhite, 2,
                      right ? 0.0f : 180.0f);
        }
        break;
    default:
        break;
    }
}

} // namespace km
