// The player's answers about data: the consent dialog (may ads be personalised?) and the
// privacy dialog (the policy accepted). Both write their answer to the profile at once; both
// can open the privacy page (a setting) in the system browser.
#pragma once

#include "shell/tq_dialog.h"

namespace km {

class ConsentDialog : public TQDialog {
public:
    static constexpr const char* kName = "ConsentDialog";

    void BtnYesClicked();
    void BtnNoClicked();
    void BtnPrivacyPolicyClicked();

protected:
    void Awake() override;
};

class PrivacyDialog : public TQDialog {
public:
    static constexpr const char* kName = "PrivacyDialog";

    void BtnAcceptClicked();
    void BtnPrivacyPolicyClicked();

protected:
    void Awake() override;
};

// The ads layer's part of the program: its dialog scenes and the manager's start.
class AdsLayer {
public:
    static void Register();
    // The interstitial as the command line names it for a picture (it is no dialog).
    static constexpr const char* kInterstitialAd = "InterstitialAd";
    // Dialog names for the command line.
    static const char* const kDialogNames[4];
};

} // namespace km
