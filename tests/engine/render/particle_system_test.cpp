/*
 * Sets an emitter's public fields, starts it with Play and then advances it, either directly with
 * Simulate or through Application::RunFrame, which also fills the main RenderList. Play must come
 * after the settings, because it emits the burst at once. Emitters live on objects in the shared
 * Application state, so the fixture resets that state around each test. Fixed seeds make the
 * random lifetimes, sizes and positions repeatable.
 */
#include "engine/render/particle_system.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ref.h"
#include "engine/core/scene_manager.h"

#include <gtest/gtest.h>

namespace km {
namespace {

constexpr float kStep = 1.0f / 60.0f;

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override { Application::ResetForTests(); }
    void TearDown() override { Application::ResetForTests(); }

    // The returned pointer is borrowed and must not be deleted by the test. The seed of 7 is only
    // a default: a test may set another one before Play.
    ParticleSystem* MakeEmitter(Vector3 at = {}) {
        GameObject* object = GameObject::Create("Emitter");
        object->transform()->SetPosition(at);
        auto* system = object->AddComponent<ParticleSystem>();
        system->SetSeed(7);
        return system;
    }
};

TEST_F(ParticleSystemTest, BurstIsCappedAndEveryParticleDiesByItsLifetime) {
    ParticleSystem* burst = MakeEmitter({2.0f, 3.0f, 0.0f});
    burst->burstCount = 50;
    // The burst asks for 50 but the cap is 40, so 40 exist before the first Simulate.
    burst->maxParticles = 40;
    burst->lifetimeMin = 0.2f;
    burst->lifetimeMax = 0.5f;
    burst->emitRadius = 0.5f;
    burst->duration = 0.0f; // a burst only
    burst->Play();
    ASSERT_EQ(burst->particleCount(), 40u);
    for (const Particle& p : burst->particles()) {
        EXPECT_GE(p.lifetime, 0.2f);
        EXPECT_LE(p.lifetime, 0.5f);
        EXPECT_LE(Vector2::Distance(p.position, {2.0f, 3.0f}), 0.5f + 1e-4f);
    }

    // The three steps add up to 0.19, 0.39 and 0.5 s. That is below the shortest lifetime, between
    // the two limits, and at the longest one, so the count goes from all to some to none.
    burst->Simulate(0.19f);
    EXPECT_FALSE(burst->isPlaying()) << "a play of no duration ends with its first step";
    EXPECT_EQ(burst->particleCount(), 40u) << "nobody is past the shortest lifetime";
    burst->Simulate(0.2f);
    EXPECT_GT(burst->particleCount(), 0u);
    EXPECT_LT(burst->particleCount(), 40u);
    burst->Simulate(0.11f);
    EXPECT_EQ(burst->particleCount(), 0u);
    EXPECT_FALSE(burst->IsAlive());
}

TEST_F(ParticleSystemTest, RateEmitsForTheDurationThenStops) {
    ParticleSystem* stream = MakeEmitter();
    stream->rateOverTime = 30.0f;
    stream->duration = 1.0f;
    // Lifetimes far longer than the 1.5 s simulated mean that nothing dies, so the count equals
    // the number emitted.
    stream->lifetimeMin = stream->lifetimeMax = 10.0f;
    stream->Play();
    // 90 steps run half a second past the duration, which shows that emission really stops.
    for (int i = 0; i < 90; ++i) {
        stream->Simulate(kStep);
    }
    // 30 per second for 1 s; the float sum of 60 steps may leave the last one due.
    EXPECT_GE(stream->particleCount(), 29u);
    EXPECT_LE(stream->particleCount(), 30u);
    EXPECT_FALSE(stream->isPlaying());

    ParticleSystem* looping = MakeEmitter();
    looping->rateOverTime = 10.0f;
    looping->looping = true;
    looping->duration = 0.5f;
    looping->lifetimeMin = looping->lifetimeMax = 100.0f;
    looping->Play();
    // 120 steps are 2 s, or four rounds of 0.5 s. At 10 per second that makes 20 particles, with
    // one of slack for rounding.
    for (int i = 0; i < 120; ++i) {
        looping->Simulate(kStep);
    }
    EXPECT_TRUE(looping->isPlaying());
    EXPECT_NEAR(static_cast<double>(looping->particleCount()), 20.0, 1.0);
    looping->Stop(true);
    EXPECT_EQ(looping->particleCount(), 0u);
}

TEST_F(ParticleSystemTest, MotionFollowsGravityAndSeedsReplay) {
    // Each call builds a fresh emitter, so only the seed can make two runs differ. The particles
    // are returned by value and stay valid on their own.
    auto run = [this](std::uint64_t seed) {
        ParticleSystem* system = MakeEmitter();
        system->SetSeed(seed);
        system->burstCount = 5;
        // With no starting speed, gravity alone moves the particles.
        system->speedMin = system->speedMax = 0.0f;
        system->gravity = {0.0f, -10.0f};
        system->lifetimeMin = system->lifetimeMax = 5.0f;
        system->sizeMin = 0.1f;
        system->sizeMax = 0.9f;
        system->Play();
        system->Simulate(0.5f);
        return system->particles();
    };
    const std::vector<Particle> first = run(42);
    ASSERT_EQ(first.size(), 5u);
    // One explicit Euler step of 0.5 s: v = -5, y = -2.5.
    EXPECT_NEAR(first[0].velocity.y, -5.0f, 1e-4f);
    // The position uses the velocity already updated in this step: -5 * 0.5 = -2.5. The old
    // velocity would give 0.
    EXPECT_NEAR(first[0].position.y, -2.5f, 1e-4f);

    const std::vector<Particle> again = run(42);
    const std::vector<Particle> other = run(43);
    bool sameAsAgain = true;
    bool sameAsOther = true;
    for (std::size_t i = 0; i < first.size(); ++i) {
        sameAsAgain = sameAsAgain && first[i].size == again[i].size;
        sameAsOther = sameAsOther && first[i].size == other[i].size;
    }
    EXPECT_TRUE(sameAsAgain);
    EXPECT_FALSE(sameAsOther);
}

TEST_F(ParticleSystemTest, SubmitsFadingSpritesAndDestroysItsObjectWhenDone) {
    ParticleSystem* system = MakeEmitter();
    system->burstCount = 3;
    system->lifetimeMin = system->lifetimeMax = 0.1f;
    system->colorOverLifeStart = Color::kWhite;
    system->colorOverLifeEnd = Color::kWhite.WithAlpha(0.0f);
    system->duration = 0.0f;
    system->destroyWhenDone = true;
    system->sortingLayer = SortingLayers::Id(SortingLayers::kEffects);
    system->Play();
    // The reference turns false once the object is destroyed, where a raw pointer would dangle. It
    // has to be taken while the object still exists.
    const ObjectRef<GameObject> object(system->gameObject());

    Application::RunFrame(0.05f);
    const RenderList& list = RenderList::Main();
    ASSERT_EQ(list.Size(), 3u);
    const auto& sprite = std::get<SpriteDraw>(list.Items()[0].shape);
    EXPECT_EQ(list.Items()[0].order.sortingLayer, SortingLayers::Id(SortingLayers::kEffects));
    // After 0.05 s of a 0.1 s life, alpha is halfway from 1 to 0.
    EXPECT_NEAR(sprite.color.a, 0.5f, 0.02f);

    for (int i = 0; i < 5 && object; ++i) {
        Application::RunFrame(0.05f);
    }
    EXPECT_FALSE(object) << "the emitter's object goes once its particles are gone";
}

} // namespace
} // namespace km
