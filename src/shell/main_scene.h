// The main menu: the game's title, the player's totals (score, stars, stage) with the
// language's separators, and one column of large buttons to every other scene. Every scene
// change goes through the director.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object_ref.h"

#include <functional>

namespace km {

class GameObject;
class Text;

class MainScene : public Component {
public:
    ObjectRef<Text> totalScore;
    ObjectRef<Text> totalStar;
    ObjectRef<Text> stageLabel;
    ObjectRef<GameObject> debugTextObj;
    ObjectRef<GameObject> vipLogo;

    void BtnPlayClicked();
    void BtnHelpClicked();
    void BtnSettingClicked();
    void BtnAchievementClicked();
    void BtnShowRoomClicked();
    void BtnLeaderBoardClicked();
    void BtnContinueClicked();

    // Registers the scene "MainMenu".
    static void Register();
    // True while the cloud client has a request in flight (sign-in, restore): both totals then
    // say that they are being refreshed. Installed by the app; none: never busy.
    static void SetCloudBusy(std::function<bool()> busy);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
};

} // namespace km
