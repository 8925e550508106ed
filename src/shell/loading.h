// The loading scene's component: brings the process-wide services up in a fixed order while
// the main menu loads in the background behind a progress bar (at most 0.02 per frame, the
// real load's progress up to 0.9, the rest once the services are up), refreshes or restores
// the save file, then hands over to the director, which shows the main menu. The first launch
// shows a note that the first set-up takes a little longer.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object_ref.h"

#include <functional>
#include <string>
#include <vector>

namespace km {

class Slider;
class Text;

class Loading : public Component {
public:
    static constexpr float kProgressSpeed = 0.02f;
    static constexpr float kBackgroundLoadReady = 0.9f;
    static constexpr const char* kProgressBarName = "LoadingProgressBar";

    ObjectRef<Text> firstTimeLoadingText;
    float toProgress = 0.0f;
    float displayProgress = 0.0f;
    float progressSpeed = kProgressSpeed;

    // Called by the director when "fsmLoadingScene" is entered.
    void LoadNextScene();
    Routine LoadNextSceneInProgress();
    // The save file: refreshed from a profile with a score, or restored into an empty one.
    static void CheckAppUpdate();
    // Steps 4 and 5 of the loading routine on their own (the services, in order, then the save
    // file), for runs that show a scene without the loading screen. Running them again does
    // nothing more than the first time did.
    static void BringUpServices();
    // Services of the layers beside the shell (the server parameters), brought up after the
    // shell's own and before the save file; the hook returns their names, in the order they
    // came up.
    static void SetMoreServicesHook(std::function<std::vector<std::string>()> more);
    // Run once the services are up and the save file is done (the app attaches the cloud client
    // and picks the room to play on).
    static void SetServicesReadyHook(std::function<void()> ready);
    // The services brought up so far in this process, in the order they came up.
    static const std::vector<std::string>& StartedServices();
    static void ResetStartedServicesForTests();
    // Registers the scene "Loading".
    static void Register();

protected:
    void Awake() override;
    void Start() override;

private:
    bool started = false;
};

} // namespace km
