// A particle emitter: bursts (Emit, burstCount on Play) and a steady rate while playing.
// Each particle gets a lifetime, speed, direction, size, spin and colour drawn from the
// ranges below, falls with `gravity`, slows with `drag`, and changes size and colour over its
// life. Draws come from the emitter's own generator: emitters are seeded 0, 1, 2... in the
// order they are made (ResetSeeds starts over; SetSeed overrides), so a run replays the same
// particles without touching the engine's Random. Time is game time unless useUnscaledTime.
#pragma once

#include "engine/core/random.h"
#include "engine/render/renderer.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace km {

struct Particle {
    Vector2 position; // world, or local to the emitter when !worldSpace
    Vector2 velocity;
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;
    float rotation = 0.0f;
    float rotationSpeed = 0.0f;
    Color color = Color::kWhite;
};

class ParticleSystem : public Renderer {
public:
    ParticleSystem();

    SpriteId sprite = kNoSprite; // "particle_dot" by default
    BlendMode blend = BlendMode::NORMAL;

    // Emission.
    int burstCount = 0;        // emitted at once by Play
    float rateOverTime = 0.0f; // particles per second while playing
    float duration = 1.0f;     // seconds a (non-looping) Play emits for
    bool looping = false;
    bool playOnAwake = false;
    int maxParticles = 200;
    float emitRadius = 0.0f; // particles start in a disc of this radius (world units)

    // Start values, drawn uniformly from [min, max].
    float lifetimeMin = 0.5f;
    float lifetimeMax = 1.0f;
    float speedMin = 1.0f; // world units per second
    float speedMax = 3.0f;
    float directionDegrees = 90.0f; // 0 = right, 90 = up
    float spreadDegrees = 360.0f;   // full width of the cone around the direction
    float sizeMin = 0.2f;           // world units
    float sizeMax = 0.4f;
    float rotationSpeedMin = 0.0f; // degrees per second
    float rotationSpeedMax = 0.0f;
    Color startColor = Color::kWhite;
    // Set: each particle's colour is drawn between startColor and this.
    std::optional<Color> startColorAlt;

    // Motion and change over life.
    Vector2 gravity{0.0f, 0.0f}; // world units per second squared
    float drag = 0.0f;           // share of the speed lost per second
    float endSizeFactor = 1.0f;  // size at the end of life, as a share of the start size
    Color colorOverLifeStart = Color::kWhite;
    Color colorOverLifeEnd = Color::kWhite.WithAlpha(0.0f);

    bool worldSpace = true; // particles stay where they were emitted when the emitter moves
    bool useUnscaledTime = false;
    bool destroyWhenDone = false; // the object goes once emission stopped and no particle is left

    // Starts emitting: the burst, then the rate for `duration` (forever when looping).
    void Play();
    // Stops emitting; the live particles finish their lives unless `clear`.
    void Stop(bool clear = false);
    // Emits `count` particles now (capped by maxParticles).
    void Emit(int count);
    void Clear() { live.clear(); }
    bool isPlaying() const { return playing; }
    // Emitting or still showing particles.
    bool IsAlive() const { return playing || !live.empty(); }
    std::size_t particleCount() const { return live.size(); }
    const std::vector<Particle>& particles() const { return live; }
    void SetSeed(std::uint64_t seed) { random.Seed(seed); }
    // The next emitter made gets seed `base`, the one after `base + 1`, ...
    static void ResetSeeds(std::uint64_t base = 0);

    // Moves the system on by `seconds` (Update does this with the frame time).
    void Simulate(float seconds);

    void Submit(RenderList& list, const Camera& camera) override;

protected:
    void Awake() override;
    void Update() override;

private:
    RandomGenerator random;
    std::vector<Particle> live;
    bool playing = false;
    float playedSeconds = 0.0f;
    float emitDebt = 0.0f;
};

} // namespace km
