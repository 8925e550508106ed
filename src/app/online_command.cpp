// `keymaze online status|signin|signout|delete`: what the game's cloud client sees (endpoints,
// identity, last upload, download and error) and the account operations the sign-in dialogs
// start, run from the command line against the configured cloud.
#include "app/account_command.h"
#include "app/command_registry.h"
#include "app/player_session.h"
#include "foundation/tq_storage.h"
#include "online/aws_manager.h"
#include "online/tq_sign_in_managers.h"
#include "progress/player.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>

namespace km {
namespace {

// Lists the keys in the order Status fills them, so a field added there needs an entry here.
constexpr const char* kStatusLegend =
    R"(JSON form (--json): {"configured", "identity", "functions", "objects", "table"
(the endpoint URLs in use), "bucket", "identityId", "playerId", "lastUpload", "lastDownload",
"lastError"}; times are UTC ("2026-01-05T00:05:00Z"), empty when it never happened.
Nothing is sent over the network.)";

// Both output forms are fed from one JSON object, so they cannot disagree. The result is 0 even
// when the cloud is off, because that is an answer and not a failure.
int Status(bool json) {
    // Switched on before the profile is first fetched and off again once the values are read; an
    // early return added in between would leave the flag set.
    Player::SetReadOnly(true);
    Player& player = *Player::Instance();
    const AWSManager::Config config = AWSManager::ReadConfig();
    const bool configured = AWSManager::Configured();
    // ordered_json keeps insertion order, where plain json would sort the keys by name.
    nlohmann::ordered_json j;
    j["configured"] = configured;
    j["identity"] = config.endpoints.identity;
    j["functions"] = config.endpoints.functions;
    j["objects"] = config.endpoints.objects;
    j["table"] = config.endpoints.table;
    j["bucket"] = config.bucket;
    j["identityId"] = TQStorage::GetString(AWSManager::kCloudIdentityId);
    j["playerId"] = player.tqPlayerId;
    j["lastUpload"] = TQStorage::GetString(AWSManager::kCloudLastUpload);
    j["lastDownload"] = TQStorage::GetString(AWSManager::kCloudLastDownload);
    j["lastError"] = TQStorage::GetString(AWSManager::kCloudLastError);
    Player::SetReadOnly(false);
    if (json) {
        std::cout << j.dump(2) << "\n";
        return 0;
    }
    std::cout << "cloud:         "
              << (configured ? "configured" : "off (cloudEnabled is false or a setting is empty)") << "\n";
    // configured is left out because it is a boolean: get<std::string> would throw on it. Any key
    // added to this list must hold a string.
    for (const char* key : {"identity", "functions", "objects", "table", "bucket", "identityId", "playerId",
                            "lastUpload", "lastDownload", "lastError"}) {
        const std::string value = j[key].get<std::string>();
        // Pads the key and its colon to 15 characters, the width of the cloud line: identity has
        // 8, plus the colon, plus 6 blanks. A key may have at most 14 characters, as the unsigned
        // subtraction would wrap below zero. Empty values show as a dash here but stay empty in
        // the JSON.
        std::cout << key << ":" << std::string(15 - std::string(key).size() - 1, ' ')
                  << (value.empty() ? "-" : value) << "\n";
    }
    return 0;
}

// Runs `request` against the cloud and waits for its answer; 1 when it failed.
int RunRequest(const char* name, const std::function<void(AWSManager&, Player&)>& request) {
    // Checked before the session is opened, so an unconfigured cloud ends the command without
    // touching the profile.
    if (!AWSManager::Configured()) {
        std::cerr << "keymaze online " << name
                  << ": the cloud is not configured (see keymaze online status)\n";
        return 1;
    }
    Player& player = PlayerSession::Open();
    AWSManager& aws = *AWSManager::Instance();
    // Failures is compared with its value before the request, so earlier failures do not count
    // against this one: 2 before and 3 after means failed, 2 and 2 means it went through.
    const int failuresBefore = aws.Failures();
    request(aws, player);
    // The wait has to precede the second look at Failures, or a request still under way would pass
    // as a success. A false result counts as failed even if the counter has not moved.
    const bool idle = aws.FinishRequests();
    if (!idle || aws.Failures() != failuresBefore) {
        std::cerr << "keymaze online " << name
                  << ": failed: " << TQStorage::GetString(AWSManager::kCloudLastError) << "\n";
        return 1;
    }
    // player is a reference, so these are the values as they stand after the request.
    std::cout << "player " << player.tqPlayerId << ": stage " << player.currentStage << ", total score "
              << player.totalScore << ", stars " << player.totalStar << "\n";
    return 0;
}

const CommandInfo kOnlineCommand{
    "online", "The cloud client: its status, and sign-in, sign-out and deletion of the player's record",
    [](CLI::App& cmd, const GlobalOptions&) {
        cmd.require_subcommand(1);
        // The subcommand callbacks only store their work here during parsing; the body returned at
        // the end runs it. The holder is shared because this setup function has returned by then.
        auto action = std::make_shared<std::function<int()>>();
        auto json = std::make_shared<bool>(false);
        CLI::App* status =
            cmd.add_subcommand("status", "Endpoints, identity, last upload and download, last error");
        status->add_flag("--json", *json, "Print JSON instead of text");
        status->footer(kStatusLegend);
        status->callback([action, json] { *action = [json] { return Status(*json); }; });

        // The sign-in commands of `keymaze account`, by their older names.
        auto provider = std::make_shared<std::string>();
        // provider is shared by signin and signout, which is fine as exactly one subcommand is
        // accepted per run; name belongs to signin alone.
        auto name = std::make_shared<std::string>();
        CLI::App* signin = cmd.add_subcommand(
            "signin", "Sign in to a keymaze account (as keymaze account sign-in) and restore the cloud save");
        signin->add_option("--provider", *provider, "google (the keymaze account) or apple")
            ->required()
            ->check(CLI::IsMember({"apple", "google"}));
        signin->add_option("--name", *name, "The account name");
        // Bound to no variable: only its presence is looked at, through count. Keeping it declared
        // lets an old command line reach the explanation below instead of an unknown-option error.
        signin->add_option("--id", "No longer taken: an account id alone proves nothing");
        signin->callback([action, provider, name, signin] {
            *action = [provider, name, signin] {
                // Tested before the name, so apple gets its own message whether or not --name was
                // given. Both refusals return 1, while a missing or unknown provider is already
                // stopped by the parser.
                if (*provider == "apple") {
                    std::cerr
                        << "keymaze online signin: Sign in with Apple is not supported on this platform\n";
                    return 1;
                }
                if (name->empty() || signin->count("--id") > 0) {
                    std::cerr << "keymaze online signin: sign in with --name NAME and the account's password "
                                 "(an account id alone proves nothing)\n";
                    return 1;
                }
                return AccountCommand::SignIn(*name);
            };
        });

        CLI::App* signout = cmd.add_subcommand(
            "signout", "Unlink the account from the player's record (as keymaze account sign-out)");
        signout->add_option("--provider", *provider, "google or apple")
            ->required()
            ->check(CLI::IsMember({"apple", "google"}));
        signout->callback([action, provider] {
            *action = [provider] {
                // The two providers take different routes: apple goes through RunRequest, with its
                // configuration check and its wait, and google is handed to the account command.
                if (*provider == "apple") {
                    return RunRequest("signout",
                                      [](AWSManager&, Player&) { TQAppleIDManager::Instance()->SignOut(); });
                }
                return AccountCommand::SignOut();
            };
        });

        CLI::App* remove = cmd.add_subcommand(
            "delete", "Delete the player's record (and its sign-in links) in the cloud, without asking");
        remove->callback([action] { *action = [] { return AccountCommand::Delete(true); }; });
        cmd.footer(
            "Exit status: 0, 1 when the cloud is not configured or a request failed, 2 for bad options.");
        // An empty holder means no subcommand stored its work, and gives the same status as bad
        // options.
        return [action] { return (*action) ? (*action)() : 2; };
    }};

// Has to stay below kOnlineCommand: statics of one source file are initialised in the order of
// their definition, and this one reads the other.
const CommandRegistrar kOnline{kOnlineCommand};

} // namespace
} // namespace km
