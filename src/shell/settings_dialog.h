// The settings: volumes, hint delay, frame rate, language, cloud save and help, on one card of
// the dialog stack. Every change goes into the profile at once (and so to the audio channels,
// the frame pacing and the next room's hints) and is saved when the card closes. From the main
// menu it is shown by the settings scene, whose closing leads back to the menu; over a room it
// pauses the room while it is open.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object_ref.h"
#include "shell/room_hold.h"
#include "shell/tq_dialog.h"

#include <functional>
#include <string>

namespace km {

class GameObject;
class Slider;

class SettingsDialog : public TQDialog {
public:
    static constexpr float kSampleDelaySeconds = 0.5f;
    // True when opened by the settings scene (the main menu), false over a room.
    static inline bool callFromMainMenu = false;
    static inline SettingsDialog* Instance = nullptr;

    ObjectRef<Slider> musicSlider;
    ObjectRef<Slider> sfxSlider;
    ObjectRef<Slider> hintSlider;
    ObjectRef<Slider> powersavingSlider;
    ObjectRef<Text> fpsLabel;
    ObjectRef<Text> hintLabel;
    ObjectRef<Text> appDescriptionText;
    ObjectRef<Text> cloudSaveStatus;
    ObjectRef<Text> langText;
    ObjectRef<GameObject> grpGameScene;
    ObjectRef<GameObject> grpMainMenu;
    // Seconds until the effect sample plays; -1: none pending.
    float current_time = -1.0f;

    void SfxAdjustment(float aValue);
    void MusicAdjustment(float aValue);
    void HintAdjustment(float aValue);
    void PowerSavingAdjustment(float aValue);
    void BtnMainSceneClicked();
    void BtnHelpClicked();
    void BtnLanguageClicked();
    void BtnCloudClicked();
    void RefreshCloudStatus();
    void SettingsCloudDialogClosed() { RefreshCloudStatus(); }
    void ClosingDialog() override;

    // "Frame rate: 50 fps" for the profile's setting.
    static std::string FpsText(float powerSaving);
    // "Hints after 19 s" or "Hints off" for a hint slider value.
    static std::string HintText(float interval);
    // "Cloud save: on" only while the player is signed in and allows the uploads.
    static std::string CloudStatusText();
    // The cloud layer's own answer to that (it knows whether its service is there); without
    // it a linked id with the upload permission counts.
    static void SetCloudSaveOn(std::function<bool()> on);
    static void Register();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ShowAppDescription();
    void Resume();
    ObjectRef<Button> backButton;
    ObjectRef<Button> resumeButton;
    RoomHold hold;
};

// The settings scene from the main menu: opens the settings dialog and returns to the menu
// when the dialogs are closed.
class SettingsScene : public Component {
public:
    void SettingsDialogClosed();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

// Help from the settings: the rules in short, the way into the illustrated pages, the version.
class HelpSettingsDialog : public TQDialog {
protected:
    void Awake() override;
};

} // namespace km
