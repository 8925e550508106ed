// `keymaze account status|sign-in|sign-out|delete|rename`: the player's keymaze account (the
// cloud save's sign-in) from the command line, doing what the cloud settings dialog does. The
// password is read from the terminal without echo, or as one line of standard input.
#include "app/account_command.h"

#include "app/command_registry.h"
#include "app/player_session.h"
#include "cloud/display_name.h"
#include "foundation/tq_storage.h"
#include "online/aws_manager.h"
#include "online/tq_sign_in_managers.h"
#include "progress/player.h"

#include <nlohmann/json.hpp>

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <memory>

namespace km {

namespace {

constexpr const char* kStatusLegend =
    R"(JSON form (--json): {"signedIn", "accountName", "accountId", "tokenExpires", "uploadConsent",
"playerId", "playerName", "cloud"}; "tokenExpires" is UTC ("2026-01-05T00:05:00Z") or empty.
Nothing is sent over the network.)";

// Returns the exit status 1, so a caller can end with "return Refuse(...)". The reason goes to
// standard error, which keeps standard output for results.
int Refuse(const std::string& command, const std::string& why) {
    std::cerr << "keymaze account " << command << ": " << why << "\n";
    return 1;
}

// The expiry a token carries ("k1.<id>.<unix time>.<mac>"), or 0.
long long TokenExpiry(const std::string& token) {
    // Finds the first three dots; a missing one passes npos along, so a single test on c covers
    // all three. In "k1.ab.1700.ff" the dots are at 2, 5 and 10, and the text cut out is the 4
    // characters from 6 on, "1700".
    const auto a = token.find('.');
    const auto b = a == std::string::npos ? a : token.find('.', a + 1);
    const auto c = b == std::string::npos ? b : token.find('.', b + 1);
    if (c == std::string::npos) {
        return 0;
    }
    try {
        // stoll throws both for text that does not start with a number and for one too large for
        // long long. Either way the expiry counts as unknown, 0.
        return std::stoll(token.substr(b + 1, c - b - 1));
    } catch (const std::exception&) {
        return 0;
    }
}

std::string FormatUnix(long long t) {
    // Zero is what TokenExpiry returns for an unknown expiry, so it becomes an empty string
    // instead of a date in 1970.
    if (t <= 0) {
        return "";
    }
    char text[32];
    const std::time_t time = static_cast<std::time_t>(t);
    std::tm tm{};
    // The time is broken down in UTC because the format ends in a literal Z. For example
    // 1767571500 gives 2026-01-05T00:05:00Z.
    gmtime_r(&time, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

int Status(bool json) {
    // The mode is static and is switched on before the profile is asked for, so it already holds
    // during the Instance() call. It has to be switched off again before the function returns,
    // since it would otherwise outlast it.
    Player::SetReadOnly(true);
    Player& player = *Player::Instance();
    const std::string token = TQStorage::GetString(AWSManager::kAccountToken);
    // The ordered variant prints the keys in the order they are added here, which is the order the
    // legend lists.
    nlohmann::ordered_json j;
    j["signedIn"] = !player.googlePlayerId.empty();
    // A stored name or token can exist while nobody is signed in, as SignOut's pending case shows.
    // The player's id therefore decides, and name and expiry stay empty without it.
    j["accountName"] = player.googlePlayerId.empty() ? "" : TQStorage::GetString(AWSManager::kAccountName);
    j["accountId"] = player.googlePlayerId;
    j["tokenExpires"] = player.googlePlayerId.empty() ? "" : FormatUnix(TokenExpiry(token));
    j["uploadConsent"] = player.GDPRUploadData;
    j["playerId"] = player.tqPlayerId;
    j["playerName"] = player.tqPlayerName;
    j["cloud"] = AWSManager::Configured();
    Player::SetReadOnly(false);
    if (json) {
        std::cout << j.dump(2) << "\n";
        return 0;
    }
    if (j["signedIn"].get<bool>()) {
        std::cout << "signed in as " << j["accountName"].get<std::string>() << " (" << player.googlePlayerId
                  << ")";
        const std::string expires = j["tokenExpires"];
        std::cout << (expires.empty() ? "" : ", sign-in valid until " + expires) << "\n";
    } else {
        std::cout << "not signed in\n";
    }
    std::cout << "uploads:  " << (player.GDPRUploadData ? "on" : "off (no consent)") << "\n";
    std::cout << "player:   " << (player.tqPlayerId.empty() ? "-" : player.tqPlayerId) << ", name \""
              << player.tqPlayerName << "\"\n";
    std::cout << "cloud:    " << (AWSManager::Configured() ? "configured" : "off") << "\n";
    return 0;
}

// Returns nullopt when no line could be read, while an empty line gives an empty string. SignIn
// refuses both.
std::optional<std::string> ReadPassword(const std::string& name) {
    std::string password;
    if (::isatty(STDIN_FILENO)) {
        // The prompt goes to standard error so that redirected standard output holds only the
        // result.
        std::cerr << "Password for " << name << ": " << std::flush;
        termios old{};
        // The old settings are usable only if this call succeeded, so both the change and the
        // restoring depend on canHide.
        const bool canHide = ::tcgetattr(STDIN_FILENO, &old) == 0;
        if (canHide) {
            // Works on a copy, so the old settings stay intact for restoring. TCSAFLUSH also
            // discards input typed before the switch, which keeps stray keys out of the password.
            termios quiet = old;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
        // The result is kept rather than acted on at once, because echo must be restored before
        // the early return below.
        const bool got = static_cast<bool>(std::getline(std::cin, password));
        if (canHide) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        }
        // With echo off the player's Enter does not move the cursor, so the line is ended here.
        std::cerr << "\n";
        if (!got) {
            return std::nullopt;
        }
    } else if (!std::getline(std::cin, password)) {
        return std::nullopt;
    }
    // getline removes only the line feed. A piped line that ends in CR LF would otherwise send
    // "secret\r" in place of "secret".
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    return password;
}

void ProgressLine(const Player& player) {
    std::cout << "player " << player.tqPlayerId << ": stage " << player.currentStage << ", total score "
              << player.totalScore << ", stars " << player.totalStar << "\n";
}

int SignIn(const std::string& name) {
    // Configuration, name and sign-in state are all checked before the password is asked for, so
    // nobody types one for a request that is refused anyway.
    if (!AWSManager::Configured()) {
        return Refuse("sign-in", "the cloud is not configured (see keymaze online status)");
    }
    if (!ValidAccountName(name)) {
        return Refuse("sign-in", "an account name is 3 to 32 letters, digits, \".\", \"_\" or \"-\"");
    }
    Player& player = PlayerSession::Open();
    if (!player.googlePlayerId.empty()) {
        return Refuse("sign-in", "already signed in as " + TQStorage::GetString(AWSManager::kAccountName) +
                                     " (" + player.googlePlayerId + "); sign out first");
    }
    const auto password = ReadPassword(name);
    if (!password || password->empty()) {
        return Refuse("sign-in", "no password was given");
    }
    AWSManager& aws = *AWSManager::Instance();
    TQGooglePlayManager& google = *TQGooglePlayManager::Instance();
    // These start out as "no answer yet" and the handler below fills them in. A separate finished
    // flag is needed because the status alone could not tell silence from a reported
    // InternalError.
    bool finished = false;
    SignInStatus status = SignInStatus::InternalError;
    std::string message;
    // Added before SignIn is called, so an answer that arrives during the call is not missed.
    google.signInFinished.push_back([&](SignInStatus s, const std::string& m) {
        finished = true;
        status = s;
        message = m;
    });
    google.SignIn(name, *password);
    // The outcome is read only after this call, which is where the command waits for the cloud's
    // answer.
    aws.FinishRequests();
    if (!finished) {
        return Refuse("sign-in", "the cloud did not answer in time");
    }
    if (status != SignInStatus::Success) {
        // The message that came with the answer is preferred; the status name stands in when it is
        // empty.
        return Refuse("sign-in", message.empty() ? SignInStatusName(status) : message);
    }
    // A successful sign-in can carry a message too, and it is appended as a note.
    std::cout << "signed in as " << google.LocalUserName() << " (" << google.LocalUserId() << ")"
              << (message.empty() ? "" : "; " + message) << "\n";
    // Printed only after the sign-in has finished, so the figures are those of the profile as it
    // stands afterwards.
    ProgressLine(*Player::Instance());
    return 0;
}

int SignOut() {
    Player& player = PlayerSession::Open();
    // An earlier sign-out can have cleared the id on this device without the server being told. A
    // backup id together with a token that is still stored marks that case, and lets the command
    // run again to finish the unlinking.
    const bool pendingUnlink = player.googlePlayerId.empty() &&
                               !TQStorage::GetString(Player::kBkupGooglePlayerId).empty() &&
                               !TQStorage::GetString(AWSManager::kAccountToken).empty();
    if (player.googlePlayerId.empty() && !pendingUnlink) {
        return Refuse("sign-out", "not signed in");
    }
    // Read before the sign-out starts, so the closing message does not depend on what happens to
    // the stored name.
    const std::string name = TQStorage::GetString(AWSManager::kAccountName);
    if (!AWSManager::Configured()) {
        return Refuse("sign-out", "the cloud is not configured (see keymaze online status)");
    }
    TQGooglePlayManager& google = *TQGooglePlayManager::Instance();
    bool finished = false;
    bool ok = false;
    std::string why;
    // This is a single handler that replaces any earlier one, unlike the list signInFinished. It
    // is set before SignOut is called so that an immediate answer is caught.
    google.signOutFinished = [&](bool done, const std::string& error) {
        finished = true;
        ok = done;
        why = error;
    };
    google.SignOut();
    AWSManager::Instance()->FinishRequests();
    // No answer and a reported error end alike with status 1; only the reason in brackets differs.
    if (!finished || !ok) {
        return Refuse("sign-out", "signed out on this device, but the server could not be told (" +
                                      (finished ? why : std::string("no answer in time")) +
                                      "); run keymaze account sign-out again to unlink it there");
    }
    std::cout << "signed out of " << (name.empty() ? std::string("the account") : name) << "\n";
    return 0;
}

int Delete(bool yes) {
    if (!AWSManager::Configured()) {
        return Refuse("delete", "the cloud is not configured (see keymaze online status)");
    }
    Player& player = PlayerSession::Open();
    if (!yes) {
        // Off a terminal the input is not read at all, so a piped "yes" does not confirm. Only
        // --yes does.
        if (!::isatty(STDIN_FILENO)) {
            return Refuse("delete", "not confirmed: off a terminal, confirm with --yes");
        }
        const std::string name = TQStorage::GetString(AWSManager::kAccountName);
        // The account is mentioned only when someone is signed in; otherwise the question covers
        // the cloud record alone.
        std::cerr << "Delete the cloud record of player " << player.tqPlayerId
                  << (player.googlePlayerId.empty() ? std::string() : " and the account " + name)
                  << " permanently? Type yes to confirm: " << std::flush;
        std::string answer;
        // Only the exact word passes: "y", "Yes", an empty line and the end of input all leave
        // everything as it was.
        if (!std::getline(std::cin, answer) || answer != "yes") {
            return Refuse("delete", "not confirmed; nothing was deleted");
        }
    }
    AWSManager& aws = *AWSManager::Instance();
    aws.DeletePlayerAccount();
    aws.FinishRequests();
    // Success is claimed only for Confirmed. Failed brings its own error text, and whatever other
    // state remains after the wait is reported as no answer.
    if (aws.deletion != AWSManager::Deletion::Confirmed) {
        return Refuse("delete",
                      "the deletion failed (" +
                          (aws.deletion == AWSManager::Deletion::Failed ? aws.deletionError
                                                                        : std::string("no answer in time")) +
                          "); the ids are kept, run it again to retry");
    }
    std::cout << "Your account information deleted from server permanently\n";
    return 0;
}

int Rename(const std::string& typed) {
    // Both checks and the save use the cleaned name, so what is tested is what gets stored.
    const std::string name = CleanDisplayName(typed);
    if (name.empty()) {
        return Refuse("rename", "the name is empty");
    }
    if (HasBlockedWord(name)) {
        return Refuse("rename", "\"" + name + "\" contains a blocked word");
    }
    Player& player = PlayerSession::Open();
    // The name is saved on this device before any upload is tried. A failed upload therefore still
    // returns 1 but does not undo the rename.
    player.tqPlayerName = name;
    player.dirtyFlag = true;
    player.SavePlayer();
    std::cout << "name: " << name << "\n";
    // Any one of these conditions is enough to skip the upload. The status is still 0, because the
    // local rename is complete.
    if (!AWSManager::Configured() || !player.GDPRUploadData || player.tqPlayerId.empty()) {
        std::cout << "kept on this device (the cloud is off or uploads are not agreed to)\n";
        return 0;
    }
    AWSManager& aws = *AWSManager::Instance();
    // The count may already include earlier failures, so only a change matters: 2 before and 2
    // after is fine, 2 before and 3 after means a request failed meanwhile.
    const int failuresBefore = aws.Failures();
    aws.UploadPlayerInformation(0, 0);
    if (!aws.FinishRequests() || aws.Failures() != failuresBefore) {
        return Refuse("rename", "renamed on this device, but the upload failed (" +
                                    TQStorage::GetString(AWSManager::kCloudLastError) +
                                    "); the next completed room sends it");
    }
    return 0;
}

} // namespace

// The limits are inclusive: "a.b" passes with 3 characters, "ab" does not.
bool ValidAccountName(const std::string& name) {
    if (name.size() < 3 || name.size() > 32) {
        return false;
    }
    // Read as unsigned char because isalnum is undefined for negative values, which a plain char
    // can give for bytes above 127.
    for (const unsigned char c : name) {
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

int AccountCommand::SignIn(const std::string& name) {
    // The km:: prefix is needed here and in the two methods below. Inside the class the bare name
    // finds the member itself, which would call itself without end.
    return km::SignIn(name);
}
int AccountCommand::SignOut() {
    return km::SignOut();
}
int AccountCommand::Delete(bool yes) {
    return km::Delete(yes);
}

namespace {

// The setup function only describes the subcommands. While parsing, the callback of the chosen one
// stores a job in action, and the function returned at the end runs that job and gives the exit
// status.
const CommandInfo kAccountCommand{
    "account", "The player's keymaze account: status, sign-in, sign-out, deletion and the display name",
    [](CLI::App& cmd, const GlobalOptions&) {
        cmd.require_subcommand(1);
        // The job and the option values are shared pointers because parsing happens after this
        // setup function has returned. References to plain locals would no longer be valid then.
        auto action = std::make_shared<std::function<int()>>();
        auto json = std::make_shared<bool>(false);
        CLI::App* status = cmd.add_subcommand("status", "Who is signed in, the upload consent, the player");
        status->add_flag("--json", *json, "Print JSON instead of text");
        status->footer(kStatusLegend);
        // The flag is read when the job runs, not when it is stored, and the captured pointer
        // keeps it alive until then.
        status->callback([action, json] { *action = [json] { return Status(*json); }; });

        auto name = std::make_shared<std::string>();
        CLI::App* signin = cmd.add_subcommand(
            "sign-in", "Sign in (a new name creates its account), link it and restore the cloud save");
        signin->add_option("--name", *name, "The account name: 3-32 letters, digits, \".\", \"_\", \"-\"")
            ->required();
        signin->footer("The password is read from the terminal without echo, or as one line of standard "
                       "input.\nExit status: 0 signed in, 1 refused (the reason is printed), 2 bad options.");
        signin->callback([action, name] { *action = [name] { return km::SignIn(*name); }; });

        CLI::App* signout =
            cmd.add_subcommand("sign-out", "Sign out and unlink the account from the cloud save");
        signout->footer("Exit status: 0, 1 when not signed in or the server could not be told.");
        signout->callback([action] { *action = [] { return km::SignOut(); }; });

        auto yes = std::make_shared<bool>(false);
        CLI::App* remove =
            cmd.add_subcommand("delete", "Delete the player's cloud record and the account, permanently");
        remove->add_flag("--yes", *yes, "Do not ask (needed off a terminal)");
        remove->footer("Exit status: 0 deleted, 1 not confirmed or the deletion failed (the ids are kept).");
        remove->callback([action, yes] { *action = [yes] { return km::Delete(*yes); }; });

        auto newName = std::make_shared<std::string>();
        CLI::App* rename = cmd.add_subcommand("rename", "Change the display name others see on the boards");
        rename->add_option("NEWNAME", *newName, "The new name (at most 25 characters are kept)")->required();
        rename->footer(
            "\",\", \"|\", line breaks, \"<\", \">\" and \"/\" become spaces; a name with a blocked "
            "word is refused.\nExit status: 0, 1 refused or the upload failed.");
        rename->callback([action, newName] { *action = [newName] { return Rename(*newName); }; });
        cmd.footer("Exit status: 0, 1 refused (the reason is printed), 2 bad options.");
        // Without a stored job the result is 2, the status the footers give for bad options.
        return [action] { return (*action) ? (*action)() : 2; };
    }};

// Stands below kAccountCommand because objects in one source file are initialised from top to
// bottom, and this one takes the finished description.
const CommandRegistrar kAccount{kAccountCommand};

} // namespace
} // namespace km
