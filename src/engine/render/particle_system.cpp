/*
 * Simulates short-lived particles and turns them into sprite draws. Update feeds the frame time to
 * Simulate, which ages, removes and moves the live particles and then emits new ones; Submit only
 * reads the result. Play, Emit and the steady rate all add particles through Emit, so the cap and
 * the random start values apply to each in the same way. Motion state lives in the particles,
 * while the look over life is worked out from age at draw time.
 */
#include "engine/render/particle_system.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace km {

namespace {

// Emitters take their seeds from their own sequence, not from the engine's Random, so that
// effects never shift the draws of the game's rules.
thread_local std::uint64_t nextSeed = 0;

} // namespace

void ParticleSystem::ResetSeeds(std::uint64_t base) {
    nextSeed = base;
}

ParticleSystem::ParticleSystem() : random(nextSeed++) {
    sprite = SpriteAtlas::Find("particle_dot");
}

void ParticleSystem::Awake() {
    if (playOnAwake) {
        Play();
    }
}

// Restarts the clock and the fractional debt but keeps particles that are still live, so a
// replayed burst adds to them within the cap.
void ParticleSystem::Play() {
    playing = true;
    playedSeconds = 0.0f;
    emitDebt = 0.0f;
    Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
    playing = false;
    if (clear) {
        live.clear();
    }
}

void ParticleSystem::Emit(int count) {
    // The maximum may be lowered below the live count at run time; the room is then 0 and nothing
    // is removed.
    const int room = std::max(0, maxParticles - static_cast<int>(live.size()));
    count = std::min(count, room);
    if (count <= 0) {
        return;
    }
    const Vector2 origin = worldSpace ? transform()->position().xy() : Vector2{};
    const float degToRad = std::numbers::pi_v<float> / 180.0f;
    for (int i = 0; i < count; ++i) {
        Particle p;
        // Area grows with the square of the radius, so the square root evens out the density: a
        // draw of 0.25 lands at half the radius, which encloses a quarter of the disc.
        if (emitRadius > 0.0f) {
            // Uniform over the disc.
            const float r = emitRadius * std::sqrt(random.Value());
            const float a = random.Range(0.0f, 2.0f * std::numbers::pi_v<float>);
            p.position = origin + Vector2{r * std::cos(a), r * std::sin(a)};
        } else {
            p.position = origin;
        }
        const float angle =
            (directionDegrees + random.Range(-spreadDegrees / 2.0f, spreadDegrees / 2.0f)) * degToRad;
        const float speed = random.Range(speedMin, speedMax);
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        // The floor keeps the lifetime above zero, since Submit divides the age by it.
        p.lifetime = std::max(random.Range(lifetimeMin, lifetimeMax), 1e-3f);
        p.size = random.Range(sizeMin, sizeMax);
        p.rotation = 0.0f;
        p.rotationSpeed = random.Range(rotationSpeedMin, rotationSpeedMax);
        p.color = startColorAlt ? Color::Lerp(startColor, *startColorAlt, random.Value()) : startColor;
        live.push_back(p);
    }
}

void ParticleSystem::Simulate(float seconds) {
    if (seconds <= 0.0f) {
        return;
    }
    for (Particle& p : live) {
        p.age += seconds;
    }
    std::erase_if(live, [](const Particle& p) { return p.age >= p.lifetime; });
    // Clamped so that strong drag stops a particle instead of reversing it: drag 3 over 0.5 s
    // would give -0.5.
    const float keep = std::max(0.0f, 1.0f - drag * seconds);
    for (Particle& p : live) {
        p.velocity = (p.velocity + gravity * seconds) * keep;
        p.position += p.velocity * seconds;
        p.rotation += p.rotationSpeed * seconds;
    }
    if (playing) {
        float emitting = seconds;
        if (!looping) {
            // Only the part of the step inside the duration emits: with duration 1, 0.95 s played
            // and a step of 0.1 s, that is 0.05 s.
            emitting = std::clamp(duration - playedSeconds, 0.0f, seconds);
        }
        playedSeconds += seconds;
        if (rateOverTime > 0.0f && emitting > 0.0f) {
            emitDebt += rateOverTime * emitting;
            // Whole particles are emitted and the fraction is carried on: 25 per second in steps
            // of 0.016 s adds 0.4 each time, so the third step reaches 1.2, emits one and keeps
            // 0.2. Particles refused by the cap are not owed later.
            const int due = static_cast<int>(emitDebt);
            emitDebt -= static_cast<float>(due);
            Emit(due);
        }
        if (!looping && playedSeconds >= duration) {
            playing = false;
        }
    }
    // A system that was never played also counts as done here, so Play must come before the first
    // step of positive length.
    if (destroyWhenDone && !IsAlive()) {
        GameObject::Destroy(gameObject());
    }
}

void ParticleSystem::Update() {
    Simulate(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

void ParticleSystem::Submit(RenderList& list, const Camera&) {
    if (sprite == kNoSprite || live.empty()) {
        return;
    }
    const DrawOrder order = WorldOrder();
    const Transform* t = transform();
    for (const Particle& p : live) {
        const float life = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        const float size = p.size * (1.0f + (endSizeFactor - 1.0f) * life);
        SpriteDraw draw;
        draw.sprite = sprite;
        // Local particles take only their position through the transform; size and rotation are
        // used as stored.
        draw.position = worldSpace ? p.position : t->TransformPoint(Vector3(p.position)).xy();
        draw.size = {size, size};
        draw.rotationDegrees = p.rotation;
        draw.color = p.color * Color::Lerp(colorOverLifeStart, colorOverLifeEnd, life);
        draw.blend = blend;
        list.AddSprite(draw, order);
    }
}

} // namespace km
