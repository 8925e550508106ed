#include "engine/audio/audio_clips.h"

#include "engine/audio/synthesizer.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <malloc.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace km {

namespace {

using Buffer = Synthesizer::Buffer;
using S = Synthesizer;

// Effects peak below full scale so a few overlapping ones do not clip in the mixer; music sits
// lower still, under the effects.
constexpr float kEffectPeak = 0.5f;
constexpr float kMusicPeak = 0.42f;
// The niceness of the thread that builds sounds ahead of time.
constexpr int kWorkerNice = 10;

// Timbres, as partials (ratio to the base, level, decay per second).
const std::vector<S::Partial> kPluck = {
    {1.0f, 1.0f, 14.0f}, {2.0f, 0.45f, 22.0f}, {3.0f, 0.2f, 32.0f}, {4.0f, 0.08f, 45.0f}};
// Inharmonic partials ring like a small bell.
const std::vector<S::Partial> kBell = {
    {1.0f, 1.0f, 7.0f}, {2.76f, 0.45f, 12.0f}, {5.4f, 0.22f, 18.0f}, {8.93f, 0.1f, 26.0f}};
const std::vector<S::Partial> kMallet = {{1.0f, 1.0f, 4.0f}, {4.0f, 0.25f, 22.0f}, {10.0f, 0.04f, 60.0f}};
const std::vector<S::Partial> kBass = {{1.0f, 1.0f, 1.8f}, {2.0f, 0.3f, 4.0f}, {3.0f, 0.08f, 8.0f}};
// A held chord tone: slow decay, a soft octave and twelfth.
const std::vector<S::Partial> kPad = {{1.0f, 1.0f, 0.4f}, {2.0f, 0.25f, 0.8f}, {3.0f, 0.06f, 1.5f}};
const std::vector<S::Partial> kThump = {{1.0f, 1.0f, 18.0f}, {1.5f, 0.2f, 30.0f}};

Buffer Finish(Buffer buffer, float peak = kEffectPeak) {
    S::Normalize(buffer, peak);
    return buffer;
}

float Hz(int midi) {
    return S::NoteHz(midi);
}

Buffer Click() {
    return Finish(S::Struck(1760.0f, 0.045f, {{1.0f, 1.0f, 90.0f}, {2.0f, 0.3f, 140.0f}}, 1.0f, 0.002f),
                  0.32f);
}

Buffer Tick() {
    return Finish(S::Struck(2637.0f, 0.04f, {{1.0f, 1.0f, 110.0f}}, 1.0f, 0.002f), 0.3f);
}

// A soft whoosh up: a hiss whose corner rises, swelling and fading.
Buffer Swap() {
    Buffer out = S::SweptNoise(0.13f, 0.35f, 3u, 400.0f, 1600.0f, false, Envelope{0.05f, 0.0f, 1.0f, 0.075f});
    S::MixInto(out, S::Chirp(330.0f, 520.0f, 0.13f, WAVEFORM::SINE, 0.3f, Envelope{0.04f, 0.0f, 1.0f, 0.08f}),
               0.0f);
    return Finish(std::move(out), 0.32f);
}

// A pluck one step up the major pentatonic scale for each pass of a cascade.
Buffer TileClear(int step) {
    static constexpr int kScale[] = {72, 74, 76, 79, 81, 84, 86, 88};
    const float hz = Hz(kScale[std::clamp(step, 0, 7)]);
    Buffer out = S::Struck(hz, 0.24f, kPluck, 1.0f);
    S::MixInto(out, S::Struck(hz * 2.0f, 0.16f, kBell, 0.18f), 0.0f);
    return Finish(std::move(out));
}

// A soft wooden knock as a tile lands.
Buffer TileDrop(float hz) {
    Buffer out = S::Struck(hz, 0.07f, {{1.0f, 1.0f, 55.0f}, {2.3f, 0.35f, 90.0f}}, 1.0f, 0.002f);
    S::MixInto(out,
               S::SweptNoise(0.03f, 0.25f, 7u, 1800.0f, 600.0f, false, Envelope{0.002f, 0.0f, 1.0f, 0.025f}),
               0.0f);
    return Finish(std::move(out), 0.38f);
}

// Blasts: a muffled noise burst that darkens as it dies, over a low thump.
Buffer Blast(float fromHz, float toHz, float thumpHz, std::uint32_t seed) {
    Buffer out = S::SweptNoise(0.3f, 1.0f, seed, fromHz, toHz, false, Envelope{0.003f, 0.12f, 0.35f, 0.17f});
    S::MixInto(out, S::Struck(thumpHz, 0.26f, kThump, 1.4f, 0.004f), 0.0f);
    // The thump's pitch falls a little, like a drum.
    S::MixInto(out,
               S::Chirp(thumpHz * 1.6f, thumpHz * 0.7f, 0.12f, WAVEFORM::SINE, 0.5f,
                        Envelope{0.004f, 0.0f, 1.0f, 0.1f}),
               0.0f);
    return out;
}

Buffer SmallBomb() {
    return Finish(Blast(2600.0f, 250.0f, 70.0f, 11u), 0.56f);
}

// A line bomb sweeps: the burst falls from bright to dark, with a falling zap.
Buffer LineBomb() {
    Buffer out = Blast(6000.0f, 400.0f, 85.0f, 13u);
    S::MixInto(
        out, S::Chirp(1400.0f, 260.0f, 0.22f, WAVEFORM::TRIANGLE, 0.22f, Envelope{0.005f, 0.0f, 1.0f, 0.15f}),
        0.0f);
    return Finish(std::move(out), 0.55f);
}

// A colour bomb: a burst and a bright chord ringing out of it.
Buffer ColourBomb() {
    Buffer out = Blast(4000.0f, 300.0f, 65.0f, 17u);
    const int chord[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        S::MixInto(out, S::Struck(Hz(chord[i]), 0.26f - 0.02f * i, kBell, 0.3f),
                   0.02f * static_cast<float>(i));
    }
    return Finish(std::move(out), 0.56f);
}

// A random bomb launches its shot: a burst and a rising whistle.
Buffer RandomBomb() {
    Buffer out = Blast(3000.0f, 350.0f, 75.0f, 29u);
    S::MixInto(out, S::Chirp(400.0f, 1300.0f, 0.2f, WAVEFORM::SINE, 0.3f, Envelope{0.01f, 0.0f, 1.0f, 0.12f}),
               0.04f);
    return Finish(std::move(out), 0.55f);
}

// A lock rattles: two metal clinks.
Buffer Chain() {
    Buffer out = S::Struck(1480.0f, 0.08f, kBell, 0.8f, 0.002f);
    S::MixInto(out, S::Struck(1975.0f, 0.1f, kBell, 0.6f, 0.002f), 0.06f);
    return Finish(std::move(out), 0.36f);
}

// Two bright bell notes, rising: a coin reaches the counter.
Buffer CoinGet() {
    Buffer out = S::Struck(Hz(83), 0.1f, kBell, 0.8f, 0.002f);
    S::MixInto(out, S::Struck(Hz(88), 0.2f, kBell, 1.0f, 0.002f), 0.075f);
    return Finish(std::move(out), 0.42f);
}

// Two softer bell notes, falling: a coin slides off the board.
Buffer CoinDrop() {
    Buffer out = S::Struck(Hz(88), 0.1f, kBell, 0.8f, 0.003f);
    S::MixInto(out, S::Struck(Hz(81), 0.19f, kBell, 0.8f, 0.003f), 0.09f);
    return Finish(std::move(out), 0.34f);
}

// The key: a short rising fanfare ending on a ringing chord.
Buffer KeyGet() {
    Buffer out;
    const int notes[] = {67, 72, 76};
    for (int i = 0; i < 3; ++i) {
        S::MixInto(out, S::Struck(Hz(notes[i]), 0.12f, kPluck, 0.7f), 0.075f * static_cast<float>(i));
    }
    for (int note : {72, 76, 79, 84}) {
        S::MixInto(out, S::Struck(Hz(note), 0.34f, kBell, 0.35f), 0.225f);
    }
    return Finish(std::move(out));
}

// The bonus phase begins: a quick glittering run up the scale.
Buffer BonusMode() {
    Buffer out;
    const int run[] = {72, 74, 76, 79, 81, 84, 86, 88, 91};
    for (int i = 0; i < 9; ++i) {
        S::MixInto(out, S::Struck(Hz(run[i]), 0.22f, kBell, 0.5f + 0.04f * i),
                   0.045f * static_cast<float>(i));
    }
    S::MixInto(out,
               S::SweptNoise(0.6f, 0.12f, 31u, 3000.0f, 9000.0f, true, Envelope{0.15f, 0.0f, 1.0f, 0.4f}),
               0.0f);
    return Finish(std::move(out), 0.55f);
}

// The tiles are shuffled: two soft sweeps of noise.
Buffer Shuffle() {
    Buffer out = S::SweptNoise(0.13f, 0.7f, 19u, 700.0f, 3000.0f, false, Envelope{0.04f, 0.0f, 1.0f, 0.08f});
    S::MixInto(out,
               S::SweptNoise(0.15f, 0.7f, 23u, 3000.0f, 700.0f, false, Envelope{0.04f, 0.0f, 1.0f, 0.1f}),
               0.13f);
    return Finish(std::move(out), 0.4f);
}

// A ladybug's footsteps: quick soft taps.
Buffer LadyBug() {
    Buffer out;
    for (int i = 0; i < 4; ++i) {
        S::MixInto(out,
                   S::Struck(900.0f + 60.0f * static_cast<float>(i % 2), 0.05f,
                             {{1.0f, 1.0f, 70.0f}, {2.0f, 0.3f, 120.0f}}, 0.6f),
                   0.065f * static_cast<float>(i));
    }
    return Finish(std::move(out), 0.3f);
}

// The room is won: a run of chords, I - IV - V, each rising, then I ringing out.
Buffer LevelCompleteTune() {
    Buffer out;
    const std::vector<std::vector<int>> chords = {{60, 64, 67, 72}, {65, 69, 72, 77}, {67, 71, 74, 79}};
    float at = 0.0f;
    for (const std::vector<int>& chord : chords) {
        for (size_t i = 0; i < chord.size(); ++i) {
            S::MixInto(out, S::Struck(Hz(chord[i]), 0.5f, kPluck, 0.5f), at + 0.06f * static_cast<float>(i));
        }
        S::MixInto(out, S::Struck(Hz(chord[0] - 24), 0.6f, kBass, 0.6f), at);
        at += 0.36f;
    }
    const int last[] = {72, 76, 79, 84, 88};
    for (int i = 0; i < 5; ++i) {
        S::MixInto(out, S::Struck(Hz(last[i]), 1.4f, kBell, 0.35f), at + 0.03f * static_cast<float>(i));
    }
    S::MixInto(out, S::Struck(Hz(48), 1.4f, kBass, 0.7f), at);
    return Finish(std::move(out), 0.55f);
}

// ---- music ------------------------------------------------------------------------------

// A chord of a piece: its root in semitones above the key's tonic, minor or major.
struct Chord {
    int root;
    bool minor;
};

// A looped piece: 16 bars of 4/4 in the form A A' B A'', one chord a bar, a melody on the
// pentatonic scale written from the chords by a seeded walk, over a soft pad, a bass line and
// light drums.
struct Piece {
    float beatsPerMinute;
    int tonic;     // MIDI note of the key's tonic, around middle C
    bool minorKey; // minor pentatonic melody
    std::vector<Chord> a, b;
    std::uint64_t seed;
    bool arpeggio; // an eighth-note arpeggio under the melody
    bool backbeat; // a brushed snare on beats 2 and 4
};

constexpr int kBeatsPerBar = 4;
constexpr int kBars = 16;

std::vector<Chord> Progression(const Piece& piece) {
    std::vector<Chord> bars;
    for (const auto* part : {&piece.a, &piece.a, &piece.b, &piece.a}) {
        bars.insert(bars.end(), part->begin(), part->end());
    }
    return bars;
}

std::vector<int> ChordNotes(int tonic, const Chord& chord) {
    const int root = tonic + chord.root;
    return {root, root + (chord.minor ? 3 : 4), root + 7};
}

int PitchClass(int midi) {
    return (midi % 12 + 12) % 12;
}

// Rhythms of one bar, in beats; a phrase's last bar holds its note.
const std::vector<std::vector<float>> kRhythms = {
    {1, 1, 1, 1}, {1.5f, 0.5f, 1, 1}, {1, 0.5f, 0.5f, 2}, {0.5f, 0.5f, 1, 0.5f, 0.5f, 1},
    {2, 1, 1},    {1, 1, 2},
};
const std::vector<float> kPhraseEnd = {1, 3};

struct MelodyNote {
    int midi;
    float at; // beats from the start
    float beats;
};

std::vector<MelodyNote> WriteMelody(const Piece& piece, const std::vector<Chord>& bars) {
    const std::vector<int> steps =
        piece.minorKey ? std::vector<int>{0, 3, 5, 7, 10} : std::vector<int>{0, 2, 4, 7, 9};
    // Three octaves of the scale from the tonic an octave up; index 5 is the tonic above it.
    std::vector<int> scale;
    for (int octave = 0; octave < 3; ++octave) {
        for (int step : steps) {
            scale.push_back(piece.tonic + 12 * (octave + 1) + step);
        }
    }
    constexpr int kHome = 5;
    const int top = static_cast<int>(scale.size()) - 1;
    auto nearestChordTone = [&](int from, const Chord& chord) {
        int best = from;
        int bestDistance = 1000;
        const std::vector<int> tones = ChordNotes(piece.tonic, chord);
        for (int i = 0; i <= top; ++i) {
            const bool inChord = std::any_of(tones.begin(), tones.end(), [&](int t) {
                return PitchClass(t) == PitchClass(scale[static_cast<size_t>(i)]);
            });
            if (inChord && std::abs(i - from) < bestDistance) {
                best = i;
                bestDistance = std::abs(i - from);
            }
        }
        return best;
    };

    RandomGenerator draws(piece.seed);
    // One phrase of four bars from `firstBar`: a rhythm per bar and a walk over the scale.
    auto phrase = [&](int firstBar, int startIndex, bool cadence) {
        std::vector<MelodyNote> notes;
        int at = startIndex;
        for (int bar = 0; bar < 4; ++bar) {
            const Chord& chord = bars[static_cast<size_t>(firstBar + bar)];
            const std::vector<float>& rhythm =
                bar == 3 ? kPhraseEnd
                         : kRhythms[static_cast<size_t>(draws.Range(0, static_cast<int>(kRhythms.size())))];
            float beat = 0.0f;
            for (size_t n = 0; n < rhythm.size(); ++n) {
                if (beat == 0.0f || beat == 2.0f) {
                    at = nearestChordTone(at, chord);
                } else {
                    static constexpr int kMoves[] = {-2, -1, -1, 1, 1, 2};
                    at += kMoves[draws.Range(0, 6)];
                    // Drift back towards the middle of the range.
                    at += at < 3 ? 2 : at > 11 ? -2 : 0;
                }
                if (cadence && bar == 3 && n + 1 == rhythm.size()) {
                    at = kHome; // the loop comes home
                }
                at = std::clamp(at, 0, top);
                notes.push_back({scale[static_cast<size_t>(at)],
                                 static_cast<float>((firstBar + bar) * kBeatsPerBar) + beat, rhythm[n]});
                beat += rhythm[n];
            }
        }
        return notes;
    };
    const std::vector<MelodyNote> a = phrase(0, kHome, false);
    const std::vector<MelodyNote> b = phrase(8, kHome + 3, false);
    const std::vector<MelodyNote> home = phrase(4, kHome, true);
    std::vector<MelodyNote> melody;
    auto add = [&](const std::vector<MelodyNote>& part, float fromBeat, float toBeat, float shiftBeats) {
        for (const MelodyNote& n : part) {
            if (n.at >= fromBeat && n.at < toBeat) {
                melody.push_back({n.midi, n.at + shiftBeats, n.beats});
            }
        }
    };
    constexpr float kPhrase = 4.0f * kBeatsPerBar;
    constexpr float kBar = kBeatsPerBar;
    // A; A again with a last bar that comes home; B; A coming home.
    add(a, 0.0f, kPhrase, 0.0f);
    add(a, 0.0f, kPhrase - kBar, kPhrase);
    add(home, 2 * kPhrase - kBar, 2 * kPhrase, 0.0f);
    add(b, 2 * kPhrase, 3 * kPhrase, 0.0f);
    add(a, 0.0f, kPhrase - kBar, 3 * kPhrase);
    add(home, 2 * kPhrase - kBar, 2 * kPhrase, 2 * kPhrase);
    return melody;
}

Buffer Music(const Piece& piece, int semitones, float tempoScale) {
    Piece p = piece;
    p.tonic += semitones;
    const float secondsPerBeat = 60.0f / (p.beatsPerMinute * tempoScale);
    const std::vector<Chord> bars = Progression(p);
    const int loopFrames = S::FramesFor(static_cast<float>(kBars * kBeatsPerBar) * secondsPerBeat);
    Buffer out(static_cast<size_t>(loopFrames), 0.0f);
    auto at = [&](float beat) { return beat * secondsPerBeat; };
    const float barSeconds = kBeatsPerBar * secondsPerBeat;

    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = bars[static_cast<size_t>(bar)];
        const float start = static_cast<float>(bar * kBeatsPerBar);
        const std::vector<int> tones = ChordNotes(p.tonic, chord);
        // Pad: the chord held softly through the bar, swelling in and fading into the next.
        for (int tone : tones) {
            Buffer pad = S::Struck(Hz(tone), barSeconds * 1.1f, kPad, 0.1f, 0.12f);
            S::ApplyEnvelope(pad, Envelope{0.0f, 0.0f, 1.0f, 0.35f});
            S::MixInto(out, pad, at(start));
        }
        // Bass: the root on the first beat, the fifth on the third.
        S::MixInto(out, S::Struck(Hz(tones[0] - 24), 2.0f * secondsPerBeat, kBass, 0.32f, 0.006f), at(start));
        S::MixInto(out, S::Struck(Hz(tones[2] - 24), 2.0f * secondsPerBeat, kBass, 0.26f, 0.006f),
                   at(start + 2));
        if (p.arpeggio) {
            static constexpr int kOrder[] = {0, 1, 2, 1, 0, 1, 2, 1};
            for (int e = 0; e < 8; ++e) {
                S::MixInto(out, S::Struck(Hz(tones[static_cast<size_t>(kOrder[e])]), 0.3f, kPluck, 0.07f),
                           at(start + 0.5f * static_cast<float>(e)));
            }
        }
        // Drums: a soft kick on 1 and 3, a brushed snare on 2 and 4, a hat on the off-beats.
        for (int beat = 0; beat < kBeatsPerBar; ++beat) {
            const float b = start + static_cast<float>(beat);
            if (beat % 2 == 0) {
                S::MixInto(out, S::Struck(58.0f, 0.18f, kThump, 0.35f, 0.004f), at(b));
            } else if (p.backbeat) {
                S::MixInto(out,
                           S::SweptNoise(0.12f, 0.09f, 41u + static_cast<std::uint32_t>(bar), 4000.0f,
                                         1500.0f, false, Envelope{0.003f, 0.05f, 0.3f, 0.07f}),
                           at(b));
            }
            S::MixInto(out,
                       S::SweptNoise(0.035f, 0.06f, 53u + static_cast<std::uint32_t>(bar * 4 + beat), 7000.0f,
                                     7000.0f, true, Envelope{0.002f, 0.0f, 1.0f, 0.03f}),
                       at(b + 0.5f));
        }
    }
    for (const MelodyNote& n : WriteMelody(p, bars)) {
        const float seconds = std::min(n.beats * secondsPerBeat * 1.6f, 1.6f);
        S::MixInto(out, S::Struck(Hz(n.midi), seconds, kMallet, 0.34f, 0.005f), at(n.at));
    }
    // What rings past the last bar continues at the start of the next time round.
    S::FoldLoop(out, loopFrames);
    return Finish(std::move(out), kMusicPeak);
}

// The title tune, C major: I - V - vi - IV, then IV - I - ii - V.
Piece ThemePiece() {
    return Piece{112.0f,
                 60,
                 false,
                 {{0, false}, {7, false}, {9, true}, {5, false}},
                 {{5, false}, {0, false}, {2, true}, {7, false}},
                 101u,
                 true,
                 true};
}

// The room tunes: calmer, each with its own key, tempo, chords and walk.
Piece RoomPiece(int which) {
    switch (which) {
    case 0: // F major, gentle: I - vi - IV - V, then ii - V - I - IV
        return Piece{96.0f,
                     65,
                     false,
                     {{0, false}, {9, true}, {5, false}, {7, false}},
                     {{2, true}, {7, false}, {0, false}, {5, false}},
                     211u,
                     false,
                     false};
    case 1: // A minor pentatonic: i - VI - III - VII, then iv - i - VI - VII
        return Piece{100.0f,
                     57,
                     true,
                     {{0, true}, {8, false}, {3, false}, {10, false}},
                     {{5, true}, {0, true}, {8, false}, {10, false}},
                     307u,
                     true,
                     false};
    default: // D major, livelier: I - IV - vi - V, then IV - V - iii - vi
        return Piece{108.0f,
                     62,
                     false,
                     {{0, false}, {5, false}, {9, true}, {7, false}},
                     {{5, false}, {7, false}, {4, true}, {9, true}},
                     401u,
                     false,
                     true};
    }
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
        r["tileDrop1"] = {false, [] { return TileDrop(196.0f); }};
        r["tileDrop2"] = {false, [] { return TileDrop(174.6f); }};
        r["tileBombSmallExplode"] = {false, SmallBomb};
        r["tileBombLineExplode"] = {false, LineBomb};
        r["tileBombColorExplode"] = {false, ColourBomb};
        r["tileBombRandomExplode"] = {false, RandomBomb};
        r["Chain"] = {false, Chain};
        r["CoinGet"] = {false, CoinGet};
        r["CoinDrop"] = {false, CoinDrop};
        r["KeyGet"] = {false, KeyGet};
        r["BonusMode"] = {false, BonusMode};
        r["Shuffle"] = {false, Shuffle};
        r["LadyBug"] = {false, LadyBug};
        r["_LevelCompleteTune"] = {false, LevelCompleteTune};
        r["_ThemeMusic"] = {true, [] { return Music(ThemePiece(), 0, 1.0f); }};
        // Six room tracks: the three pieces, then each again a minor third lower and a little faster.
        for (int i = 0; i < 6; ++i) {
            r["_BgMusic" + std::to_string(i + 1)] = {
                true, [i] { return Music(RoomPiece(i % 3), i < 3 ? 0 : -3, i < 3 ? 1.0f : 1.06f); }};
        }
        return r;
    }();
    return recipes;
}

// The kept clips, and one background worker that builds tunes asked for ahead of time. A clip
// is built outside the lock, so a long tune being built never holds up a short effect.
struct Cache {
    std::mutex mutex;
    std::condition_variable built; // a build finished
    std::condition_variable work;  // a prefetch was queued, or the cache is going away
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips;
    std::set<std::string, std::less<>> building;
    std::deque<std::string> queue;
    std::thread worker;
    bool stopping = false;

    ~Cache() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            queue.clear();
        }
        work.notify_all();
        if (worker.joinable()) {
            worker.join();
        }
    }
};

Cache& TheCache() {
    // The recipes are made first, so they outlive the cache and its worker at exit.
    Recipes();
    static Cache cache;
    return cache;
}

std::shared_ptr<const AudioClip> Build(std::string_view name, const Recipe& recipe) {
    Cache& cache = TheCache();
    std::unique_lock lock(cache.mutex);
    for (;;) {
        if (const auto it = cache.clips.find(name); it != cache.clips.end()) {
            return it->second;
        }
        if (!cache.building.contains(name)) {
            break;
        }
        // Being built elsewhere: wait for that one rather than build it twice.
        cache.built.wait(lock);
    }
    cache.building.emplace(name);
    lock.unlock();
    auto clip = std::make_shared<const AudioClip>(S::ToClip(std::string(name), recipe.build()));
    if (clip->Packed()) {
        // A tune's float working buffers are freed by now; hand their pages back rather than
        // keep them in this thread's heap for the rest of the run.
        malloc_trim(0);
    }
    lock.lock();
    cache.clips.emplace(std::string(name), clip);
    cache.building.erase(cache.building.find(name));
    cache.built.notify_all();
    return clip;
}

void PrefetchWorker() {
    // Background work: on a busy machine the frames come first.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
    Cache& cache = TheCache();
    std::unique_lock lock(cache.mutex);
    while (!cache.stopping) {
        if (cache.queue.empty()) {
            cache.work.wait(lock);
            continue;
        }
        const std::string name = std::move(cache.queue.front());
        cache.queue.pop_front();
        lock.unlock();
        Build(name, Recipes().find(name)->second);
        lock.lock();
    }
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

void AudioClips::Prefetch(std::string_view resourcePath) {
    const std::string_view name = resourcePath.starts_with(kSoundsFolder)
                                      ? resourcePath.substr(kSoundsFolder.size())
                                      : std::string_view{};
    if (name.empty() || !Recipes().contains(name)) {
        TQDebug::LogWarning("AudioClips: no sound \"" + std::string(resourcePath) + "\" to prefetch");
        return;
    }
    Cache& cache = TheCache();
    {
        std::lock_guard lock(cache.mutex);
        if (cache.stopping || cache.clips.contains(name) || cache.building.contains(name) ||
            std::find(cache.queue.begin(), cache.queue.end(), name) != cache.queue.end()) {
            return;
        }
        cache.queue.emplace_back(name);
        if (!cache.worker.joinable()) {
            cache.worker = std::thread(PrefetchWorker);
        }
    }
    cache.work.notify_all();
}

void AudioClips::Prepare() {
    for (const auto& [name, recipe] : Recipes()) {
        if (!recipe.music) {
            Prefetch(std::string(kSoundsFolder) + name);
        }
    }
}

bool AudioClips::IsMusic(std::string_view name) {
    const auto it = Recipes().find(name);
    return it != Recipes().end() && it->second.music;
}

std::shared_ptr<const AudioClip> AudioClips::Synthesize(std::string_view name) {
    const auto it = Recipes().find(name);
    if (it == Recipes().end()) {
        return nullptr;
    }
    return std::make_shared<const AudioClip>(S::ToClip(std::string(name), it->second.build()));
}

std::vector<std::string> AudioClips::Names() {
    std::vector<std::string> names;
    for (const auto& [name, recipe] : Recipes()) {
        names.push_back(name);
    }
    return names;
}

} // namespace km
