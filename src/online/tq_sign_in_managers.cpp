/*
 * Takes an account sign-in from the request to a linked profile and reports how it ended. Password
 * and stored-token sign-ins share one route: TakeAccountAnswer keeps the name, id and token,
 * OnSignInResult compares the id with the profile's googlePlayerId to renew, refuse or make the
 * link, and Finish tells the listeners. The static isBusy covers the wait for the account answer
 * and, for a new link, the wait for the link request as well. Sign-out clears the profile first
 * and asks the server afterwards. The Apple manager reports an unsupported platform, and
 * TQGameServices only records a successful authentication.
 */
#include "online/tq_sign_in_managers.h"

#include "engine/core/log.h"
#include "foundation/tq_storage.h"
#include "online/aws_manager.h"
#include "progress/player.h"

namespace km {

const char* SignInStatusName(SignInStatus status) {
    switch (status) {
    case SignInStatus::Success:
        return "Success";
    case SignInStatus::NotConfigured:
        return "NotConfigured";
    case SignInStatus::NoStoredSignIn:
        return "NoStoredSignIn";
    case SignInStatus::NetworkError:
        return "NetworkError";
    case SignInStatus::Refused:
        return "Refused";
    case SignInStatus::Busy:
        return "Busy";
    case SignInStatus::InternalError:
        return "InternalError";
    }
    // Reached only by a value outside the enumerators. With no default label, the compiler can
    // warn when a new status is left out of the switch.
    return "InternalError";
}

void TQGooglePlayManager::ResetForTests() {
    // GCC 12 emits one thread-local guard twice when a file first reaches a singleton's instance
    // inside a member of another one; reaching them all here, first in the file, avoids that.
    (void)TQGooglePlayManager::ExistingInstance();
    (void)AWSManager::ExistingInstance();
    (void)TQAppleIDManager::ExistingInstance();
    (void)Player::ExistingInstance();
    isBusy = false;
    silentSignInOnStart = false;
    openSignInDialog = nullptr;
}

void TQGooglePlayManager::Start() {
    if (silentSignInOnStart) {
        SilentSignIn();
    }
}

void TQGooglePlayManager::SignIn() {
    // Without a dialog set, nothing happens and no status is reported.
    if (openSignInDialog) {
        openSignInDialog();
    }
}

void TQGooglePlayManager::SignIn(const std::string& accountName, const std::string& password) {
    if (isBusy) {
        lastMessage = "a sign-in is already in progress";
        // Finish is called directly because OnSignInResult would clear isBusy, which belongs to
        // the sign-in still running.
        Finish(SignInStatus::Busy, lastMessage);
        return;
    }
    if (!AWSManager::Configured()) {
        lastMessage = "the cloud is not configured";
        OnSignInResult(SignInStatus::NotConfigured);
        return;
    }
    // Password sign-ins count against the same limiter as the links they lead to.
    if (!AWSManager::Instance()->limitOccurrence.AllowToRun()) {
        lastMessage = "too many sign-ins in a short time; wait for the cooldown";
        OnSignInResult(SignInStatus::Refused);
        return;
    }
    // Set before the request: a callback that ran at once would clear it, and setting it later
    // would leave it stuck.
    isBusy = true;
    AWSManager::Instance()->AccountSignIn(
        accountName, password, [this](const AWSManager::AccountAnswer& a) { TakeAccountAnswer(a); });
}

void TQGooglePlayManager::TakeAccountAnswer(const AWSManager::AccountAnswer& a) {
    if (!a.outcome.ok) {
        lastMessage = a.outcome.error;
        // Refused means the server answered no; NetworkError means no answer came.
        OnSignInResult(a.outcome.answered ? SignInStatus::Refused : SignInStatus::NetworkError);
        return;
    }
    userName = a.accountName;
    userId = a.accountId;
    // Held back from storage until OnSignInResult accepts the account, so a refused one cannot
    // replace the linked account's token.
    pendingToken = a.token;
    lastMessage = a.created ? "a new account was created" : "";
    OnSignInResult(SignInStatus::Success);
}

void TQGooglePlayManager::SilentSignIn() {
    const std::string token = TQStorage::GetString(AWSManager::kAccountToken);
    // Only a linked account signs in silently: a token left by a sign-out that could not reach
    // the server must not link it again.
    if (token.empty() || Player::Instance()->googlePlayerId.empty()) {
        // This end sets the status but tells no listener.
        lastStatus = SignInStatus::NoStoredSignIn;
        return;
    }
    if (isBusy || !AWSManager::Configured()) {
        return;
    }
    isBusy = true;
    AWSManager::Instance()->AccountSession(
        token, [this](const AWSManager::AccountAnswer& a) { TakeAccountAnswer(a); });
}

void TQGooglePlayManager::OnSignInResult(SignInStatus status) {
    // Cleared before any Finish, so a listener may start another sign-in from its call.
    isBusy = false;
    if (status != SignInStatus::Success) {
        // The link stays as it was: only an explicit sign-out unlinks.
        TQDebug::Log(std::string("OnSignInResult: ") + "*** Failed to authenticate with " +
                     SignInStatusName(status) + (lastMessage.empty() ? "" : " (" + lastMessage + ")"));
        Finish(status, lastMessage);
        return;
    }
    TQDebug::Log(std::string("OnSignInResult: ") + "Authenticated. Hello, " + userName + " (" + userId + ")");
    Player& player = *Player::Instance();
    // The same account signed in again: the stored token and name are renewed and no link request
    // is sent.
    if (player.googlePlayerId == userId) {
        TQStorage::SetString(AWSManager::kAccountToken, pendingToken);
        TQStorage::SetString(AWSManager::kAccountName, userName);
        pendingToken.clear();
        Finish(SignInStatus::Success, lastMessage);
        return;
    }
    if (!player.googlePlayerId.empty()) {
        // Another account is linked here: it stays, and nothing is sent.
        pendingToken.clear();
        lastMessage = "another account (" + TQStorage::GetString(AWSManager::kAccountName) +
                      ") is signed in on this device; sign out first";
        Finish(SignInStatus::Refused, lastMessage);
        return;
    }
    // The link is saved before the request, which is given only provider number 4, and the
    // callback takes it back on failure.
    player.googlePlayerId = userId;
    player.dirtyFlag = true;
    player.SavePlayer();
    TQStorage::SetString(AWSManager::kAccountToken, pendingToken);
    TQStorage::SetString(AWSManager::kAccountName, userName);
    pendingToken.clear();
    // Busy again for the second wait; the callback clears it on either outcome.
    isBusy = true;
    AWSManager::Instance()->GeneralQM7SocialMediaLogin(4, [this](const AWSManager::Outcome& outcome) {
        isBusy = false;
        if (outcome.ok) {
            Finish(SignInStatus::Success, lastMessage);
            return;
        }
        // The link was never made: the profile goes back to no account, so the player can retry.
        Player& p = *Player::Instance();
        p.googlePlayerId.clear();
        p.dirtyFlag = true;
        p.SavePlayer();
        TQStorage::DeleteKey(AWSManager::kAccountToken);
        TQStorage::DeleteKey(AWSManager::kAccountName);
        lastMessage = outcome.error;
        Finish(outcome.answered ? SignInStatus::Refused : SignInStatus::NetworkError, lastMessage);
    });
}

void TQGooglePlayManager::Finish(SignInStatus status, const std::string& message) {
    lastStatus = status;
    // A copy, so a listener that adds or removes listeners does not upset the loop.
    const auto listeners = signInFinished;
    for (const auto& listener : listeners) {
        listener(status, message);
    }
}

void TQGooglePlayManager::SignOut() {
    Player& player = *Player::Instance();
    // A second sign-out finds no id and skips this, which leaves the backup from the first one in
    // place.
    if (!player.googlePlayerId.empty()) {
        TQStorage::SetString(Player::kBkupGooglePlayerId, player.googlePlayerId);
        player.googlePlayerId.clear();
        player.dirtyFlag = true;
        player.SavePlayer();
    }
    userName.clear();
    userId.clear();
    // The profile is already unlinked and saved by now, so that part holds even when the request
    // fails.
    AWSManager::Instance()->GeneralQM7SocialMediaLogout(4, [this](const AWSManager::Outcome& outcome) {
        if (outcome.ok) {
            TQStorage::DeleteKey(AWSManager::kAccountToken);
            TQStorage::DeleteKey(AWSManager::kAccountName);
        }
        // Otherwise the token stays, so that a second sign-out can still unlink on the server.
        if (signOutFinished) {
            signOutFinished(outcome.ok, outcome.error);
        }
    });
}

bool TQGooglePlayManager::IsServicesAvailable() {
    // Asked once and remembered: a later change in Configured is not seen.
    if (!checkedIsServicesAvailable) {
        const int code = AWSManager::Configured() ? 0 : 1;
        TQDebug::Log("IsPlayServicesAvailable: " + std::to_string(code));
        isServiceAvailable = code == 0;
        checkedIsServicesAvailable = true;
    }
    return isServiceAvailable;
}

void TQAppleIDManager::Start() {
    // No sign-in service on this platform.
    appleBtnVisible = false;
    appleBtnEnabled = false;
    appleBtnLoadingMessage = "Unsupported platform";
    isServiceAvailable = false;
}

void TQAppleIDManager::SignIn() {
    TQDebug::LogWarning("Sign in with Apple failed 0 Unsupported platform");
    // Sends nothing unless an Apple id is stored from elsewhere.
    AWSManager::Instance()->GeneralQM7SocialMediaLogin(3);
}

void TQAppleIDManager::SignOut() {
    Player& player = *Player::Instance();
    // Copied before the clear below, or the backup would lose the id.
    TQStorage::SetString(Player::kBkupApplePlayerId, player.applePlayerId);
    player.applePlayerId.clear();
    player.dirtyFlag = true;
    player.SavePlayer();
    AWSManager::Instance()->GeneralQM7SocialMediaLogout(3);
}

void TQGameServices::ProcessAuthentication(bool success) {
    if (success) {
        TQDebug::Log("Authenticated");
        logined = true;
    } else {
        // logined is left as it was, so an earlier success still stands.
        TQDebug::Log("Failed to authenticate");
    }
}

} // namespace km
