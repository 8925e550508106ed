/*
 * Spawns effects from the prefab catalogue, runs the application in small fixed frames and checks
 * where they are, how they look and when they remove themselves. The fixture resets the
 * application around each test and registers the prefabs before anything is spawned. Effects that
 * need a target are spawned first and then shot or set up, and the checks follow along the time
 * since that call. The last tests build a headless room and let real tiles start the effects, to
 * see that colour and picture are passed on.
 */
#include "board/board_test_support.h"
#include "effects/effect_prefabs.h"
#include "effects/effect_support.h"
#include "effects/pat_bomb_color_lightning.h"
#include "effects/pat_bomb_line_destroy.h"
#include "effects/pat_bomb_random_move.h"
#include "effects/pat_coin_move.h"
#include "effects/pat_color_destroyer_light_beam.h"
#include "effects/pat_img_shadow_effect.h"
#include "effects/pat_sprite_carriers.h"
#include "effects/pat_tile_destroy.h"
#include "effects/pat_tile_shuffle.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ref.h"
#include "engine/core/prefabs.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "tiles/tile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace km {
namespace {

// Simulated seconds per frame. A moment can only be hit to about one frame, which is why many
// checks use a tolerance or wait slightly longer than the nominal time.
constexpr float kStep = 0.01f;

class Effects : public ::testing::Test {
protected:
    void SetUp() override {
        Application::ResetForTests();
        EffectPrefabs::RegisterAll();
        board = GameObject::Create("Board");
    }
    void TearDown() override { Application::ResetForTests(); }

    GameObject* Spawn(const std::string& name, Vector3 at) {
        return Prefabs::Instantiate(EffectPrefabs::kPrefix + name, board, at);
    }
    // Runs whole frames for `seconds` (plus rounding).
    static void Run(float seconds) {
        // Rounded rather than cut off, because a float division such as 0.85 by 0.01 can land just
        // below the whole number and would lose a frame.
        const int frames = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < frames; ++i) {
            Application::RunFrame(kStep);
        }
    }
    // Compares x and y only. Depth is left out because some parts are drawn at another z, such as
    // the beam's tail at -1.5.
    static void ExpectNear(Vector3 a, Vector3 b, float tolerance = 0.02f) {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
    }

    GameObject* board = nullptr;
};

TEST_F(Effects, EveryCatalogueEffectSpawnsAndRemovesItselfWithoutTouchingTheGameDraws) {
    ASSERT_GE(EffectPrefabs::Names().size(), 48u);
    Random::InitState(77);
    // Takes the first draw that seed 77 gives and then seeds again, so the sequence starts over.
    // If no effect draws from this generator, the next draw at the end of the test is the same
    // number.
    const int expected = [] {
        Random::InitState(77);
        const int v = Random::Range(0, 1 << 30);
        Random::InitState(77);
        return v;
    }();
    // These references turn empty when their object is destroyed, so the test can ask whether an
    // effect is gone. Raw pointers would dangle.
    std::vector<ObjectRef<GameObject>> spawned;
    for (const std::string& name : EffectPrefabs::Names()) {
        GameObject* fx = Spawn(name, Vector3{4.0f, 5.0f, 0.0f});
        ASSERT_NE(fx, nullptr) << name;
        spawned.emplace_back(fx);
    }
    // The effects whose code shoots them, shot as their rules do.
    for (auto& ref : spawned) {
        GameObject* fx = ref.Get();
        if (auto* ray = fx->GetComponent<PatBombColorLightning>()) {
            // The delay of 0.3 s is longer than the first run of 0.2 s, so the ray has not been
            // shown yet when the effects are first checked.
            ray->ShootWithDelay(Vector3{0.0f, 0.0f, 0.0f}, Vector3{4.0f, 5.0f, 0.0f}, 0.3f);
        } else if (auto* shot = fx->GetComponent<PatBombRandomMove>()) {
            shot->Shoot(Vector3{8.0f, 11.0f, 0.0f}, Vector3{4.0f, 5.0f, 0.0f});
        } else if (auto* coin = fx->GetComponent<PatCoinMove>()) {
            coin->Shoot(Vector3{0.0f, 0.0f, 0.0f}, Vector3{4.0f, 5.0f, 0.0f});
        } else if (auto* beam = fx->GetComponent<PatColorDestroyerLightBeam>()) {
            beam->Shoot(Vector3{4.0f, 5.0f, 0.0f}, Vector3{1.0f, 1.0f, 0.0f});
        } else if (auto* shuffle = fx->GetComponent<PatTileShuffle>()) {
            shuffle->Setup(2, 4, 0.5f, 0.3f);
        }
    }
    Run(0.2f);
    int drawing = 0;
    for (auto& ref : spawned) {
        ASSERT_TRUE(ref) << "an effect went before its first moments";
        for (ParticleSystem* ps : ref.Get()->GetComponentsInChildren<ParticleSystem>()) {
            // Adds one for each particle system that has live particles, not the number of
            // particles, so one rich burst cannot make up for many silent ones.
            drawing += ps->particleCount() > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(drawing, 30) << "the bursts start on the effects' first frame";
    // Brings the total to 9.2 s, by which time every effect must have removed itself.
    Run(9.0f);
    for (std::size_t i = 0; i < spawned.size(); ++i) {
        EXPECT_FALSE(spawned[i]) << EffectPrefabs::Names()[i] << " is still there";
    }
    EXPECT_EQ(Random::Range(0, 1 << 30), expected) << "effects drew from the game's generator";
}

// The delay is 0.5 s, so the checks fall at 0.3 s (hidden), 0.6 s (full length), 1.45 s
// (shrinking) and 1.65 s (no length left).
TEST_F(Effects, ColourLightningStaysHiddenUntilShotThenSpansTargetToBombAndShrinks) {
    const Vector3 bomb{1.0f, 2.0f, 0.0f};
    const Vector3 target{4.0f, 6.0f, 0.0f}; // 5 cells away
    GameObject* fx = Spawn("PatBombColorLightning", target);
    auto* ray = fx->GetComponent<PatBombColorLightning>();
    ray->ShootWithDelay(bomb, target, 0.5f);
    Run(0.3f);
    EXPECT_FALSE(ray->shown());
    EXPECT_FALSE(fx->GetComponentInChildren<SpriteRenderer>()->enabled());
    Run(0.3f);
    ASSERT_TRUE(ray->shown());
    Transform& t = *ray->patLightning->transform();
    // The x scale is the distance times 0.15. Target and bomb are 3 and 4 apart on the axes, so 5
    // apart, which gives 0.75.
    EXPECT_NEAR(t.localScale().x, 5.0f * 0.15f, 1e-4f);
    EXPECT_NEAR(fx->transform()->localRotationDegrees(), -EffectSupport::Angle(target, bomb), 1e-3f);
    // The far end of the drawing lies on the bomb.
    const Vector3 farEnd = t.TransformPoint(Vector3{1.0f / ray->rayScale, 0.0f, 0.0f});
    ExpectNear(farEnd, bomb);
    Run(0.85f); // 0.95 s after the shot: shrinking
    EXPECT_LT(t.localScale().x, 0.75f);
    EXPECT_GT(t.localScale().x, 0.0f);
    Run(0.2f);
    EXPECT_NEAR(t.localScale().x, 0.0f, 1e-4f);
}

TEST_F(Effects, RandomBombShotFliesAlongABentCurveOntoTheTargetInItsTime) {
    const Vector3 bomb{7.0f, 2.0f, 0.0f};
    const Vector3 target{1.0f, 5.0f, 0.0f};
    GameObject* fx = Spawn("PatBombRandomDestroy", target);
    ObjectRef<GameObject> alive(fx);
    auto* shot = fx->GetComponent<PatBombRandomMove>();
    shot->Shoot(bomb, target);
    const float d = Vector3::Distance(bomb, target);
    // The flight time grows with distance: here the distance is about 6.71, so it takes about 0.77
    // s.
    EXPECT_NEAR(shot->movementDuration, 0.3f + d * 0.07f, 1e-5f);
    Transform& mover = *shot->movePt->transform();
    // The effect is spawned at the target, but shooting moves its flying part back to the bomb at
    // once.
    ExpectNear(mover.position(), bomb);
    Run(shot->movementDuration / 2.0f);
    // Halfway through (eased in, so behind the middle), off the straight line: the bomb lies
    // to the right, so the curve bends anticlockwise about the target (above the line here).
    const Vector3 p = mover.position();
    const Vector3 line = bomb - target;
    // The sign of the cross product tells the side of the line from target to bomb, here (6, -3).
    // The point (4, 3.5) on the line gives 0, while (4, 4) above it gives 3, so a positive value
    // means the curve bends upwards.
    const float cross = line.x * (p.y - target.y) - line.y * (p.x - target.x);
    EXPECT_GT(cross, 0.05f);
    Run(shot->movementDuration / 2.0f + 0.02f);
    ExpectNear(mover.position(), target);
    // The effect outlives its flight: it is still there 3.42 s after the nominal arrival and gone
    // by 3.62 s.
    Run(3.5f - 0.1f);
    EXPECT_TRUE(alive);
    Run(0.2f);
    EXPECT_FALSE(alive);
}

// Bomb and target share the same x, so there is no side to bend to: the shot keeps its x and moves
// at an even speed, unlike the curved one.
TEST_F(Effects, StraightRandomShotFlyingDownIsLinearAndTurnedRound) {
    GameObject* fx = Spawn("PatBombRandomDestroy", Vector3{3.0f, 1.0f, 0.0f});
    auto* shot = fx->GetComponent<PatBombRandomMove>();
    shot->Shoot(Vector3{3.0f, 9.0f, 0.0f}, Vector3{3.0f, 1.0f, 0.0f});
    Transform& mover = *shot->movePt->transform();
    EXPECT_NEAR(mover.localRotationDegrees(), 180.0f, 1e-4f);
    Run(shot->movementDuration / 4.0f);
    EXPECT_NEAR(mover.position().x, 3.0f, 1e-4f);
    // Eight cells take 0.86 s, so a quarter is 21.5 frames. Being half a frame off shifts the shot
    // by about 0.05 cells, which the tolerance covers.
    EXPECT_NEAR(mover.position().y, 9.0f - 2.0f, 0.1f); // a quarter of the way, linear
}

TEST_F(Effects, CoinFliesToTheCounterAtItsSpeedAndHides) {
    const Vector3 counter{0.0f, 13.0f, 0.0f};
    GameObject* fx = Spawn("PatCoinMove", counter);
    ObjectRef<GameObject> alive(fx);
    auto* coin = fx->GetComponent<PatCoinMove>();
    ASSERT_NE(coin->movePt, nullptr);
    ASSERT_NE(coin->gp_tile, nullptr);
    coin->Shoot(Vector3{0.0f, 3.0f, 0.0f}, counter);
    // The way from y 3 to y 13 is ten units and takes one second.
    EXPECT_NEAR(coin->movementDuration, 1.0f, 1e-5f);
    ExpectNear(coin->movePt->transform()->position(), Vector3{0.0f, 3.0f, 0.0f});
    Run(0.5f);
    EXPECT_FALSE(coin->arrived());
    Run(0.52f);
    EXPECT_TRUE(coin->arrived());
    // Only the flying part is hidden on arrival. The effect object itself stays until about two
    // seconds after the shot: it is there at 1.97 s and gone by 2.07 s.
    EXPECT_FALSE(coin->movePt->activeSelf());
    Run(0.95f);
    EXPECT_TRUE(alive);
    Run(0.1f);
    EXPECT_FALSE(alive);
}

TEST_F(Effects, DestroyerBeamGrowsAndSwingsOntoItsTarget) {
    const Vector3 destroyer{4.0f, 0.0f, 0.0f};
    const Vector3 target{1.0f, 4.0f, 0.0f}; // 5 away
    GameObject* fx = Spawn("PatColorDestroyerLightBeam", destroyer);
    ObjectRef<GameObject> alive(fx);
    auto* beam = fx->GetComponent<PatColorDestroyerLightBeam>();
    beam->Shoot(destroyer, target);
    const float a = EffectSupport::Angle(destroyer, target);
    EXPECT_NEAR(beam->segment->transform()->localScale().y, 2.0f, 1e-4f);
    // The absolute value is taken because the beam may start on either side of its final
    // direction. Only the size of the offset is checked.
    EXPECT_NEAR(std::fabs(fx->transform()->localRotationDegrees() - (180.0f - a)), 45.0f, 1e-3f);
    Run(0.25f);
    EXPECT_NEAR(beam->segment->transform()->localScale().y, 3.5f, 0.1f);
    EXPECT_NEAR(std::fabs(fx->transform()->localRotationDegrees() - (180.0f - a)), 22.5f, 1.0f);
    // The total of 0.52 s is just past the end of the swing, so the beam must have its full length
    // and no longer be moving.
    Run(0.27f);
    EXPECT_NEAR(beam->segment->transform()->localScale().y, 5.0f, 1e-3f);
    EXPECT_NEAR(beam->lightTail->transform()->localPosition().z, -1.5f, 1e-5f);
    // The tail sits on the target and the beam's end reaches it.
    ExpectNear(beam->lightTail->transform()->position(), target);
    Run(2.0f);
    EXPECT_FALSE(alive);
}

TEST_F(Effects, ShuffleCrossFadesTheTwoColoursAndGoes) {
    GameObject* fx = Spawn("PatTileShuffle", Vector3{2.0f, 2.0f, 0.0f});
    ObjectRef<GameObject> alive(fx);
    auto* shuffle = fx->GetComponent<PatTileShuffle>();
    // Goes from colour 2 to colour 5, with a fade of 0.5 s after a wait of 0.2 s. The fade is
    // therefore halfway at 0.45 s and over at 0.7 s.
    shuffle->Setup(2, 5, 0.5f, 0.2f);
    // Colours count from 1 and the sprite list from 0, so colour 2 is at index 1 and colour 5 at
    // index 4.
    EXPECT_EQ(shuffle->fromSR->sprite, shuffle->subTypeSprites[1]);
    EXPECT_EQ(shuffle->toSR->sprite, shuffle->subTypeSprites[4]);
    Run(0.1f);
    EXPECT_NEAR(shuffle->fromSR->color.a, 1.0f, 1e-4f);
    EXPECT_NEAR(shuffle->toSR->color.a, 0.0f, 1e-4f);
    Run(0.35f); // halfway through the cross-fade
    EXPECT_NEAR(shuffle->fromSR->color.a, 0.5f, 0.05f);
    EXPECT_NEAR(shuffle->toSR->color.a, 0.5f, 0.05f);
    // The old picture slides out along the direction while the new one comes in from the opposite
    // side, so at half time they are half a step to either side of the centre.
    const Vector3 half = shuffle->slideDirection() * 0.5f;
    ExpectNear(shuffle->fromSR->transform()->localPosition(), half, 0.05f);
    ExpectNear(shuffle->toSR->transform()->localPosition(), -half, 0.05f);
    Run(0.25f);
    ExpectNear(shuffle->toSR->transform()->localPosition(), Vector3{}, 1e-3f);
    // At 0.82 s, a little after the fade has ended, the effect must have removed itself.
    Run(0.12f);
    EXPECT_FALSE(alive);
}

TEST_F(Effects, ShadowOverlayKeepsTheLongerTimeAndHidesWhenItRunsOut) {
    GameObject* hud = GameObject::Create("Shadow");
    GameObject* overlay = GameObject::Create("Overlay", hud);
    auto* shadow = hud->AddComponent<PatImgShadowEffect>();
    shadow->overlay = overlay;
    shadow->EnableForDuration(1.0f);
    // The shorter second call must not cut the first one short. At 0.9 s the overlay is still
    // showing, which it would not be had 0.4 s replaced 1.0 s.
    shadow->EnableForDuration(0.4f);
    EXPECT_FLOAT_EQ(shadow->timeRemain, 1.0f);
    Run(0.9f);
    EXPECT_TRUE(overlay->activeSelf());
    Run(0.2f);
    EXPECT_FALSE(overlay->activeSelf());
}

TEST_F(Effects, BurstsTakeTheColourTheSpawnerSetsRightAfterSpawning) {
    test::HeadlessRoom room(LevelStrArray{test::LayerString({"bbb", "bbb", "bbb"}, test::LayoutCodes())}, 1);
    EffectPrefabs::RegisterAll();
    room.layer->subTypeColors = {Color::kWhite, Color::kRed, Color::kGreen, Color::kBlue};
    const Color juice = Color::FromBytes(10, 200, 30);
    GameObject* burst = Prefabs::Instantiate("Prefabs/Particles/PatTileDestroy", nullptr, Vector3{});
    // The colour is set between spawning and the first frame. Particles are emitted on that frame,
    // so they already carry it.
    burst->GetComponent<PatTileDestroy>()->UpdateJuiceColor(juice);
    GameObject* line = Prefabs::Instantiate("Prefabs/Particles/PatBombLineHDestroy", nullptr, Vector3{});
    // Colour 3 is looked up in the room's table set above, where index 3 is blue.
    line->GetComponent<PatBombLineDestroy>()->SetColor(room.layer, 3);
    Application::RunFrame(kStep);
    ParticleSystem* drops = burst->GetComponent<PatTileDestroy>()->juicePS;
    ASSERT_GT(drops->particleCount(), 0u);
    EXPECT_EQ(drops->particles().front().color, juice);
    int coloured = 0;
    for (ParticleSystem* ps : line->GetComponentsInChildren<ParticleSystem>()) {
        ASSERT_GT(ps->particleCount(), 0u);
        const bool stars = ps->gameObject()->name == PatBombLineDestroy::kStarsName;
        // The two sides must agree: a system is blue exactly when it is not the stars, which keep
        // a colour of their own.
        EXPECT_EQ(ps->particles().front().color == Color::kBlue, !stars) << ps->gameObject()->name;
        coloured += stars ? 0 : 1;
    }
    EXPECT_EQ(coloured, 2);
}

TEST_F(Effects, TilesHandTheirEffectsTheirColourAndPicture) {
    test::HeadlessRoom room(LevelStrArray{test::LayerString({"bbbb", "bbbb", "bbbb"}, test::LayoutCodes())},
                            2);
    ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    EffectPrefabs::RegisterAll();
    GameLayer* layer = room.layer;
    // Each entry differs in its red byte, so an effect that picked a neighbouring index would show
    // up as a wrong colour.
    layer->subTypeColors = {Color::kWhite,
                            Color::FromBytes(1, 0, 0),
                            Color::FromBytes(2, 0, 0),
                            Color::FromBytes(3, 0, 0),
                            Color::FromBytes(4, 0, 0),
                            Color::FromBytes(5, 0, 0),
                            Color::FromBytes(6, 0, 0)};
    // A matched gem bursts in its colour.
    Tile* gem = layer->gameWorld->TileAt(1, 1);
    ASSERT_NE(gem, nullptr);
    // Read before the gem is destroyed, as its state should not be relied on afterwards.
    const int colour = gem->currentSubType;
    // The kind of removal is set first, because the burst expected here is the one for a match.
    gem->deleteEffect = TILE_DELETE_EFFECT::MATCH;
    gem->TileDestroy();
    const std::vector<PatTileDestroy*> bursts = FindObjectsOfType<PatTileDestroy>();
    ASSERT_EQ(bursts.size(), 1u);
    // The start colours are checked instead of live particles because no frame has run since the
    // burst was spawned.
    EXPECT_EQ(bursts[0]->juicePS->startColor, layer->subTypeColors[static_cast<std::size_t>(colour)]);
    EXPECT_EQ(bursts[0]->ringPS->startColor, layer->subTypeColors[static_cast<std::size_t>(colour)]);
    // A forming bomb shows its own picture and a ring in its colour.
    Tile* old = layer->gameWorld->TileAt(2, 2);
    layer->RemoveTile(old);
    // The old tile was removed first so that the cell holds just the bomb. Its colour 4 is the
    // index the ring is checked against.
    Tile* bomb = layer->AddTile(2, 2, TILE_TYPE::BOMBSMALL, 4)->GetComponent<Tile>();
    bomb->PlayInitEffect();
    const std::vector<PatBombForm*> forms = FindObjectsOfType<PatBombForm>();
    ASSERT_EQ(forms.size(), 1u);
    ASSERT_NE(bomb->GetTileSprite(), nullptr);
    EXPECT_EQ(forms[0]->targetSprite->sprite, bomb->GetTileSprite()->sprite);
    EXPECT_EQ(forms[0]->ringSprite->color, layer->subTypeColors[4]);
}

TEST_F(Effects, LineBlastsOfBombsAndCakesComeInTheirColourWithTheirShake) {
    test::HeadlessRoom room(
        LevelStrArray{test::LayerString(std::vector<std::string>(6, "bbbbbb"), test::LayoutCodes())}, 4);
    ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    EffectPrefabs::RegisterAll();
    GameLayer* layer = room.layer;
    layer->fsm.ChangeState(GameLayer::fsmGameEnd); // only the tiles' own rules act
    // Switches off the camera movement only. The pass still notes a shake in progress, which the
    // last check of this test relies on.
    layer->destroyPass.shakeCamera = false;
    layer->subTypeColors = {Color::kWhite,
                            Color::FromBytes(1, 0, 0),
                            Color::FromBytes(2, 0, 0),
                            Color::FromBytes(3, 0, 0),
                            Color::FromBytes(4, 0, 0),
                            Color::FromBytes(5, 0, 0),
                            Color::FromBytes(6, 0, 0)};
    // The line effects spawned so far, each with the colour of its particles (but the stars).
    auto lineColours = [] {
        // Gathers one colour per streak, so the size of the list counts the streaks of all the
        // line effects alive at that moment.
        std::vector<Color> colours;
        for (PatBombLineDestroy* line : FindObjectsOfType<PatBombLineDestroy>()) {
            for (ParticleSystem* ps : line->gameObject()->GetComponentsInChildren<ParticleSystem>(true)) {
                if (ps->gameObject()->name != PatBombLineDestroy::kStarsName) {
                    colours.push_back(ps->startColor);
                }
            }
        }
        return colours;
    };
    // Swaps the tile of an occupied cell for a new one and returns its component. The cell must
    // hold a tile already, since that tile is removed first.
    auto place = [layer](int x, int y, TILE_TYPE type, int colour) {
        layer->RemoveTile(layer->gameWorld->TileAt(x, y));
        return layer->AddTile(x, y, type, colour)->GetComponent<Tile>();
    };
    place(0, 0, TILE_TYPE::BOMBHORIZONTAL, 4)->DestoryTileWithEffect(TILE_DELETE_EFFECT::MATCH, 0.0f);
    EXPECT_EQ(lineColours(), std::vector<Color>(2, layer->subTypeColors[4])) << "a row: two streaks";
    place(5, 5, TILE_TYPE::BOMBVERTICAL, 5)->DestoryTileWithEffect(TILE_DELETE_EFFECT::MATCH, 0.0f);
    // No frame has run since the first blast, so its two streaks are still there and the column's
    // two make four.
    EXPECT_EQ(lineColours().size(), 4u);
    EXPECT_EQ(lineColours().back(), layer->subTypeColors[5]);
    // Lets the bomb blasts and their shake run out, so that everything counted from here on comes
    // from the cake.
    Run(3.0f);
    ASSERT_TRUE(FindObjectsOfType<PatBombLineDestroy>().empty());
    ASSERT_FALSE(layer->destroyPass.shakeScreenInProgress);

    // A cleared cake blasts its two rows and two columns as line bombs do.
    for (const auto& [x, y] : {std::pair{2, 2}, {3, 2}, {2, 3}, {3, 3}}) {
        place(x, y, TILE_TYPE::BLOCKCAKE, -1);
    }
    // The pieces were placed one by one, so the cake's position is rebuilt before the layer is
    // asked whether a special tile is due.
    layer->RebuildCakePosition(0);
    ASSERT_TRUE(layer->AnySpecialTileNeedDestroy());
    layer->DestroySpecialTile();
    // The cake's blasts come about a second after the call: none at 0.9 s, all of them by 1.1 s.
    Run(0.9f);
    EXPECT_TRUE(lineColours().empty());
    Run(0.2f);
    // Two rows and two columns make four line blasts of two streaks each, so eight, all in the
    // colour at index 1.
    EXPECT_EQ(lineColours(), std::vector<Color>(8, layer->subTypeColors[1]));
    EXPECT_TRUE(layer->destroyPass.shakeScreenInProgress);
}

} // namespace
} // namespace km
