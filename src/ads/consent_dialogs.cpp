/*
 * Asks the player for the consent and privacy answers and writes each one to the profile before
 * its card closes. Register makes the dialog types known to ShellUi under their names. A button on
 * either card leads to Store and then PopDialog, or to OpenPrivacyPage, which leaves the card
 * open.
 */
#include "ads/consent_dialogs.h"

#include "ads/tq_ad_manager.h"
#include "ads/tq_rate_app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "progress/player.h"
#include "shell/shell_ui.h"
#include "shell/tq_localization_manager.h"

namespace km {

namespace {

void OpenPrivacyPage() {
    const std::string url = Settings::GetOr(TQAdManager::kPrivacyUrlSetting, "");
    TQRateApp* opener = TQRateApp::Instance();
    // The unset case is tested first, so an opener without a function ends in the log line instead
    // of an empty call.
    if (!opener->openUrl || !opener->openUrl(url)) {
        TQDebug::Log("could not open the privacy page \"" + url + "\"");
    }
}

// Takes a pointer to the member, so both dialogs share one write path. The save comes last so that
// it already sees the new answer and the dirty flag.
void Store(bool Player::*field, bool value) {
    Player* player = Player::Instance();
    player->*field = value;
    player->dirtyFlag = true;
    player->SavePlayer();
}

} // namespace

const char* const AdsLayer::kDialogNames[4] = {TQRateApp::kRateDialog, PrivacyDialog::kName,
                                               ConsentDialog::kName, kInterstitialAd};

void AdsLayer::Register() {
    ShellUi::RegisterDialog<RateDialog>(TQRateApp::kRateDialog);
    ShellUi::RegisterDialog<PrivacyDialog>(PrivacyDialog::kName);
    ShellUi::RegisterDialog<ConsentDialog>(ConsentDialog::kName);
    ShellUi::RegisterDialog<InterstitialAdDialog>(TQAdManager::kInterstitialName);
}

void ConsentDialog::Awake() {
    Time::SetTimeScale(1.0f);
    BuildCard(TQLocalizationManager::Text("DLConsentTitle"), TQLocalizationManager::Text("DLConsentBody"),
              {{"DLConsentYes", [this] { BtnYesClicked(); }},
               {"DLConsentNo", [this] { BtnNoClicked(); }},
               {"DLPrivacyPolicy", [this] { BtnPrivacyPolicyClicked(); }}});
    // An answer is wanted: a tap beside the card does not close it.
    ClickBackgroundClose = false;
}

void ConsentDialog::BtnYesClicked() {
    Store(&Player::GDPRconsentAgreed, true);
    TQDebug::Log("ConsentDialog: consent given, ads may be personalised");
    PopDialog();
}

// Writes false explicitly, so a refusal also withdraws an earlier yes. TQAdManager reads the flag
// afresh for each request, so the next one follows it.
void ConsentDialog::BtnNoClicked() {
    Store(&Player::GDPRconsentAgreed, false);
    TQDebug::Log("ConsentDialog: no consent, only non-personalised ads");
    PopDialog();
}

void ConsentDialog::BtnPrivacyPolicyClicked() {
    OpenPrivacyPage();
}

void PrivacyDialog::Awake() {
    Time::SetTimeScale(1.0f);
    BuildCard(TQLocalizationManager::Text("DLPrivacyTitle"), TQLocalizationManager::Text("DLPrivacyBody"),
              {{"DLPrivacyAccept", [this] { BtnAcceptClicked(); }},
               {"DLPrivacyPolicy", [this] { BtnPrivacyPolicyClicked(); }}});
    // Of the two buttons, only accept closes the card.
    ClickBackgroundClose = false;
}

void PrivacyDialog::BtnAcceptClicked() {
    Store(&Player::PrivacyPolicyAccepted, true);
    PopDialog();
}

void PrivacyDialog::BtnPrivacyPolicyClicked() {
    OpenPrivacyPage();
}

} // namespace km
