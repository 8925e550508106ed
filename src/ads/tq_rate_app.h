// The rating prompt: every 50 completed rooms the player is asked, through our own dialog, to
// rate the game on its store page (a setting per distribution channel), opened in the system
// browser. Rating or declining stops the prompt for good; "Later" waits for the next 50.
#pragma once

#include "engine/core/singleton_component.h"
#include "shell/tq_dialog.h"

#include <functional>
#include <string>
#include <string_view>

namespace km {

class Player;

class TQRateApp : public SingletonComponent<TQRateApp> {
public:
    static constexpr int popRateDialogEveryXGames = 50;
    static constexpr const char* kRateDialog = "RateDialog";
    // Settings: the channel the build is sold through ("default" or "amazon") and the store
    // page of each.
    static constexpr const char* kChannelSetting = "storeChannel";
    static constexpr const char* kStoreUrlSetting = "appStoreURL";
    static constexpr const char* kAmazonStoreUrlSetting = "appStoreURL_Amazon";

    bool hasPreRateDialog = true;
    // Opens a web address; the system browser unless a test puts something else here.
    std::function<bool(std::string_view url)> openUrl;

    // A prompt is due after every 50th completed room, unless the player rated or declined.
    static bool IsDue(const Player& player);
    // Asks for a rating when it is due (once per count of completed rooms).
    void ShowRateDialog();
    // The store page of the build's channel.
    static std::string StoreUrl();
    // Marks the game rated and opens its store page.
    void RateUs();

protected:
    void Awake() override;

private:
    int askedAt = -1;
};

class RateDialog : public TQDialog {
public:
    // The completed rooms the prompt was raised for (0: the profile's count).
    static inline int roomsCompleted = 0;

    void BtnYesClicked();
    void BtnNoClicked();
    void BtnLaterClicked();

protected:
    void Awake() override;
};

} // namespace km
