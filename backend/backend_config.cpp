/*
 * Fills a BackendConfig from the game's settings, with a fallback for each value read, and takes
 * the listening port from the functions endpoint. Numbers that cannot be read become their
 * defaults, and numbers out of range move to the nearest bound.
 */
#include "backend/backend_config.h"

#include "engine/core/settings.h"

#include <algorithm>

namespace km::backend {

namespace {

// stoll reads the leading number and ignores the rest, so "15s" gives 15. Text without a leading
// number, or a number too large for long long, gives the fallback.
long long Number(const char* key, long long fallback) {
    try {
        return std::stoll(Settings::GetOr(key, std::to_string(fallback)));
    } catch (const std::exception&) {
        return fallback;
    }
}

} // namespace

int PortOf(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) {
        return 0;
    }
    std::string host = url.substr(scheme + 3);
    host = host.substr(0, host.find('/'));
    const auto colon = host.rfind(':');
    // A "]" after the last colon means that colon is inside an IPv6 address: "[::1]" has no port,
    // "[::1]:9000" has 9000.
    if (colon == std::string::npos || host.find(']', colon) != std::string::npos) {
        return 0;
    }
    try {
        return std::stoi(host.substr(colon + 1));
    } catch (const std::exception&) {
        return 0;
    }
}

BackendConfig BackendConfig::FromSettings() {
    BackendConfig c;
    c.endpoints.identity = Settings::GetOr("cloudIdentityEndpoint", "");
    c.endpoints.functions = Settings::GetOr("cloudFunctionsEndpoint", "");
    c.endpoints.objects = Settings::GetOr("cloudObjectsEndpoint", "");
    c.endpoints.table = Settings::GetOr("cloudTableEndpoint", "");
    c.region = Settings::GetOr("LambdaRegion", "us-east-1");
    c.endpoints.identityRegion = Settings::GetOr("CognitoPoolRegion", "us-east-1");
    c.endpoints.functionsRegion = c.region;
    c.endpoints.tableRegion = Settings::GetOr("DynamoRegion", "us-east-1");
    c.endpoints.objectsRegion = Settings::GetOr("S3Region", "us-east-1");
    c.endpoints.timeoutSeconds = 10;
    c.port = PortOf(c.endpoints.functions);
    c.identityPoolId = Settings::GetOr("IdentityPoolId", "");
    c.issuedKeyId = Settings::GetOr("backendIssuedKeyId", "");
    c.serviceCredentials.accessKeyId = Settings::GetOr("backendServiceKeyId", "");
    c.serviceCredentials.secretKey = Settings::GetOr("backendServiceSecret", "");
    c.bucket = Settings::GetOr("leaderboardBucket", "");
    // Clamped while still a long long, so a huge setting cannot wrap around in the cast to int.
    c.boardIntervalSeconds =
        static_cast<int>(std::clamp(Number("backendBoardIntervalSeconds", 15), 1LL, 86400LL));
    c.topPlayers = static_cast<int>(std::clamp(Number("backendTopPlayers", 100), 1LL, 10000LL));
    c.rangeBuckets = static_cast<int>(std::clamp(Number("backendRangeBuckets", 20), 1LL, 1000LL));
    c.maxRoomScore = std::max(1LL, Number("backendMaxRoomScore", 5000000));
    c.accounts.secret = Settings::GetOr("backendAccountSecret", "");
    c.accounts.tokenSeconds = std::clamp(Number("backendTokenSeconds", 2592000), 60LL, 31536000LL);
    // The lower bound holds even when less is asked for: a setting of 1000 becomes 100000.
    c.accounts.iterations =
        static_cast<int>(std::clamp(Number("backendPasswordIterations", 600000), 100000LL, 10000000LL));
    return c;
}

} // namespace km::backend
