// The shell's own dialogs on the dialog stack: the exit dialog (the back key and the window's
// close button), the message dialog and the continue dialog for a room left unfinished; and
// the room-complete dialog, which is not on the stack but the game scene's child state.
#pragma once

#include "shell/tq_dialog.h"

#include <array>
#include <string>

namespace km {

class ExitDialog : public TQDialog {
public:
    // True while the exit dialog is open.
    static inline bool showing = false;

    void BtnYesClicked();
    void BtnNoClicked();
    void ResetShowingFlag();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

class MessageDialog : public TQDialog {
public:
    static inline std::string msgDialogTitle;
    static inline std::string msgDialogMessage;
    static inline bool showOkButton = true;

    // Opens a message; without the OK button it cannot be closed by a tap on the background.
    static void ShowDialogWithMessage(const std::string& aTitle, const std::string& aMsg, bool showOKBtn);

protected:
    void Awake() override;
};

class ContinueDialog : public TQDialog {
public:
    void BtnYesClicked();
    void BtnNoClicked();

protected:
    void Awake() override;
};

// The language dialog: one button per language, named in its own language, the current one
// ticked. Choosing the current one closes the dialog; another is stored as the profile's
// language, its table is read, and every dialog closes so that what opens next speaks it
// (the labels already on screen take it at once).
class SettingsLanguageDialog : public TQDialog {
public:
    static constexpr std::array<const char*, 11> availableLangsName = {
        "English", "Deutsch", "Español", "Français", "Polski",  "Português",
        "Русский", "日本語",  "한국어",  "简体中文", "繁體中文"};

    void BtnLanguageSelected(int index);

protected:
    void Awake() override;
};

// What the room-complete dialog shows, filled by whoever books the room before the dialog
// is asked for.
struct CompletedRoomSummary {
    int stage = 1;
    std::string roomLabel;
    int score = 0;
    int stars = 0;
};

// Shown over the paused room once it is won; its buttons lead on through the director.
class LevelCompleteDialog : public TQDialog {
public:
    static inline CompletedRoomSummary completedRoom;

    void BtnNextClicked();
    void BtnLevelSelectClicked();
    void BtnMainMenuClicked();

protected:
    void Awake() override;
    void Start() override;

private:
    void Leave(const char* state);
};

class ShellDialogs {
public:
    // The dialog scenes by their names ("ExitDialog", ...), the dim background and the
    // room-complete dialog's scene.
    static void Register();
    // Dialog names for the command line.
    static const char* const kDialogNames[5];
};

} // namespace km
