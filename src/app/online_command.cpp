// `keymaze online status|signin|signout|delete`: what the game's cloud client sees (endpoints,
// identity, last upload, download and error) and the account operations the sign-in dialogs
// start, run from the command line against the configured cloud.
#include "app/command_registry.h"
#include "app/player_session.h"
#include "foundation/tq_storage.h"
#include "online/aws_manager.h"
#include "progress/player.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>

namespace km {
namespace {

constexpr const char* kStatusLegend =
    R"(JSON form (--json): {"configured", "identity", "functions", "objects", "table"
(the endpoint URLs in use), "bucket", "identityId", "playerId", "lastUpload", "lastDownload",
"lastError"}; times are UTC ("2026-01-05T00:05:00Z"), empty when it never happened.
Nothing is sent over the network.)";

int Status(bool json) {
    Player::SetReadOnly(true);
    Player& player = *Player::Instance();
    const AWSManager::Config config = AWSManager::ReadConfig();
    const bool configured = AWSManager::Configured();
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
    for (const char* key : {"identity", "functions", "objects", "table", "bucket", "identityId", "playerId",
                            "lastUpload", "lastDownload", "lastError"}) {
        const std::string value = j[key].get<std::string>();
        std::cout << key << ":" << std::string(15 - std::string(key).size() - 1, ' ')
                  << (value.empty() ? "-" : value) << "\n";
    }
    return 0;
}

// Runs `request` against the cloud and waits for its answer; 1 when it failed.
int RunRequest(const char* name, const std::function<void(AWSManager&, Player&)>& request) {
    if (!AWSManager::Configured()) {
        std::cerr << "keymaze online " << name
                  << ": the cloud is not configured (see keymaze online status)\n";
        return 1;
    }
    Player& player = PlayerSession::Open();
    AWSManager& aws = *AWSManager::Instance();
    const int failuresBefore = aws.Failures();
    request(aws, player);
    const bool idle = aws.FinishRequests();
    if (!idle || aws.Failures() != failuresBefore) {
        std::cerr << "keymaze online " << name
                  << ": failed: " << TQStorage::GetString(AWSManager::kCloudLastError) << "\n";
        return 1;
    }
    std::cout << "player " << player.tqPlayerId << ": stage " << player.currentStage << ", total score "
              << player.totalScore << ", stars " << player.totalStar << "\n";
    return 0;
}

int ProviderNumber(const std::string& provider) {
    return provider == "apple" ? 3 : provider == "google" ? 4 : 0;
}

const CommandInfo kOnlineCommand{
    "online", "The cloud client: its status, and sign-in, sign-out and deletion of the player's record",
    [](CLI::App& cmd, const GlobalOptions&) {
        cmd.require_subcommand(1);
        auto action = std::make_shared<std::function<int()>>();
        auto json = std::make_shared<bool>(false);
        CLI::App* status =
            cmd.add_subcommand("status", "Endpoints, identity, last upload and download, last error");
        status->add_flag("--json", *json, "Print JSON instead of text");
        status->footer(kStatusLegend);
        status->callback([action, json] { *action = [json] { return Status(*json); }; });

        auto provider = std::make_shared<std::string>();
        auto id = std::make_shared<std::string>();
        CLI::App* signin = cmd.add_subcommand(
            "signin",
            "Link a sign-in account id to the player's record and restore the record from the cloud");
        signin->add_option("--provider", *provider, "apple or google")
            ->required()
            ->check(CLI::IsMember({"apple", "google"}));
        signin->add_option("--id", *id, "The account's player id as the provider gives it")->required();
        signin->callback([action, provider, id] {
            *action = [provider, id] {
                return RunRequest("signin", [&](AWSManager& aws, Player& player) {
                    const int type = ProviderNumber(*provider);
                    (type == 3 ? player.applePlayerId : player.googlePlayerId) = *id;
                    player.dirtyFlag = true;
                    player.SavePlayer();
                    aws.GeneralQM7SocialMediaLogin(type);
                });
            };
        });

        CLI::App* signout =
            cmd.add_subcommand("signout", "Unlink the provider's account from the player's record");
        signout->add_option("--provider", *provider, "apple or google")
            ->required()
            ->check(CLI::IsMember({"apple", "google"}));
        signout->callback([action, provider] {
            *action = [provider] {
                return RunRequest("signout", [&](AWSManager& aws, Player& player) {
                    const int type = ProviderNumber(*provider);
                    std::string& field = type == 3 ? player.applePlayerId : player.googlePlayerId;
                    // The id is kept as the backup the sign-out request names.
                    TQStorage::SetString(type == 3 ? Player::kBkupApplePlayerId : Player::kBkupGooglePlayerId,
                                         field);
                    field.clear();
                    player.dirtyFlag = true;
                    player.SavePlayer();
                    aws.GeneralQM7SocialMediaLogout(type);
                });
            };
        });

        CLI::App* remove =
            cmd.add_subcommand("delete", "Delete the player's record (and its sign-in links) in the cloud");
        remove->callback([action] {
            *action = [] {
                return RunRequest("delete", [](AWSManager& aws, Player& player) {
                    aws.GeneralQM7DeletePlayerRecord(player.tqPlayerId, player.fbPlayerId, player.twPlayerId,
                                                     player.applePlayerId, player.googlePlayerId);
                });
            };
        });
        cmd.footer(
            "Exit status: 0, 1 when the cloud is not configured or a request failed, 2 for bad options.");
        return [action] { return (*action) ? (*action)() : 2; };
    }};

const CommandRegistrar kOnline{kOnlineCommand};

} // namespace
} // namespace km
