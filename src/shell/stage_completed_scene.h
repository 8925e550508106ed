// The screen after a stage's exit: the finished stage's figures (rooms played, stars, score)
// and the prize room, one prize per finished stage with the newest one lit, then on to the
// next stage's maze or to the main menu. Opened from the main menu it is a plain show room of
// the prizes won so far, which leads back there.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object_ref.h"
#include "progress/maze_route.h"

#include <vector>

namespace km {

class Button;
class GameObject;

class StageCompletedScene : public Component {
public:
    // Prizes repeat after this many stages.
    static constexpr int kMaxItemOnStage = 58;
    // Taps are ignored this long, so a tap meant for the maze does not skip the screen.
    static constexpr float kInputDelaySeconds = 1.0f;

    // The stage the prize room is about: the one just finished, or for a show room the
    // profile's finished stages.
    StageSummary summary;
    bool onlyShowRoom = false;
    bool acceptInputControl = false;
    // Finished stages (n) and the prize slot of the newest one (n mod 58, 1..58; 0 for none).
    int finishedStages = 0;
    int newestPrize = 0;
    std::vector<ObjectRef<GameObject>> prizeStands;
    std::vector<ObjectRef<Button>> buttons;

    // Which prize slot (1..58) the newest of `finishedStages` is; 0 when none is finished.
    static int NewestPrize(int finishedStages);
    // Whether the stand of prize slot `slot` (1..58) is lit after `finishedStages`.
    static bool StandShown(int slot, int finishedStages);

    void BtnNextStageClicked();
    void BtnMainMenuClicked();

    static void Register();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void Leave(const char* state);
    bool leaving = false;
};

} // namespace km
