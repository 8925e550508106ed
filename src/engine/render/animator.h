// Named animation states played on an object (a star pop-up, a ladybug's walk cycle). A state
// is either a frame sequence (sprite names shown at a frame rate) or a tween set (a function
// that fills a Sequence acting on the object). One state plays at a time; Play switches at
// once, PlayQueued at the end of the current state or loop cycle, and a state's `next`
// follows it when it ends. OnStateEnd runs in the frame a non-looping state ends.
#pragma once

#include "engine/core/component.h"
#include "engine/core/vector.h"
#include "engine/tween/tween.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace km {

class GameObject;

struct AnimatorState {
    // Fills `sequence` with one cycle of the animation on `object`. The animator sets the
    // sequence's loops, clock, speed and completion itself.
    using TweenBuilder = std::function<void(Sequence& sequence, GameObject& object)>;

    std::string name;
    // Frame sequence mode: sprite names, shown `framesPerSecond` a second.
    std::vector<std::string> frames;
    float framesPerSecond = 12.0f;
    // Tween set mode (used when set; then `frames` is ignored).
    TweenBuilder buildTweens;
    // Repeats until another state is played; a looping state never raises OnStateEnd.
    bool loop = false;
    // Played when this state ends ("" = stay on the last pose).
    std::string next;

    static AnimatorState FrameSequence(std::string name, std::vector<std::string> frames,
                                       float framesPerSecond, bool loop = false);
    static AnimatorState TweenSet(std::string name, TweenBuilder build, bool loop = false);
};

class Animator : public Component {
public:
    // Shows one frame; the default sets the sprite of the object's SpriteRenderer by name.
    using FrameSetter = std::function<void(std::string_view spriteName)>;
    using StateEndCallback = std::function<void(const std::string& stateName)>;

    // A state of an existing name is replaced.
    void AddState(AnimatorState state);
    bool HasState(std::string_view name) const;
    // Played by Start (unless something was played before) and by Rebind; "" (the default)
    // for none.
    void SetDefaultState(std::string name) { defaultState = std::move(name); }

    // Starts the state from its beginning (also when it is the one playing), stopping the
    // current one where it stands. False (one log line) for an unknown name.
    bool Play(std::string_view stateName);
    // Starts the state when the current one ends or finishes its loop cycle; at once when
    // nothing plays.
    bool PlayQueued(std::string_view stateName);
    // Stops where it stands; currentState() becomes "".
    void Stop();
    // Back to the initial pose (the local position, scale and rotation the object had when
    // the animator first played) and the default state from its start.
    void Rebind();

    const std::string& currentState() const { return current; }
    bool isPlaying() const { return playing; }
    // Seconds into the current state (within its loop cycle for a frame state).
    float stateTime() const;

    // Playback speed of every state: 2 plays twice as fast; 0 holds.
    float speed() const { return speedFactor; }
    void SetSpeed(float speed);
    // Real time keeps animating while the game is paused (dialogs).
    void SetUpdate(UpdateType type) { updateType = type; }

    void OnStateEnd(StateEndCallback callback) { onStateEnd = std::move(callback); }
    void SetFrameSetter(FrameSetter setter) { frameSetter = std::move(setter); }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    const AnimatorState* Find(std::string_view name) const;
    void Begin(const AnimatorState& state);
    void ShowFrame(const AnimatorState& state, std::size_t index);
    void StateEnded();
    void CycleEnded();
    void CaptureRestPose();

    std::vector<AnimatorState> states;
    std::string defaultState;
    std::string current;
    std::string queued;
    bool playing = false;
    // Counts every start and stop, so a callback of a state that was left does nothing.
    std::uint64_t generation = 0;
    double frameTime = 0.0;
    std::int64_t startedFrame = -1; // a frame state starts advancing in the frame after Play
    std::size_t shownFrame = static_cast<std::size_t>(-1);
    Sequence sequence;
    float speedFactor = 1.0f;
    UpdateType updateType = UpdateType::GAME_TIME;
    StateEndCallback onStateEnd;
    FrameSetter frameSetter;

    bool restPoseCaptured = false;
    Vector3 restPosition;
    Vector3 restScale;
    float restRotation = 0.0f;
};

} // namespace km
