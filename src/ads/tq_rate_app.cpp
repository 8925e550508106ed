/*
 * Turns the count of completed rooms into a rating prompt and records the answer. ShowRateDialog
 * pushes the dialog, whose Yes button goes through RateUs and whose No button sets the same
 * gameRated flag itself. Once that flag is set IsDue stays false, while Later leaves it alone. The
 * dialog takes its room count from a static field, so that field is filled before the push.
 */
#include "ads/tq_rate_app.h"

#include "engine/core/log.h"
#include "engine/core/platform_services.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "progress/player.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_localization_manager.h"

namespace km {

void TQRateApp::Awake() {
    // An opener that was set earlier is kept.
    if (!openUrl) {
        openUrl = [](std::string_view url) { return PlatformServices::OpenURL(url); };
    }
}

// With a count of 50 or 100 the remainder is 0 and the prompt is due; 51 leaves 1. A count of 0
// also has remainder 0, hence the separate test.
bool TQRateApp::IsDue(const Player& player) {
    // No room completed yet is nothing to rate.
    return !player.gameRated && player.gamePlayed > 0 && player.gamePlayed % popRateDialogEveryXGames == 0;
}

void TQRateApp::ShowRateDialog() {
    const Player* player = Player::Instance();
    // askedAt is held in memory only, so a new run can ask again at the same count.
    if (!IsDue(*player) || askedAt == player->gamePlayed) {
        return;
    }
    askedAt = player->gamePlayed;
    RateDialog::roomsCompleted = player->gamePlayed;
    if (hasPreRateDialog) {
        TQDialogManager::Instance()->PushDialog(kRateDialog);
    }
}

std::string TQRateApp::StoreUrl() {
    const std::string channel = Settings::GetOr(kChannelSetting, "default");
    if (channel == "amazon") {
        return Settings::GetOr(kAmazonStoreUrlSetting, "");
    }
    if (channel != "default") {
        TQDebug::Log("TQRateApp: unknown store channel \"" + channel + "\", using the default store");
    }
    return Settings::GetOr(kStoreUrlSetting, "");
}

void TQRateApp::RateUs() {
    Player* player = Player::Instance();
    // The flag is saved before the page is opened, so a failed opening is only logged and the
    // prompt still does not return.
    player->gameRated = true;
    player->dirtyFlag = true;
    player->SavePlayer();
    const std::string url = StoreUrl();
    if (!openUrl || !openUrl(url)) {
        TQDebug::Log("TQRateApp: could not open the store page \"" + url + "\"");
    }
}

void RateDialog::Awake() {
    Time::SetTimeScale(1.0f);
    const int rooms = roomsCompleted > 0 ? roomsCompleted : Player::Instance()->gamePlayed;
    BuildCard(TQLocalizationManager::Text("DLRateTitle"),
              TQLocalizationManager::Format("DLRateBody", {TQLocalizationManager::Number(rooms)}),
              {{"DLRateYes", [this] { BtnYesClicked(); }},
               {"DLRateLater", [this] { BtnLaterClicked(); }},
               {"DLRateNo", [this] { BtnNoClicked(); }}});
    // Only the buttons answer.
    ClickBackgroundClose = false;
}

void RateDialog::BtnYesClicked() {
    TQRateApp::Instance()->RateUs();
    PopDialog();
}

void RateDialog::BtnNoClicked() {
    Player* player = Player::Instance();
    player->gameRated = true;
    player->dirtyFlag = true;
    player->SavePlayer();
    PopDialog();
}

void RateDialog::BtnLaterClicked() {
    PopDialog();
}

} // namespace km
