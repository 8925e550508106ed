/*
 * Plays one named state at a time, either by stepping through sprite names in Update or by handing
 * a Sequence to the tween system. Play leads to Begin, which ends the old state, takes a new
 * generation number and shows the first frame or builds the tweens. The end of a state arrives
 * from Update or from the sequence's callbacks, and both meet in StateEnded, which picks the
 * follower. The current state is kept by name and looked up again at each use, so the list may
 * change while it plays.
 */
#include "engine/render/animator.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_ref.h"
#include "engine/core/time.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"

#include <algorithm>
#include <cmath>

namespace km {

namespace {

// Frame boundaries within a microsecond count as reached (float steps summed).
constexpr double kFrameEpsilon = 1e-6;

} // namespace

AnimatorState AnimatorState::FrameSequence(std::string name, std::vector<std::string> frames,
                                           float framesPerSecond, bool loop) {
    AnimatorState state;
    state.name = std::move(name);
    state.frames = std::move(frames);
    state.framesPerSecond = framesPerSecond;
    state.loop = loop;
    return state;
}

AnimatorState AnimatorState::TweenSet(std::string name, TweenBuilder build, bool loop) {
    AnimatorState state;
    state.name = std::move(name);
    state.buildTweens = std::move(build);
    state.loop = loop;
    return state;
}

void Animator::AddState(AnimatorState state) {
    for (AnimatorState& existing : states) {
        if (existing.name == state.name) {
            // Replacing the playing state lets a frame sequence go on with the new frames from its
            // present time; tweens already built run on unchanged.
            existing = std::move(state);
            return;
        }
    }
    states.push_back(std::move(state));
}

bool Animator::HasState(std::string_view name) const {
    return Find(name) != nullptr;
}

// The pointer leads into the vector and is good only until AddState changes the list, so it is
// never stored in a member.
const AnimatorState* Animator::Find(std::string_view name) const {
    for (const AnimatorState& state : states) {
        if (state.name == name) {
            return &state;
        }
    }
    return nullptr;
}

bool Animator::Play(std::string_view stateName) {
    const AnimatorState* state = Find(stateName);
    if (!state) {
        TQDebug::LogProblem("Animator on " + gameObject()->name + ": no state \"" + std::string(stateName) +
                            "\"");
        return false;
    }
    Begin(*state);
    return true;
}

bool Animator::PlayQueued(std::string_view stateName) {
    if (!playing) {
        return Play(stateName);
    }
    // An unknown name is refused now, while the caller can still react, and an earlier queued name
    // stays.
    if (!Find(stateName)) {
        TQDebug::LogProblem("Animator on " + gameObject()->name + ": no state \"" + std::string(stateName) +
                            "\"");
        return false;
    }
    // There is one slot: a later call replaces the name waiting in it.
    queued = std::string(stateName);
    return true;
}

void Animator::Stop() {
    // From here on the callbacks of the sequence hold an outdated number and do nothing.
    // OnStateEnd is not raised by a stop.
    ++generation;
    sequence.Kill();
    playing = false;
    current.clear();
    queued.clear();
    frameTime = 0.0;
}

void Animator::Rebind() {
    // Stops first, so that no tween still running writes over the restored pose.
    Stop();
    if (restPoseCaptured) {
        Transform* t = transform();
        t->SetLocalPosition(restPosition);
        t->SetLocalScale(restScale);
        t->SetLocalRotationDegrees(restRotation);
    }
    if (!defaultState.empty()) {
        Play(defaultState);
    }
}

float Animator::stateTime() const {
    return sequence.IsActive() ? sequence.Elapsed() : static_cast<float>(frameTime);
}

void Animator::SetSpeed(float speed) {
    // Negative speeds become 0, as time never runs backwards here. A running sequence is told on
    // the next line, a frame state reads the factor in Update, and Begin passes it to later
    // sequences.
    speedFactor = std::max(speed, 0.0f);
    sequence.SetTimeScale(speedFactor);
}

void Animator::CaptureRestPose() {
    // Captured once only: if a state leaves the scale at 1.3, playing another must not make 1.3
    // the pose that Rebind restores.
    if (restPoseCaptured) {
        return;
    }
    const Transform* t = transform();
    restPosition = t->localPosition();
    restScale = t->localScale();
    restRotation = t->localRotationDegrees();
    restPoseCaptured = true;
}

void Animator::Begin(const AnimatorState& state) {
    CaptureRestPose();
    // Copies: a callback below may replace the state list entry being played.
    const std::string name = state.name;
    sequence.Kill();
    // If this start gets number 5, callbacks from start 4 no longer match and are ignored, even
    // when both played the same name.
    const std::uint64_t startedAs = ++generation;
    current = name;
    queued.clear();
    playing = true;
    frameTime = 0.0;
    // The largest size_t matches no frame, so frame 0 is sent out again even if it was the last
    // one shown.
    shownFrame = static_cast<std::size_t>(-1);
    startedFrame = Time::frameCount();

    if (state.buildTweens) {
        Sequence built = Tweens::NewSequence();
        state.buildTweens(built, *gameObject());
        ObjectRef<Animator> self(this);
        // Set after the builder has run, so these calls have the last word. The -1 repeats without
        // end, so a looping state reports through OnStepComplete. updateType is read here: a later
        // SetUpdate reaches tweens only at the next start, but a frame state at once.
        built.SetLoops(state.loop ? -1 : 1)
            .SetUpdate(updateType)
            .SetTimeScale(speedFactor)
            .SetLink(*this)
            .SetTarget(this)
            .OnStepComplete([self, startedAs] {
                if (self && self->generation == startedAs) {
                    self->CycleEnded();
                }
            })
            .OnComplete([self, startedAs] {
                if (self && self->generation == startedAs) {
                    self->StateEnded();
                }
            });
        sequence = built;
        return;
    }
    if (!state.frames.empty()) {
        ShowFrame(state, 0);
    }
}

void Animator::ShowFrame(const AnimatorState& state, std::size_t index) {
    // At 12 frames a second and 60 updates, an index comes up about five times in a row; the
    // setter is called only for the first.
    if (index == shownFrame || index >= state.frames.size()) {
        return;
    }
    shownFrame = index;
    const std::string& sprite = state.frames[index];
    // A custom setter takes the place of the SpriteRenderer. With neither, time still runs and the
    // state ends as usual.
    if (frameSetter) {
        frameSetter(sprite);
    } else if (auto* renderer = gameObject()->GetComponent<SpriteRenderer>()) {
        renderer->SetSprite(sprite);
    }
}

void Animator::CycleEnded() {
    // Only a looping state hands over at the end of a cycle; a finished one does it in StateEnded.
    const AnimatorState* state = Find(current);
    if (state && state->loop && !queued.empty()) {
        // A copy, because Begin clears queued while Play still holds a view of the name.
        const std::string follow = queued;
        Play(follow);
    }
}

void Animator::StateEnded() {
    const AnimatorState* state = Find(current);
    const std::string ended = current;
    // A queued name wins over the state's own next. It is chosen before the callback, which may
    // change the list or the queue.
    const std::string follow = !queued.empty() ? queued : (state ? state->next : std::string());
    const std::uint64_t endedAs = generation;
    // Cleared before the callback, so PlayQueued called inside it starts at once instead of
    // waiting for a state that is over.
    playing = false;
    queued.clear();
    if (onStateEnd) {
        // Called through a copy, so the callback may install another one while it runs.
        auto callback = onStateEnd;
        callback(ended);
    }
    // The callback may have played something itself.
    if (generation == endedAs && !follow.empty()) {
        Play(follow);
    }
}

void Animator::Start() {
    if (!playing && !defaultState.empty()) {
        Play(defaultState);
    }
}

void Animator::Update() {
    if (!playing) {
        return;
    }
    const AnimatorState* state = Find(current);
    // Whether Play came before or after this Update in the frame must not matter.
    if (!state || state->buildTweens || Time::frameCount() == startedFrame) {
        return;
    }
    const std::size_t count = state->frames.size();
    // Without frames or a positive rate there is no cycle length to compute, so the state ends
    // here, one frame after Play at the earliest.
    if (count == 0 || state->framesPerSecond <= 0.0f) {
        StateEnded();
        return;
    }
    const float dt = updateType == UpdateType::REAL_TIME ? Time::unscaledDeltaTime() : Time::deltaTime();
    frameTime += static_cast<double>(dt) * speedFactor;
    const double cycleSeconds = static_cast<double>(count) / state->framesPerSecond;
    if (frameTime + kFrameEpsilon >= cycleSeconds) {
        if (!state->loop) {
            // A long step can jump past the last frame; it is shown before the end is reported, so
            // the object rests on it.
            ShowFrame(*state, count - 1);
            StateEnded();
            return;
        }
        if (!queued.empty()) {
            const std::string follow = queued;
            Play(follow);
            // The new state starts at 0; time left over from the old cycle is dropped.
            return;
        }
        // The remainder copes with steps longer than a cycle: 6 frames at 12 a second last 0.5 s,
        // so 1.3 s becomes 0.3 s, frame 3. The epsilon is added first so that 0.4999995 wraps to
        // the start, then taken off again, with 0 as the floor.
        frameTime = std::fmod(frameTime + kFrameEpsilon, cycleSeconds);
        frameTime = std::max(frameTime - kFrameEpsilon, 0.0);
    }
    // A sum of 0.2499999 s at 12 frames a second would truncate to frame 2; the epsilon lifts it
    // to the intended 3. The min below keeps the last instant of a cycle inside the list.
    const auto index = static_cast<std::size_t>((frameTime + kFrameEpsilon) * state->framesPerSecond);
    ShowFrame(*state, std::min(index, count - 1));
}

void Animator::OnDestroy() {
    // Ends the tweens with the component, so they do not go on acting on its object.
    sequence.Kill();
}

} // namespace km
