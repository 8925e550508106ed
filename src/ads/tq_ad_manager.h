// Advertising without an ad network: the game shows its own house ads behind the interface a
// network's manager would have. The banner is a strip of our own promotions in the game scene's
// bottom strip while a room is played; the interstitial is a full-screen house panel over the
// room-complete dialog from stage 2 on, closable after a short delay, with the game clock and
// the sound stopped while it is up. Nothing is sent anywhere: a "request" is a log line that
// says whether it would be personalised (only with the player's consent).
//
// The manager follows the game itself once a frame (the director's state, the board's phase,
// the dialog stack, the music volume), so the screens need not know about it.
#pragma once

#include "engine/core/object_ref.h"
#include "engine/core/singleton_component.h"
#include "shell/tq_dialog.h"

#include <functional>
#include <string>

namespace km {

class Button;
class GameObject;
class InterstitialAdDialog;
class Text;

// What an ad request would carry; the house ads only log it.
struct AdRequest {
    std::string unitId;
    bool nonPersonalized = true;
};

class TQAdManager : public SingletonComponent<TQAdManager> {
public:
    static constexpr bool useGoogleAdmob = false;
    static constexpr bool rewardVideoAdAvailable = false;
    // Settings: the ad units and the privacy page.
    static constexpr const char* kBannerUnitSetting = "ads.bannerUnitId";
    static constexpr const char* kInterstitialUnitSetting = "ads.interstitialUnitId";
    static constexpr const char* kPrivacyUrlSetting = "ads.privacyPolicyUrl";
    // The room-complete dialog shows the interstitial this long after it starts.
    static constexpr float kFullScreenDelaySeconds = 3.0f;
    // The interstitial's close button appears after this many seconds (real time).
    static constexpr float kCloseDelaySeconds = 3.0f;
    // Below this the ads are muted.
    static constexpr float kMuteVolume = 0.03f;
    static constexpr const char* kBannerName = "TQAdBanner";
    // The interstitial's scene on the dialog stack.
    static constexpr const char* kInterstitialName = "TQInterstitialAd";

    // The interstitial's events as a network reports them; the default handlers log them.
    struct InterstitialEvents {
        std::function<void(long long value, const std::string& currency)> paid;
        std::function<void()> impression;
        std::function<void()> clicked;
        std::function<void()> opened;
        std::function<void()> closed;
        std::function<void(const std::string& error)> failedToOpen;
    };

    void Init();
    bool IsInitialized() const { return initialized; }

    void ShowBanner(bool showed);
    bool IsBannerShowing() const;
    GameObject* banner() const { return bannerView.Get(); }

    void LoadInterstitial();
    bool IsInterstitialLoaded() const { return interstitialLoaded; }
    bool IsInterstitialShowing() const;
    void ShowFullScreen();
    // The close button of the shown interstitial (it comes after kCloseDelaySeconds), and a
    // click on its promotion.
    bool IsInterstitialClosable() const;
    void CloseInterstitial();
    void ClickInterstitial();
    GameObject* interstitial() const;

    void AdVolume(float volume);
    float adVolume() const { return volume_; }
    bool adMuted() const { return muted; }

    bool IsRewardBasedVideoAvailable() const { return false; }
    void LoadRewardBasedVideo() {}
    void ShowRewardBasedVideo() {}
    void CheckRewardVideoAdAvailable() {}

    // The request an ad would be asked with now: personalised only with the player's consent.
    AdRequest MakeRequest(const char* unitSetting) const;
    // The number of banner and interstitial requests made in this run.
    int bannerRequests() const { return bannerRequests_; }
    int interstitialRequests() const { return interstitialRequests_; }

    InterstitialEvents events;

    void OnApplicationFocus(bool focused) override;

protected:
    void Awake() override;
    void Update() override;

private:
    void FollowGame();
    void BuildBanner();
    friend class InterstitialAdDialog;
    void InterstitialClosing();
    void InstallDefaultEvents();
    void LogRequest(const char* what, const AdRequest& request) const;

    ObjectRef<GameObject> bannerView;
    ObjectRef<InterstitialAdDialog> interstitialDialog;
    bool interstitialShowing = false;
    bool initialized = false;
    bool interstitialLoaded = false;
    bool closeOnEndOfFrame = false;
    float volume_ = 1.0f;
    bool muted = false;
    int bannerRequests_ = 0;
    int interstitialRequests_ = 0;
    int bannerTip = 0;
    // What the previous frame saw.
    std::string lastRoomState;
    std::string lastDirectorState;
    float lastMusicVolume = -1.0f;
    bool rateAsked = false;
    double levelCompleteSince = -1.0;
};

// The full-screen house panel, on top of the dialog stack while it is shown; only its close
// button (after the wait) or Escape then closes it.
class InterstitialAdDialog : public TQDialog {
public:
    bool closable = false;

protected:
    void Awake() override;
    void Update() override;
    void ClosingDialog() override;

private:
    ObjectRef<Text> countdown;
    ObjectRef<Button> closeButton;
    double closableAt = 0.0;
};

} // namespace km
