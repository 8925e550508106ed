// The backend's settings, read once from the game's settings (content/settings.json, --config,
// KEYMAZE_* variables): where the services are, the key id it issues, the table and object
// service key it signs with, and the tuning of uploads and boards.
#pragma once

#include "backend/accounts.h"
#include "cloud/service_clients.h"

#include <string>

namespace km::backend {

struct BackendConfig {
    CloudEndpoints endpoints;
    std::string listenHost = "127.0.0.1";
    int port = 0; // from the functions endpoint
    std::string identityPoolId;
    std::string region = "us-east-1";
    std::string issuedKeyId;
    AwsCredentials serviceCredentials; // for the table and object services
    std::string bucket;
    int boardIntervalSeconds = 15;
    int topPlayers = 100;
    int rangeBuckets = 20;
    long long maxRoomScore = 5000000;
    AccountSettings accounts;

    static BackendConfig FromSettings();
};

// The port of "http://host:port/...", or 0.
int PortOf(const std::string& url);

} // namespace km::backend
