#include "engine/audio/audio_clips.h"

#include "engine/audio/synthesizer.h"
#include "engine/core/log.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

namespace km {

namespace {

using Buffer = Synthesizer::Buffer;
using Note = Synthesizer::Note;
using S = Synthesizer;

// Effects peak below full scale so a few overlapping ones do not clip in the mixer.
constexpr float kEffectPeak = 0.6f;
constexpr float kMusicPeak = 0.45f;

Envelope Pluck(float decaySeconds, float sustain = 0.0f) {
    return Envelope{0.003f, decaySeconds, sustain, 0.02f};
}

Buffer Finish(Buffer buffer, float peak = kEffectPeak) {
    S::Normalize(buffer, peak);
    return buffer;
}

Buffer Click() {
    return Finish(S::Tone(1200.0f, 0.035f, WAVEFORM::SQUARE, 1.0f, Pluck(0.03f)), 0.35f);
}

Buffer Tick() {
    return Finish(S::Tone(2200.0f, 0.02f, WAVEFORM::SINE, 1.0f, Pluck(0.018f)), 0.4f);
}

Buffer Swap() {
    return Finish(S::Chirp(320.0f, 640.0f, 0.12f, WAVEFORM::TRIANGLE, 1.0f, Pluck(0.1f, 0.2f)));
}

// A bright pluck a step higher for each clear in a cascade.
Buffer TileClear(int step) {
    static constexpr int kScale[] = {72, 74, 76, 77, 79, 81, 83, 84};
    const float hz = S::NoteHz(kScale[std::clamp(step, 0, 7)]);
    Buffer out = S::Tone(hz, 0.2f, WAVEFORM::TRIANGLE, 1.0f, Pluck(0.18f));
    S::MixInto(out, S::Tone(hz * 2.0f, 0.12f, WAVEFORM::SINE, 0.35f, Pluck(0.1f)), 0.0f);
    return Finish(std::move(out));
}

Buffer TileDrop(float fromHz) {
    Buffer out = S::Chirp(fromHz, fromHz * 0.45f, 0.09f, WAVEFORM::SINE, 1.0f, Pluck(0.08f));
    S::MixInto(out, S::Noise(0.03f, 0.3f, 7u, 0.6f, Pluck(0.025f)), 0.0f);
    return Finish(std::move(out), 0.5f);
}

Buffer SmallBomb() {
    Buffer out = S::Noise(0.45f, 1.0f, 11u, 0.85f, Envelope{0.002f, 0.4f, 0.0f, 0.05f});
    S::MixInto(out, S::Chirp(140.0f, 40.0f, 0.35f, WAVEFORM::SINE, 0.9f, Pluck(0.3f)), 0.0f);
    return Finish(std::move(out), 0.7f);
}

Buffer LineBomb() {
    Buffer out = S::Chirp(1600.0f, 180.0f, 0.35f, WAVEFORM::SAW, 0.5f, Pluck(0.33f, 0.1f));
    S::MixInto(out, S::Noise(0.35f, 0.7f, 13u, 0.3f, Envelope{0.05f, 0.3f, 0.0f, 0.02f}), 0.0f);
    return Finish(std::move(out), 0.65f);
}

Buffer ColourBomb() {
    Buffer out;
    const int chord[] = {72, 76, 79, 84, 88};
    for (int i = 0; i < 5; ++i) {
        S::MixInto(out,
                   S::Tone(S::NoteHz(chord[i]), 0.6f - 0.05f * i, WAVEFORM::SINE, 0.5f, Pluck(0.5f, 0.1f)),
                   0.05f * static_cast<float>(i));
    }
    S::MixInto(out, S::Noise(0.7f, 0.6f, 17u, 0.8f, Envelope{0.01f, 0.6f, 0.0f, 0.05f}), 0.0f);
    return Finish(std::move(out), 0.7f);
}

Buffer Chain() {
    Buffer out = S::Tone(S::NoteHz(79), 0.1f, WAVEFORM::SQUARE, 0.5f, Pluck(0.09f));
    S::MixInto(out, S::Tone(S::NoteHz(84), 0.15f, WAVEFORM::SQUARE, 0.5f, Pluck(0.13f)), 0.08f);
    return Finish(std::move(out), 0.45f);
}

Buffer CoinGet() {
    Buffer out = S::Tone(S::NoteHz(83), 0.08f, WAVEFORM::SQUARE, 0.5f, Envelope{0.002f, 0.0f, 1.0f, 0.01f});
    S::MixInto(out, S::Tone(S::NoteHz(88), 0.22f, WAVEFORM::SQUARE, 0.5f, Pluck(0.2f, 0.2f)), 0.07f);
    return Finish(std::move(out), 0.4f);
}

Buffer CoinDrop() {
    Buffer out = S::Tone(S::NoteHz(91), 0.06f, WAVEFORM::TRIANGLE, 1.0f, Pluck(0.05f));
    S::MixInto(out, S::Tone(S::NoteHz(86), 0.1f, WAVEFORM::TRIANGLE, 1.0f, Pluck(0.09f)), 0.06f);
    return Finish(std::move(out), 0.5f);
}

Buffer KeyGet() {
    Buffer out;
    const int notes[] = {79, 83, 86, 91};
    for (int i = 0; i < 4; ++i) {
        S::MixInto(out, S::Tone(S::NoteHz(notes[i]), 0.3f, WAVEFORM::SINE, 0.6f, Pluck(0.28f)),
                   0.07f * static_cast<float>(i));
    }
    return Finish(std::move(out));
}

Buffer Shuffle() {
    Buffer out = S::Noise(0.5f, 1.0f, 19u, 0.5f, Envelope{0.15f, 0.3f, 0.0f, 0.05f});
    S::MixInto(out,
               S::Chirp(300.0f, 900.0f, 0.5f, WAVEFORM::TRIANGLE, 0.25f, Envelope{0.2f, 0.25f, 0.0f, 0.05f}),
               0.0f);
    return Finish(std::move(out), 0.5f);
}

// A ladybug's footsteps: quick buzzing chirps.
Buffer LadyBug() {
    Buffer out;
    for (int i = 0; i < 4; ++i) {
        S::MixInto(out, S::Chirp(700.0f, 900.0f, 0.05f, WAVEFORM::SQUARE, 0.4f, Pluck(0.045f)),
                   0.075f * static_cast<float>(i));
    }
    return Finish(std::move(out), 0.35f);
}

// The room-won fanfare.
Buffer LevelCompleteTune() {
    const std::vector<Note> melody = {{72, 0.5f}, {76, 0.5f}, {79, 0.5f}, {84, 1.0f}, {79, 0.5f}, {84, 2.0f}};
    const std::vector<Note> bass = {{48, 1.5f}, {55, 1.5f}, {48, 2.0f}};
    Buffer out = S::Melody(melody, 150.0f, WAVEFORM::SQUARE, 0.35f, Pluck(0.35f, 0.4f));
    S::MixInto(out, S::Melody(bass, 150.0f, WAVEFORM::TRIANGLE, 0.6f, Pluck(0.5f, 0.5f)), 0.0f);
    return Finish(std::move(out), 0.6f);
}

// Looped music: melody over a bass line and soft hats, a whole number of bars so the loop is seamless.
struct Piece {
    std::vector<Note> melody;
    std::vector<Note> bass;
    float beatsPerMinute;
};

Piece ThemePiece() {
    // I - vi - IV - V, twice, the melody answering itself in the second half.
    return Piece{{{76, 1}, {79, 1}, {81, 1}, {79, 1}, {76, 1}, {72, 1}, {74, 2}, {72, 1}, {76, 1},
                  {77, 1}, {76, 1}, {74, 1}, {71, 1}, {74, 2}, {76, 1}, {79, 1}, {84, 1}, {83, 1},
                  {81, 1}, {79, 1}, {77, 2}, {76, 1}, {74, 1}, {72, 1}, {74, 1}, {76, 2}, {-1, 2}},
                 {{48, 2},
                  {55, 2},
                  {45, 2},
                  {52, 2},
                  {41, 2},
                  {48, 2},
                  {43, 2},
                  {50, 2},
                  {48, 2},
                  {55, 2},
                  {45, 2},
                  {52, 2},
                  {41, 2},
                  {48, 2},
                  {43, 2},
                  {43, 2}},
                 112.0f};
}

Piece PlayPiece() {
    // A calmer loop for the board: Am - F - C - G.
    return Piece{{{69, 1.5f}, {72, 0.5f}, {76, 1}, {74, 1}, {72, 2}, {69, 2},
                  {65, 1.5f}, {69, 0.5f}, {72, 1}, {71, 1}, {69, 2}, {-1, 2},
                  {72, 1.5f}, {76, 0.5f}, {79, 1}, {76, 1}, {74, 2}, {72, 2},
                  {71, 1.5f}, {74, 0.5f}, {79, 1}, {74, 1}, {71, 4}},
                 {{45, 4}, {41, 4}, {48, 4}, {43, 4}, {45, 4}, {41, 4}, {48, 4}, {43, 4}},
                 96.0f};
}

std::vector<Note> Transposed(std::vector<Note> notes, int semitones) {
    for (Note& note : notes) {
        if (note.midi >= 0) {
            note.midi += semitones;
        }
    }
    return notes;
}

Buffer Music(const Piece& piece, int semitones, float tempoScale) {
    const float bpm = piece.beatsPerMinute * tempoScale;
    Buffer out =
        S::Melody(Transposed(piece.melody, semitones), bpm, WAVEFORM::TRIANGLE, 0.5f, Pluck(0.4f, 0.35f));
    const Buffer bass =
        S::Melody(Transposed(piece.bass, semitones), bpm, WAVEFORM::SINE, 0.7f, Pluck(0.6f, 0.5f));
    S::MixInto(out, bass, 0.0f);
    float beats = 0.0f;
    for (const Note& note : piece.bass) {
        beats += note.beats;
    }
    const float secondsPerBeat = 60.0f / bpm;
    for (int beat = 0; beat < static_cast<int>(beats); ++beat) {
        S::MixInto(out, S::Noise(0.04f, 0.25f, 23u + static_cast<std::uint32_t>(beat), 0.1f, Pluck(0.035f)),
                   (static_cast<float>(beat) + 0.5f) * secondsPerBeat);
    }
    out.resize(static_cast<size_t>(S::FramesFor(beats * secondsPerBeat)));
    return Finish(std::move(out), kMusicPeak);
}

struct Recipe {
    bool music;
    std::function<Buffer()> build;
};

const std::map<std::string, Recipe, std::less<>>& Recipes() {
    static const std::map<std::string, Recipe, std::less<>> recipes = [] {
        std::map<std::string, Recipe, std::less<>> r;
        r["UIClick"] = {false, Click};
        r["Tick"] = {false, Tick};
        r["tileSwap"] = {false, Swap};
        for (int i = 0; i < 8; ++i) {
            r["tileClear0" + std::to_string(i + 1)] = {false, [i] { return TileClear(i); }};
        }
        r["tileDrop1"] = {false, [] { return TileDrop(200.0f); }};
        r["tileDrop2"] = {false, [] { return TileDrop(170.0f); }};
        r["tileBombSmallExplode"] = {false, SmallBomb};
        r["tileBombLineExplode"] = {false, LineBomb};
        r["tileBombColorExplode"] = {false, ColourBomb};
        r["Chain"] = {false, Chain};
        r["CoinGet"] = {false, CoinGet};
        r["CoinDrop"] = {false, CoinDrop};
        r["KeyGet"] = {false, KeyGet};
        r["Shuffle"] = {false, Shuffle};
        r["LadyBug"] = {false, LadyBug};
        r["_LevelCompleteTune"] = {false, LevelCompleteTune};
        r["_ThemeMusic"] = {true, [] { return Music(ThemePiece(), 0, 1.0f); }};
        // Six board tracks from one piece in different keys and tempos.
        static constexpr int kKeys[] = {0, 2, -3, 5, -2, 3};
        static constexpr float kTempos[] = {1.0f, 1.05f, 0.95f, 1.1f, 1.0f, 0.9f};
        for (int i = 0; i < 6; ++i) {
            r["_BgMusic" + std::to_string(i + 1)] = {
                true, [i] { return Music(PlayPiece(), kKeys[i], kTempos[i]); }};
        }
        return r;
    }();
    return recipes;
}

struct Cache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

std::shared_ptr<const AudioClip> Build(std::string_view name, const Recipe& recipe) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    if (const auto it = cache.clips.find(name); it != cache.clips.end()) {
        return it->second;
    }
    auto clip = std::make_shared<const AudioClip>(S::ToClip(std::string(name), recipe.build()));
    cache.clips.emplace(std::string(name), clip);
    return clip;
}

} // namespace

std::shared_ptr<const AudioClip> AudioClips::Load(std::string_view resourcePath) {
    if (resourcePath.starts_with(kSoundsFolder)) {
        const std::string_view name = resourcePath.substr(kSoundsFolder.size());
        if (const auto it = Recipes().find(name); it != Recipes().end()) {
            return Build(name, it->second);
        }
    }
    TQDebug::LogWarning("AudioClips: no sound \"" + std::string(resourcePath) + "\"");
    return nullptr;
}

void AudioClips::Prepare() {
    for (const auto& [name, recipe] : Recipes()) {
        if (!recipe.music) {
            Build(name, recipe);
        }
    }
}

std::vector<std::string> AudioClips::Names() {
    std::vector<std::string> names;
    for (const auto& [name, recipe] : Recipes()) {
        names.push_back(name);
    }
    return names;
}

} // namespace km
