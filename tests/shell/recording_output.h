// An audio output that keeps a log of what it was asked, in game time, in place of the mixer.
#pragma once

#include "engine/audio/audio_output.h"
#include "engine/core/time.h"

#include <string>
#include <vector>

namespace km::test {

class RecordingOutput final : public AudioOutput {
public:
    struct Event {
        std::string what; // "music", "stopMusic", "musicVolume", "effect", "stopEffects", "effectsVolume"
        std::string clip;
        float value = 0.0f; // volume, or the effect's pitch
        bool loop = false;
        double time = 0.0;
    };

    void PlayMusic(std::shared_ptr<const AudioClip> clip, bool loop, float) override {
        Add({"music", clip ? clip->Name() : "", 0.0f, loop});
    }
    void StopMusic(float) override { Add({"stopMusic"}); }
    void SetMusicVolume(float volume) override { Add({"musicVolume", "", volume}); }
    void PlayEffect(std::shared_ptr<const AudioClip> clip, float, float pitch) override {
        Add({"effect", clip ? clip->Name() : "", pitch});
    }
    void StopAllEffects() override { Add({"stopEffects"}); }
    void SetEffectsVolume(float volume) override { Add({"effectsVolume", "", volume}); }

    std::vector<Event> Of(const std::string& what) const {
        std::vector<Event> out;
        for (const Event& e : events) {
            if (e.what == what) {
                out.push_back(e);
            }
        }
        return out;
    }
    // Effects whose clip name starts with `prefix`.
    std::vector<Event> Effects(const std::string& prefix) const {
        std::vector<Event> out;
        for (const Event& e : Of("effect")) {
            if (e.clip.starts_with(prefix)) {
                out.push_back(e);
            }
        }
        return out;
    }

    std::vector<Event> events;

private:
    void Add(Event e) {
        e.time = Time::time();
        events.push_back(std::move(e));
    }
};

} // namespace km::test
