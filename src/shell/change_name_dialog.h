// The dialog that changes the player's name on the leaderboards: a text field over the current
// name, OK and Cancel. The typed name is cleaned (separators and markup become spaces, the ends
// trimmed), refused with a message when it holds a blocked word (the dialog stays open), cut to
// 25 characters, stored in the profile and sent with the player's record when the cloud is on.
// An empty name changes nothing.
#pragma once

#include "engine/core/object_ref.h"
#include "shell/tq_dialog.h"

#include <string>

namespace km {

class TextInput;

class ChangeNameDialog : public TQDialog {
public:
    enum class RESULT { CHANGED = 0, UNCHANGED = 1, BLOCKED = 2 };

    ObjectRef<Text> placeHolder;
    ObjectRef<TextInput> inputField;

    // The OK button's work on `typed`, without the dialog: the name stored (and uploaded, and the
    // leaderboard's rows rebuilt), left as it was, or refused.
    static RESULT ApplyName(const std::string& typed);
    void BtnOKClicked();
    void BtnCancelClicked();

protected:
    void Awake() override;
    void Update() override;

private:
    bool inputFocused = false;
};

} // namespace km
