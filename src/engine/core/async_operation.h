// The progress of a background scene load or unload. A load advances over a few frames to
// progress 0.9, then waits while allowSceneActivation is false; activation builds the scene,
// sets progress to 1 and isDone, and runs the completion callbacks (all on the main thread,
// in the frame's SCENE_CHANGES phase).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace km {

class AsyncOperation {
public:
    explicit AsyncOperation(std::string sceneName) : sceneName_(std::move(sceneName)) {}

    // Set false to hold a load at 0.9; setting it back to true lets it finish.
    bool allowSceneActivation = true;

    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    const std::string& sceneName() const { return sceneName_; }
    // Runs `fn` when the operation is done (at once when it already is).
    void OnCompleted(std::function<void(AsyncOperation&)> fn);

    // Driven by SceneManager.
    void SetProgress(float value) { progress_ = value; }
    void Finish();

private:
    std::string sceneName_;
    float progress_ = 0.0f;
    bool done_ = false;
    std::vector<std::function<void(AsyncOperation&)>> completed_;
};

} // namespace km
