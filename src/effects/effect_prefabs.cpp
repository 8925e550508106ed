/*
 * Builds the board's effects in code: a builder fills an empty root object with sprites, tweens
 * and particle bursts, and a catalogue pairs each builder with its name. RegisterAll makes sure
 * the sprites exist and then hands the catalogue to Prefabs under prefixed names. Effects with
 * behaviour of their own also get a component, whose fields the builder points at the children it
 * has just made. Each builder finishes with Lifetime, which puts an EffectLifetime on the root:
 * that starts the bursts and bounds how long the object lives. The tween delays and durations
 * below are chosen to fit inside that time.
 */
#include "effects/effect_prefabs.h"

#include "board/board_icons.h"
#include "effects/effect_art.h"
#include "effects/effect_lifetime.h"
#include "effects/pat_bomb_color_lightning.h"
#include "effects/pat_bomb_line_destroy.h"
#include "effects/pat_bomb_random_move.h"
#include "effects/pat_coin_move.h"
#include "effects/pat_color_destroyer_light_beam.h"
#include "effects/pat_content_effects.h"
#include "effects/pat_lady_bug_move.h"
#include "effects/pat_sprite_carriers.h"
#include "effects/pat_tile_destroy.h"
#include "effects/pat_tile_shuffle.h"
#include "engine/core/game_object.h"
#include "engine/core/prefabs.h"
#include "engine/render/particle_system.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"
#include "paths/game_path_manager.h"
#include "paths/game_snake_manager.h"

#include <functional>
#include <optional>
#include <utility>

namespace km {

namespace {

// Palette of the effects (the tile colours come from the board at run time).
constexpr Color kGold = Color::FromBytes(255, 206, 64);
constexpr Color kPaleGold = Color::FromBytes(255, 240, 170);
constexpr Color kIce = Color::FromBytes(170, 225, 255);
constexpr Color kIceDeep = Color::FromBytes(90, 170, 240);
constexpr Color kRock = Color::FromBytes(150, 110, 80);
constexpr Color kRockDark = Color::FromBytes(95, 70, 55);
constexpr Color kSteel = Color::FromBytes(190, 195, 210);
constexpr Color kFire = Color::FromBytes(255, 140, 40);
constexpr Color kFireHot = Color::FromBytes(255, 230, 120);
constexpr Color kElectric = Color::FromBytes(170, 210, 255);
constexpr Color kShield = Color::FromBytes(110, 170, 255);
constexpr Color kWood = Color::FromBytes(190, 140, 80);
constexpr Color kBack = Color::FromBytes(120, 150, 200);
constexpr Color kWhite = Color::FromBytes(255, 255, 255);
// The loops in BuildRainbow and BuildColorForm run to a literal 6, so a change in the number of
// colours has to be made there too.
constexpr Color kRainbow[6] = {Color::FromBytes(238, 70, 72),  Color::FromBytes(255, 208, 60),
                               Color::FromBytes(80, 205, 100), Color::FromBytes(70, 135, 245),
                               Color::FromBytes(172, 92, 230), Color::FromBytes(240, 242, 250)};

// Effects draw above the tiles; the bigger the blast, the later it draws.
constexpr int kOrderSmall = 10;
// The steps of ten leave room for layers inside one effect: the line bomb draws its glow at 20,
// its heads at 21 and its stars at 22, still below kOrderTop.
constexpr int kOrderBlast = 20;
constexpr int kOrderTop = 30;

// One burst of particles (played on the effect's first frame by its EffectLifetime).
struct Burst {
    const char* sprite = "particle_dot";
    int count = 12;
    float lifeMin = 0.4f, lifeMax = 0.7f;
    float speedMin = 1.5f, speedMax = 3.5f;
    float sizeMin = 0.12f, sizeMax = 0.24f;
    Color color = kWhite;
    // An empty value is passed on as it is, leaving `color` as the only start colour given.
    std::optional<Color> colorAlt;
    Vector2 gravity{0.0f, 0.0f};
    float drag = 0.0f;
    // A factor on the start size, not a size in cells: the ring in BuildTileDestroy starts at 0.5
    // and ends at 0.5 * 2.6 = 1.3.
    float endSize = 0.3f;
    // In degrees, with 0 along +x and 90 along +y; a spread of 360 covers the whole circle, so the
    // direction then makes no difference.
    float direction = 90.0f, spread = 360.0f;
    float spinMin = 0.0f, spinMax = 0.0f;
    float radius = 0.0f;
    bool additive = false;
    int order = kOrderSmall;
    // Emission over time instead of (besides) the burst.
    float rate = 0.0f;
    // Together with `rate` this also sizes the particle pool in AddBurst, so a long trail must
    // state its real duration here.
    float duration = 0.1f;
    // World-space particles stay where they were emitted, which is what lets a moving emitter
    // leave a trail behind it.
    bool worldSpace = true;
};

// Copies a Burst onto a new child object with its own particle system. Nothing is played here; the
// system is returned so that a builder can store it in a component's field, as BuildTileDestroy
// does.
ParticleSystem* AddBurst(GameObject& parent, const char* name, const Burst& b) {
    GameObject* o = GameObject::Create(name, &parent);
    auto* ps = o->AddComponent<ParticleSystem>();
    // The name is looked up while the effect is being built, so the sprite has to be in the atlas
    // by then; RegisterAll sees to that for the EffectArt ones.
    ps->sprite = SpriteAtlas::Find(b.sprite);
    ps->SetSortingLayerName(SortingLayers::kEffects);
    ps->sortingOrder = b.order;
    ps->burstCount = b.count;
    ps->rateOverTime = b.rate;
    ps->duration = b.duration;
    // Room for everything one run can emit even if no particle died meanwhile, plus four spare,
    // and never fewer than eight. The comet's trail has count 0, rate 60 and duration 5, giving 0
    // + 300 + 4 = 304; a single ring gives 1 + 0 + 4 = 5, raised to 8.
    ps->maxParticles = std::max(b.count + static_cast<int>(b.rate * b.duration) + 4, 8);
    ps->lifetimeMin = b.lifeMin;
    ps->lifetimeMax = b.lifeMax;
    ps->speedMin = b.speedMin;
    ps->speedMax = b.speedMax;
    ps->sizeMin = b.sizeMin;
    ps->sizeMax = b.sizeMax;
    ps->startColor = b.color;
    ps->startColorAlt = b.colorAlt;
    ps->gravity = b.gravity;
    ps->drag = b.drag;
    ps->endSizeFactor = b.endSize;
    ps->directionDegrees = b.direction;
    ps->spreadDegrees = b.spread;
    ps->rotationSpeedMin = b.spinMin;
    ps->rotationSpeedMax = b.spinMax;
    ps->emitRadius = b.radius;
    ps->blend = b.additive ? BlendMode::ADDITIVE : BlendMode::NORMAL;
    ps->worldSpace = b.worldSpace;
    return ps;
}

// Adds a child with one sprite on the effects layer. `size` is the sprite's size at scale 1, so
// the scale tweens in the builders multiply it instead of replacing it.
SpriteRenderer* AddSprite(GameObject& parent, const char* name, std::string_view sprite, Vector2 size,
                          Color color, int order) {
    GameObject* o = GameObject::Create(name, &parent);
    auto* sr = o->AddComponent<SpriteRenderer>();
    // An empty name skips the lookup and leaves the picture to be set later through the returned
    // renderer.
    if (!sprite.empty()) {
        sr->SetSprite(sprite);
    }
    sr->size = size;
    sr->color = color;
    sr->SetSortingLayerName(SortingLayers::kEffects);
    sr->sortingOrder = order;
    return sr;
}

// Fades `sr` out over `seconds`, for as long as it lives; the caller adds the delay or easing.
Tween FadeOut(SpriteRenderer* sr, float seconds) {
    // The start value is read from the sprite, so a glow made with alpha 0.8 fades from 0.8 and
    // not from 1. Both lambdas hold a bare pointer; the link ends the tween together with the
    // sprite, so neither runs on a destroyed renderer.
    return Tweens::To([sr] { return sr->color.a; }, [sr](float a) { sr->SetAlpha(a); }, 0.0f, seconds)
        .SetLink(*sr);
}

// A flash that swells and fades: the eye catches where something happened.
void AddFlash(GameObject& parent, Color color, float fromSize, float toSize, float seconds, int order,
              const char* sprite = "glow") {
    // The sprite keeps `fromSize` as its size and is scaled by the ratio: from 0.6 to 1.3 is a
    // scale of about 2.17. `fromSize` must therefore not be zero. Once faded, the sprite stays as
    // an invisible child until the root goes.
    SpriteRenderer* sr = AddSprite(parent, "Flash", sprite, {fromSize, fromSize}, color, order);
    Tweens::Scale(*sr->transform(), toSize / fromSize, seconds).SetEase(Ease::OUT_QUAD).SetLink(*sr);
    FadeOut(sr, seconds).SetEase(Ease::IN_QUAD);
}

// A shock ring racing out to `radius` cells.
void AddShockRing(GameObject& parent, Color color, float radius, float seconds, int order) {
    // The sprite's size is a diameter, hence the doubling: a radius of 1.5 grows the ring from 0.4
    // to 3.0 cells across.
    AddFlash(parent, color, 0.4f, radius * 2.0f, seconds, order, "ring");
}

// To be called once per root. `playParticles` keeps its default of true, so this call is also what
// gets a builder's bursts started; without it they would wait for other code to play them, and the
// object would have no time limit.
void Lifetime(GameObject& root, float seconds) {
    root.AddComponent<EffectLifetime>()->seconds = seconds;
}

// Preset for solid debris: tumbling pieces that gravity pulls down. `speed` is the upper limit and
// half of it the lower, so 4 gives speeds from 2 to 4. Callers may still change the returned copy,
// as Fragments does with the sprite.
Burst Shards(Color color, std::optional<Color> alt, int count, float speed) {
    Burst b;
    b.sprite = EffectArt::kShard;
    b.count = count;
    b.color = color;
    b.colorAlt = alt;
    b.speedMin = speed * 0.5f;
    b.speedMax = speed;
    b.gravity = {0.0f, -9.0f};
    b.lifeMin = 0.45f;
    b.lifeMax = 0.8f;
    b.sizeMin = 0.14f;
    b.sizeMax = 0.3f;
    b.endSize = 0.6f;
    b.spinMin = -540.0f;
    b.spinMax = 540.0f;
    return b;
}

// Preset for glowing sparks: no gravity, but drag that slows them after a fast start. Speeds run
// from 40% of `speed` up to `speed`. A count of 0 gives no burst, and the trail builders then set
// `rate` and `duration` to emit over time instead.
Burst Sparks(Color color, int count, float speed) {
    Burst b;
    b.sprite = "spark";
    b.count = count;
    b.color = color;
    b.speedMin = speed * 0.4f;
    b.speedMax = speed;
    b.drag = 2.5f;
    b.sizeMin = 0.18f;
    b.sizeMax = 0.35f;
    b.additive = true;
    b.spinMin = -180.0f;
    b.spinMax = 180.0f;
    return b;
}

// ---- effects with code -------------------------------------------------------------------

void BuildTileDestroy(GameObject& root) {
    // The flash comes first: code that tints the effect's first sprite tints the flash.
    AddFlash(root, kWhite, 0.6f, 1.3f, 0.3f, kOrderSmall);
    Burst juice;
    juice.sprite = EffectArt::kDrop;
    juice.count = 14;
    juice.speedMin = 2.0f;
    juice.speedMax = 4.5f;
    juice.gravity = {0.0f, -8.0f};
    juice.sizeMin = 0.1f;
    juice.sizeMax = 0.22f;
    juice.endSize = 0.4f;
    auto* fx = root.AddComponent<PatTileDestroy>();
    // Kept in the component so that it can reach the juice and the ring directly; a colour meant
    // for the first particles has to be set before EffectLifetime starts the systems on the first
    // frame.
    fx->juicePS = AddBurst(root, "Juice", juice);
    Burst ring;
    ring.sprite = "ring";
    // One particle without speed serves as an expanding ring: it stays in place and grows from 0.5
    // to 1.3 cells, the same final size as the flash.
    ring.count = 1;
    ring.speedMin = ring.speedMax = 0.0f;
    ring.lifeMin = ring.lifeMax = 0.35f;
    ring.sizeMin = ring.sizeMax = 0.5f;
    ring.endSize = 2.6f;
    fx->ringPS = AddBurst(root, "Ring", ring);
    Lifetime(root, 1.0f);
}

// Builds the blast of a line bomb along one axis or both. Each axis gets its own child holding the
// same content, so the cross-shaped bomb is simply both lines under one root with a single set of
// stars.
void BuildLineDestroy(GameObject& root, bool horizontal, bool vertical) {
    root.AddComponent<PatBombLineDestroy>();
    for (int axis = 0; axis < 2; ++axis) {
        if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) {
            continue;
        }
        GameObject* line = GameObject::Create(axis == 0 ? "LineH" : "LineV", &root);
        // Everything below is laid out along the line's local x; turning the parent by 90 degrees
        // makes the same layout serve the column.
        line->transform()->SetLocalRotationDegrees(axis == 0 ? 0.0f : 90.0f);
        // Two streaks race out to both ends of the row; the row glows behind them.
        SpriteRenderer* glow =
            AddSprite(*line, "Glow", EffectArt::kStreak, {18.0f, 0.9f}, kWhite.WithAlpha(0.8f), kOrderBlast);
        // The glow starts at 5% of its 18 cells, 0.9 wide, and stretches to full length in 0.25 s.
        // Only then does it fade, ending at 0.65 s, within the root's 0.9 s.
        glow->transform()->SetLocalScale(Vector3{0.05f, 1.0f, 1.0f});
        Tweens::Scale(*glow->transform(), Vector3{1.0f, 1.0f, 1.0f}, 0.25f)
            .SetEase(Ease::OUT_QUAD)
            .SetLink(*glow);
        FadeOut(glow, 0.4f).SetDelay(0.25f);
        for (int side = 0; side < 2; ++side) {
            SpriteRenderer* head = AddSprite(*line, side ? "HeadLeft" : "HeadRight", EffectArt::kStreak,
                                             {1.6f, 0.6f}, kWhite, kOrderBlast + 1);
            // The heads cover 10 cells in 0.45 s, speeding up on the way. The move is local, so in
            // the vertical line the same x offset carries them up and down.
            Tweens::MoveLocal(*head->transform(), Vector3{side ? -10.0f : 10.0f, 0.0f, 0.0f}, 0.45f)
                .SetEase(Ease::IN_QUAD)
                .SetLink(*head);
            Burst trail;
            trail.count = 10;
            trail.direction = side ? 180.0f : 0.0f;
            trail.spread = 14.0f;
            trail.speedMin = 12.0f;
            trail.speedMax = 20.0f;
            trail.lifeMin = 0.3f;
            trail.lifeMax = 0.55f;
            trail.sizeMin = 0.2f;
            trail.sizeMax = 0.4f;
            trail.additive = true;
            trail.order = kOrderBlast;
            AddBurst(*line, side ? "TrailLeft" : "TrailRight", trail);
        }
    }
    Burst stars = Sparks(kWhite, 10, 4.0f);
    stars.order = kOrderBlast + 2;
    // The child's name is the component's own constant, so a rename has to go through
    // PatBombLineDestroy and not be typed here.
    AddBurst(root, PatBombLineDestroy::kStarsName, stars);
    Lifetime(root, 0.9f);
}

// Serves both the normal and the fast lightning, which differ only in the bolt's width and
// opacity.
void BuildColorLightning(GameObject& root, float width, float showAlpha) {
    auto* fx = root.AddComponent<PatBombColorLightning>();
    GameObject* ray = GameObject::Create("patLightning", &root);
    // Its x runs along the effect's y; the drawing spans [0, 1 / rayScale] along its x.
    ray->transform()->SetLocalRotationDegrees(90.0f);
    // The inverse of the component's scale, so that a ray scaled by `rayScale` shows a bolt
    // exactly one unit long. With a `rayScale` of 0.25, for instance, the bolt is drawn 4 units
    // long and 4 * 0.25 = 1. `rayScale` must not be zero.
    const float length = 1.0f / fx->rayScale;
    SpriteRenderer* bolt =
        AddSprite(*ray, "Bolt", EffectArt::kBolt, {length, width}, kElectric.WithAlpha(showAlpha), kOrderTop);
    // Moving the centred sprite by half its length puts its left end on the ray's origin, so
    // scaling or turning the ray keeps that end fixed.
    bolt->transform()->SetLocalPosition(Vector3{length / 2.0f, 0.0f, 0.0f});
    fx->patLightning = ray;
    // A child of the root and not of the ray, so stretching the ray does not distort the glow.
    AddSprite(root, "Hit", "glow", {1.1f, 1.1f}, kElectric, kOrderTop);
    // Never shot: gone after the longest delay a combination uses.
    Lifetime(root, 6.0f);
}

void BuildRandomDestroy(GameObject& root) {
    auto* fx = root.AddComponent<PatBombRandomMove>();
    // Comet and trail both hang on this one object, so whatever moves `movePt` carries them
    // together while the root itself can stay put.
    GameObject* mover = GameObject::Create("movePt", &root);
    AddSprite(*mover, "Comet", EffectArt::kComet, {0.5f, 1.0f}, kFireHot, kOrderTop);
    Burst trail;
    trail.count = 0;
    trail.rate = 60.0f;
    trail.duration = 5.0f;
    trail.speedMin = 0.1f;
    trail.speedMax = 0.6f;
    trail.lifeMin = 0.25f;
    trail.lifeMax = 0.5f;
    trail.color = kFire;
    trail.colorAlt = kFireHot;
    trail.additive = true;
    trail.order = kOrderTop - 1;
    AddBurst(*mover, "Trail", trail);
    fx->movePt = mover;
    // Never shot: gone anyway (a shot discards it after its flight and particles).
    Lifetime(root, 8.0f);
}

// The coin, its ring and its trail share the OffsetPt child, so the offset can be moved apart from
// the root and all three follow.
void BuildCoinMove(GameObject& root) {
    GameObject* offset = GameObject::Create("OffsetPt", &root);
    AddSprite(*offset, "gp_tile", EffectArt::kCoin, {0.6f, 0.6f}, kWhite, kOrderTop);
    // Slightly larger than the coin and one order above it, so the ring frames the coin instead of
    // covering it. The component receives its object below.
    SpriteRenderer* vip = AddSprite(*offset, "vipCoin", "ring", {0.75f, 0.75f}, kPaleGold, kOrderTop + 1);
    Burst trail = Sparks(kPaleGold, 0, 0.5f);
    trail.rate = 30.0f;
    trail.duration = 4.0f;
    trail.lifeMin = 0.2f;
    trail.lifeMax = 0.4f;
    AddBurst(*offset, "Trail", trail);
    auto* fx = root.AddComponent<PatCoinMove>();
    fx->vipCoin = vip->gameObject();
    Lifetime(root, 5.0f);
}

void BuildLightBeam(GameObject& root) {
    auto* fx = root.AddComponent<PatColorDestroyerLightBeam>();
    GameObject* segment = GameObject::Create("segment", &root);
    // One unit long, hanging down from the destroyer, so its y scale is the beam's length.
    SpriteRenderer* beam = AddSprite(*segment, "Beam", EffectArt::kBeam, {1.0f, 1.0f}, kPaleGold, kOrderTop);
    // Half a unit down puts the beam's top edge on the segment's origin. With the segment's y
    // scale at 3 the beam runs from 0 to -3, its top staying where it was.
    beam->transform()->SetLocalPosition(Vector3{0.0f, -0.5f, 0.0f});
    fx->segment = segment;
    // A sibling of the segment: as a child it would be stretched along with the beam's length.
    GameObject* tail = GameObject::Create("lightTail", &root);
    AddSprite(*tail, "Glow", "glow", {1.2f, 1.2f}, kGold, kOrderTop + 1);
    fx->lightTail = tail;
    Lifetime(root, 5.0f);
}

void BuildLadyBugMove(GameObject& root) {
    auto* fx = root.AddComponent<PatLadyBugMove>();
    // Colours count from 1 while the vector counts from 0, so colour c ends up at index c - 1.
    for (int c = 1; c <= 6; ++c) {
        fx->ladyBugSprites.push_back(SpriteAtlas::Find(BoardIcons::LadyBug(c, 0)));
    }
    fx->gp_tile = AddSprite(root, "gp_tile", BoardIcons::LadyBug(2, 0), {0.9f, 0.9f}, kWhite, kOrderTop);
    // A relative turn of 720 degrees is two full spins in one second; the root outlasts it by half
    // a second.
    Tweens::RotateLocal(*fx->gp_tile->transform(), 720.0f, 1.0f).SetRelative().SetLink(*fx->gp_tile);
    Lifetime(root, 1.5f);
}

void BuildTileShuffle(GameObject& root) {
    auto* fx = root.AddComponent<PatTileShuffle>();
    // The sprites are stored in the order of kTileSpriteNames, so an index into that list also
    // picks the matching entry here.
    for (std::string_view name : kTileSpriteNames) {
        fx->subTypeSprites.push_back(SpriteAtlas::Find(name));
    }
    fx->fromSR = AddSprite(root, "fromSR", "", {0.9f, 0.9f}, kWhite, kOrderSmall);
    // Lies exactly over `fromSR` with the same size and order but starts fully transparent, so
    // raising its alpha while lowering the other's blends one tile into the other.
    fx->toSR = AddSprite(root, "toSR", "", {0.9f, 0.9f}, kWhite.WithAlpha(0.0f), kOrderSmall);
    Lifetime(root, 3.0f);
}

void BuildBombForm(GameObject& root) {
    auto* fx = root.AddComponent<PatBombForm>();
    // The bomb's own picture swells once around it, and a ring in its colour closes in.
    fx->targetSprite = AddSprite(root, "targetSprite", "", {0.9f, 0.9f}, kWhite.WithAlpha(0.7f), kOrderSmall);
    fx->targetSpriteGem =
        AddSprite(root, "targetSpriteGem", "", {0.9f, 0.9f}, kWhite.WithAlpha(0.7f), kOrderSmall);
    // Both pictures get the same swell and fade, so the effect looks alike whichever of the two is
    // given a sprite. They grow from 0.9 to 0.9 * 1.8 = 1.62 cells.
    for (SpriteRenderer* sr : {fx->targetSprite, fx->targetSpriteGem}) {
        Tweens::Scale(*sr->transform(), 1.8f, 0.5f).SetEase(Ease::OUT_QUAD).SetLink(*sr);
        FadeOut(sr, 0.5f);
    }
    fx->ringSprite = AddSprite(root, "ringSprite", "ring", {2.2f, 2.2f}, kWhite, kOrderSmall + 1);
    // Shrinks the ring from 2.2 to 2.2 * 0.35 = 0.77 cells, a little inside the tile-sized
    // picture. It does not fade and stays at that size until the root goes.
    Tweens::Scale(*fx->ringSprite->transform(), 0.35f, 0.45f).SetEase(Ease::IN_QUAD).SetLink(*fx->ringSprite);
    Burst sparks = Sparks(kWhite, 8, 3.0f);
    sparks.radius = 0.4f;
    AddBurst(root, "Sparks", sparks);
    Lifetime(root, 1.0f);
}

void BuildMixingBombs(GameObject& root, bool vertical) {
    auto* fx = root.AddComponent<PatMixingBombs>();
    // Half the distance between the two bombs: at -0.5 and +0.5 they start one cell apart with the
    // root midway. The first bomb is the left one, or the lower one when vertical.
    const Vector3 apart = vertical ? Vector3{0.0f, 0.5f, 0.0f} : Vector3{0.5f, 0.0f, 0.0f};
    fx->sprite1 = AddSprite(root, "sprite1", "", {0.9f, 0.9f}, kWhite, kOrderBlast);
    fx->sprite2 = AddSprite(root, "sprite2", "", {0.9f, 0.9f}, kWhite, kOrderBlast);
    fx->sprite1->transform()->SetLocalPosition(-apart);
    fx->sprite2->transform()->SetLocalPosition(apart);
    // The two bombs spin into each other and flare.
    for (SpriteRenderer* sr : {fx->sprite1, fx->sprite2}) {
        // IN_BACK pulls the bombs slightly apart before they rush together at the root's centre.
        Tweens::MoveLocal(*sr->transform(), Vector3{}, 0.35f).SetEase(Ease::IN_BACK).SetLink(*sr);
        Tweens::RotateLocal(*sr->transform(), 360.0f, 0.35f).SetRelative().SetLink(*sr);
        // Delayed by the 0.35 s of the move and the spin, so the bombs shrink away only after they
        // have met.
        Tweens::Scale(*sr->transform(), 0.0f, 0.2f).SetDelay(0.35f).SetLink(*sr);
    }
    SpriteRenderer* flare = AddSprite(root, "Flare", "glow", {0.3f, 0.3f}, kWhite, kOrderBlast + 1);
    // The flare begins just before the bombs meet, at 0.3 s, and grows from 0.3 to 2.4 cells by
    // 0.65 s, hiding them as they shrink. Its fade runs from 0.55 s to 0.85 s, inside the
    // one-second life.
    Tweens::Scale(*flare->transform(), 8.0f, 0.35f).SetDelay(0.3f).SetLink(*flare);
    FadeOut(flare, 0.3f).SetDelay(0.55f);
    Lifetime(root, 1.0f);
}

void BuildGenCoinJarBurstCoins(GameObject& root) {
    auto* fx = root.AddComponent<PatGenCoinJarBurstCoins>();
    fx->gp_tile = AddSprite(root, "gp_tile", "", {0.9f, 0.9f}, kWhite, kOrderSmall);
    Tweens::ShakeRotation(*fx->gp_tile->transform(), 0.4f, 25.0f).SetLink(*fx->gp_tile);
    Burst coins;
    coins.sprite = EffectArt::kCoin;
    coins.count = 8;
    coins.direction = 90.0f;
    // A cone around straight up. A coin leaving upwards at 5.5 under a gravity of 12 peaks after
    // about 0.46 s, so within the default life of 0.4 to 0.7 s the coins rise and at most begin to
    // fall.
    coins.spread = 70.0f;
    coins.speedMin = 3.5f;
    coins.speedMax = 5.5f;
    coins.gravity = {0.0f, -12.0f};
    coins.sizeMin = 0.22f;
    coins.sizeMax = 0.3f;
    coins.endSize = 0.8f;
    AddBurst(root, "Coins", coins);
    Lifetime(root, 1.0f);
}

// ---- effects of content only -------------------------------------------------------------

using Builder = std::function<void(GameObject&)>;

// Returns a builder for a round blast in which sizes, speeds and times follow from `radius` and
// `seconds`. With radius 1.5 and 0.9 s the flash grows to 3.3 cells in 0.45 s, the ring to 3.0 in
// 0.54 s, and the fire flies at 2.25 to 6.
Builder Explosion(Color core, Color edge, float radius, int debris, float seconds) {
    // Captures by value, because the builder is kept in the catalogue and runs long after this
    // call's arguments are gone.
    return [=](GameObject& root) {
        AddFlash(root, core, 0.5f, radius * 2.2f, seconds * 0.5f, kOrderBlast);
        AddShockRing(root, edge, radius, seconds * 0.6f, kOrderBlast + 1);
        Burst fire;
        fire.count = debris;
        fire.color = core;
        fire.colorAlt = edge;
        fire.speedMin = radius * 1.5f;
        fire.speedMax = radius * 4.0f;
        fire.drag = 3.0f;
        fire.sizeMin = 0.3f;
        fire.sizeMax = 0.6f;
        fire.endSize = 0.1f;
        fire.additive = true;
        fire.order = kOrderBlast;
        AddBurst(root, "Fire", fire);
        // Integer division: 18 fire particles come with 9 shards. The shards keep the preset's
        // kOrderSmall and so draw beneath the fire and the flash.
        AddBurst(root, "Debris", Shards(kRockDark, kSteel, debris / 2, radius * 3.5f));
        Lifetime(root, seconds);
    };
}

// Returns a builder for pieces of a broken thing: the Shards preset with another sprite, and a
// flash if asked for. Only the pointer `sprite` is captured, not its text, so it must point to a
// string that lives as long as the catalogue, such as the EffectArt constants.
Builder Fragments(Color color, std::optional<Color> alt, const char* sprite, int count, float speed,
                  float seconds, bool flash) {
    return [=](GameObject& root) {
        if (flash) {
            AddFlash(root, color, 0.6f, 1.4f, 0.3f, kOrderSmall);
        }
        Burst b = Shards(color, alt, count, speed);
        b.sprite = sprite;
        AddBurst(root, "Fragments", b);
        Lifetime(root, seconds);
    };
}

// Returns a builder for a light burst of sparks in one colour. A `flashSize` of zero or less
// leaves the flash out; otherwise the flash takes half of `seconds`.
Builder SparkleBurst(Color color, int count, float speed, float seconds, float flashSize) {
    return [=](GameObject& root) {
        if (flashSize > 0.0f) {
            AddFlash(root, color, 0.4f, flashSize, seconds * 0.5f, kOrderSmall);
        }
        AddBurst(root, "Sparks", Sparks(color, count, speed));
        Lifetime(root, seconds);
    };
}

// `perColour` is counted once for each of the six colours, so 10 means 60 sparks in six particle
// systems. Their top speed is three times the radius, so a larger blast also throws them faster.
void BuildRainbow(GameObject& root, float radius, int perColour, float seconds) {
    AddFlash(root, kWhite, 0.6f, radius * 2.0f, seconds * 0.5f, kOrderTop);
    AddShockRing(root, kWhite, radius, seconds * 0.5f, kOrderTop);
    for (int c = 0; c < 6; ++c) {
        Burst b = Sparks(kRainbow[c], perColour, radius * 3.0f);
        b.order = kOrderTop;
        AddBurst(root, "Colour", b);
    }
    Lifetime(root, seconds);
}

void BuildColorForm(GameObject& root) {
    // Six colours swirl in and the bomb appears (the tile shows again after 1.2 s).
    for (int c = 0; c < 6; ++c) {
        GameObject* arm = GameObject::Create("Arm", &root);
        // The arms stand 60 degrees apart, at 0 to 300, spreading the dots evenly round the
        // circle.
        arm->transform()->SetLocalRotationDegrees(60.0f * static_cast<float>(c));
        SpriteRenderer* dot = AddSprite(*arm, "Dot", "glow", {0.45f, 0.45f}, kRainbow[c], kOrderSmall);
        dot->transform()->SetLocalPosition(Vector3{1.2f, 0.0f, 0.0f});
        // The arm makes one and a half turns while its dot slides from 1.2 cells out to the
        // centre. Equal duration and easing on both tweens keep them in step, which makes the path
        // a spiral.
        Tweens::RotateLocal(*arm->transform(), 540.0f, 1.2f)
            .SetRelative()
            .SetEase(Ease::IN_QUAD)
            .SetLink(*arm);
        Tweens::MoveLocal(*dot->transform(), Vector3{}, 1.2f).SetEase(Ease::IN_QUAD).SetLink(*dot);
    }
    SpriteRenderer* pop = AddSprite(root, "Pop", "glow", {0.2f, 0.2f}, kWhite, kOrderSmall + 1);
    // The pop starts 0.1 s before the dots arrive and swells from 0.2 to 1.8 cells by 1.4 s; its
    // fade ends at 1.6 s, before the root goes at 1.8 s.
    Tweens::Scale(*pop->transform(), 9.0f, 0.3f).SetDelay(1.1f).SetLink(*pop);
    FadeOut(pop, 0.3f).SetDelay(1.3f);
    Lifetime(root, 1.8f);
}

void BuildKeyReveal(GameObject& root) {
    SpriteRenderer* rays =
        AddSprite(root, "Rays", EffectArt::kRay, {3.5f, 3.5f}, kGold.WithAlpha(0.8f), kOrderTop);
    // Linear easing keeps the rays turning at an even pace for the whole 2.5 s.
    Tweens::RotateLocal(*rays->transform(), 120.0f, 2.5f).SetRelative().SetEase(Ease::LINEAR).SetLink(*rays);
    // 1.7 s of delay plus 0.8 s of fading ends exactly with the root's 2.5 s, so a shorter
    // lifetime would cut the rays off while still visible.
    FadeOut(rays, 0.8f).SetDelay(1.7f);
    AddFlash(root, kPaleGold, 0.5f, 3.0f, 1.0f, kOrderTop);
    AddBurst(root, "Sparks", Sparks(kGold, 24, 5.0f));
    Lifetime(root, 2.5f);
}

void BuildSwap(GameObject& root) {
    // A short whoosh across the swapped pair (turned for vertical swaps by the board).
    SpriteRenderer* s =
        AddSprite(root, "Whoosh", EffectArt::kStreak, {0.3f, 0.35f}, kWhite.WithAlpha(0.6f), kOrderSmall);
    // Stretches only along x, from 0.3 to 1.8 cells; the fade starts at 0.1 s, just before the
    // stretch ends at 0.12 s.
    Tweens::Scale(*s->transform(), Vector3{6.0f, 1.0f, 1.0f}, 0.12f).SetLink(*s);
    FadeOut(s, 0.15f).SetDelay(0.1f);
    Lifetime(root, 0.35f);
}

void BuildMineBurst(GameObject& root) {
    // A fireball the mine throws at a cell (the mine moves and removes it).
    AddSprite(root, "Ball", "glow", {0.9f, 0.9f}, kFire, kOrderBlast);
    Burst trail = Sparks(kFireHot, 0, 0.6f);
    trail.rate = 40.0f;
    trail.duration = 3.0f;
    AddBurst(root, "Trail", trail);
    // An upper limit for a fireball that is not removed sooner; it leaves a second after the
    // trail's 3 s of emission.
    Lifetime(root, 4.0f);
}

void BuildCoinBurst(GameObject& root) {
    // A coin popping out of the jar towards a cell (the jar may also move and scale it); it
    // fades on its own so that it never stays behind.
    SpriteRenderer* coin = AddSprite(root, "Coin", EffectArt::kCoin, {0.55f, 0.55f}, kWhite, kOrderTop);
    // The coin is gone at 0.8 s; the root stays until 1.2 s so that the last trail sparks, emitted
    // up to 0.6 s, can die out.
    FadeOut(coin, 0.3f).SetDelay(0.5f);
    Burst trail = Sparks(kPaleGold, 0, 0.4f);
    trail.rate = 30.0f;
    trail.duration = 0.6f;
    AddBurst(root, "Trail", trail);
    Lifetime(root, 1.2f);
}

void BuildTrafficLightDestroy(GameObject& root) {
    AddFlash(root, Color::FromBytes(255, 90, 80), 0.5f, 2.0f, 0.4f, kOrderBlast);
    AddBurst(root, "Glass",
             Shards(Color::FromBytes(255, 120, 90), Color::FromBytes(120, 255, 140), 12, 4.0f));
    // The ray the light's content may shoot; hidden until then.
    GameObject* rayRoot = GameObject::Create("ExpandingRay", &root);
    // The component sits on this child and not on the effect's root, so code that holds the root
    // has to look among its children.
    auto* fx = rayRoot->AddComponent<PatTrafficLightDestroy>();
    SpriteRenderer* ray =
        AddSprite(*rayRoot, "expandingRayObj", EffectArt::kStreak, {1.0f, 0.5f}, kWhite, kOrderBlast);
    fx->expandingRayObj = ray->gameObject();
    Lifetime(root, 1.0f);
}

// One effect: its name without the prefix, and the function that fills a new root object for it.
struct Entry {
    const char* name;
    Builder build;
};

// The table is built once, on the first call, and shared by Names and RegisterAll. Building it
// only stores the functions; no effect object is made here. A new effect needs just an entry in
// this list, with a name of its own.
const std::vector<Entry>& Catalogue() {
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> e;
        e.push_back({"PatTileDestroy", BuildTileDestroy});
        e.push_back(
            {"PatTileDestroyByBomb", Fragments(kWhite, kSteel, EffectArt::kShard, 10, 5.0f, 0.9f, true)});
        e.push_back({"PatBombForm", BuildBombForm});
        e.push_back({"PatBombColorForm", BuildColorForm});
        e.push_back({"PatBombGeneralDestroy", SparkleBurst(kWhite, 12, 5.0f, 0.8f, 2.0f)});
        e.push_back({"PatBombLineHDestroy", [](GameObject& r) { BuildLineDestroy(r, true, false); }});
        e.push_back({"PatBombLineVDestroy", [](GameObject& r) { BuildLineDestroy(r, false, true); }});
        e.push_back({"PatBombLineXDestroy", [](GameObject& r) { BuildLineDestroy(r, true, true); }});
        e.push_back({"PatBombSmallDestroy", Explosion(kFireHot, kFire, 1.5f, 18, 0.9f)});
        e.push_back({"PatBombLargeDestroy", Explosion(kFireHot, kFire, 2.5f, 30, 1.1f)});
        e.push_back({"PatBombColorDestroy", [](GameObject& r) { BuildRainbow(r, 2.0f, 5, 1.2f); }});
        e.push_back({"PatBombColorLightning", [](GameObject& r) { BuildColorLightning(r, 0.55f, 1.0f); }});
        e.push_back(
            {"PatBombColorLightningFast", [](GameObject& r) { BuildColorLightning(r, 0.35f, 0.8f); }});
        e.push_back({"PatBombColorColorDestroy", [](GameObject& r) { BuildRainbow(r, 6.0f, 10, 2.0f); }});
        e.push_back(
            {"PatBombColorLockedLayer", Fragments(kIce, kIceDeep, EffectArt::kShard, 12, 4.0f, 0.9f, true)});
        e.push_back({"PatBombRandomDestroy", BuildRandomDestroy});
        e.push_back({"PatMixingBombsH", [](GameObject& r) { BuildMixingBombs(r, false); }});
        e.push_back({"PatMixingBombsV", [](GameObject& r) { BuildMixingBombs(r, true); }});
        e.push_back({"PatLockDestroy", Fragments(kSteel, kWhite, EffectArt::kShard, 10, 4.0f, 0.9f, true)});
        e.push_back(
            {"PatBlock1Destroy", Fragments(kRock, kRockDark, EffectArt::kChunk, 10, 4.0f, 0.9f, false)});
        e.push_back(
            {"PatBlock2Destroy", Fragments(kRock, kRockDark, EffectArt::kChunk, 14, 4.5f, 0.9f, false)});
        e.push_back(
            {"PatBlock3Destroy", Fragments(kRock, kRockDark, EffectArt::kChunk, 18, 5.0f, 1.0f, false)});
        e.push_back(
            {"PatBlockWebDestroy", Fragments(kWhite, kSteel, EffectArt::kStrand, 10, 3.0f, 0.8f, false)});
        e.push_back({"PatFrozenCrack", Fragments(kIce, kWhite, EffectArt::kShard, 5, 2.5f, 0.6f, false)});
        e.push_back({"PatFrozenDestroy", Fragments(kIce, kIceDeep, EffectArt::kShard, 14, 4.5f, 0.9f, true)});
        e.push_back({"PatCoinMove", BuildCoinMove});
        e.push_back({"PatCoinDestroy", SparkleBurst(kGold, 10, 3.0f, 0.7f, 1.2f)});
        e.push_back({"PatCoinGain", SparkleBurst(kPaleGold, 6, 2.0f, 0.6f, 1.0f)});
        e.push_back({"PatCoinBurst", BuildCoinBurst});
        e.push_back({"PatGenCoinJarBurstCoins", BuildGenCoinJarBurstCoins});
        e.push_back(
            {"PatGenCoinJarDestroy", Fragments(kIce, kGold, EffectArt::kShard, 14, 4.5f, 1.0f, true)});
        e.push_back({"PatMineBurst", BuildMineBurst});
        e.push_back({"PatMine1Destroy", Explosion(kFireHot, kFire, 1.0f, 12, 0.8f)});
        e.push_back({"PatMine2Destroy", Explosion(kFireHot, kFire, 1.3f, 16, 0.9f)});
        e.push_back({"PatMine3Destroy", Explosion(kFireHot, kFire, 1.6f, 20, 1.0f)});
        e.push_back(
            {"PatShieldDestroy", Fragments(kShield, kWhite, EffectArt::kShard, 12, 4.0f, 0.9f, true)});
        e.push_back({"PatTrafficLightToggle", SparkleBurst(kWhite, 4, 1.5f, 0.4f, 1.2f)});
        e.push_back({"PatTrafficLightDestroy", BuildTrafficLightDestroy});
        e.push_back({"PatBlockMovableDestroy",
                     Fragments(kWood, kRockDark, EffectArt::kChunk, 12, 4.0f, 0.9f, false)});
        e.push_back({"PatColorCubeFaceDestroy", SparkleBurst(kWhite, 6, 2.5f, 0.6f, 1.0f)});
        e.push_back({"PatColorCubeDestroy", [](GameObject& r) { BuildRainbow(r, 1.2f, 3, 0.9f); }});
        e.push_back({"PatColorDestroyerLightBeam", BuildLightBeam});
        e.push_back({"PatBombIceBurst", SparkleBurst(kIce, 12, 4.0f, 0.8f, 2.2f)});
        e.push_back(
            {"PatBombIceDestroy", Fragments(kIce, kIceDeep, EffectArt::kShard, 18, 5.0f, 1.0f, true)});
        e.push_back({"PatLadyBugMove", BuildLadyBugMove});
        e.push_back({"PatBackTileFrags", Fragments(kBack, kWhite, EffectArt::kChunk, 6, 2.5f, 0.7f, false)});
        e.push_back({"PatSwap", BuildSwap});
        e.push_back({"PatTileShuffle", BuildTileShuffle});
        e.push_back({"PatKeyBigReveal", BuildKeyReveal});
        return e;
    }();
    return entries;
}

} // namespace

// Lists the catalogue's names in its order and without kPrefix, so a caller has to add the prefix
// to get the registered name. The path and snake templates are not in the list, although
// RegisterAll registers them as well.
const std::vector<std::string>& EffectPrefabs::Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Entry& e : Catalogue()) {
            out.emplace_back(e.name);
        }
        return out;
    }();
    return names;
}

void EffectPrefabs::RegisterAll() {
    // Comes first because the builders look up their sprites by name as they run, so the pictures
    // must exist before an effect can be built.
    EffectArt::EnsureSprites();
    for (const Entry& e : Catalogue()) {
        Prefabs::Register(std::string(kPrefix) + e.name, e.build);
    }
    GamePathManager::RegisterTemplates();
    GameSnakeManager::RegisterTemplates();
}

} // namespace km
