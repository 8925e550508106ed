// The backend's functions on an in-memory table store: records bound to their identities,
// plausibility checks, the weekly roll-over at Monday 00:00 UTC, linking, restore and deletion.
#include "backend/functions.h"

#include "cloud/utc_clock.h"
#include "online/cloud_payloads.h"

#include <gtest/gtest.h>

namespace km::backend {
namespace {

// Calls the backend's functions directly, with no server between: Upload, Login and Unlink build
// the payloads, Call adds the caller's identity, the time and the address, and Functions::Invoke
// answers with a body and a failed flag. The tests check that body and then what is left in
// tables, which a fresh fixture gives to each test. Time is an argument, so weeks, token lifetimes
// and lockouts pass without waiting. Rooms writes the table of 100 rooms as score|stars| pairs,
// with points in the first room.
std::string Rooms(int firstStars = 0) {
    std::string text = "100|" + std::to_string(firstStars) + "|";
    for (int i = 1; i < 100; ++i) {
        text += "0|0|";
    }
    return text;
}

// The default figures fit Rooms(1), one room with 100 points and one star; larger totals are taken
// too. The name carries tags, a control character and too many letters, so an accepted upload also
// passes through the name cleaning.
nlohmann::json Upload(const std::string& id, long long deltaScore, long long deltaStar,
                      long long total = 100) {
    return {{"ClientVersion", "0.1.0"},
            {"PlayerId", id},
            {"FBPlayerId", ""},
            {"TWPlayerId", ""},
            {"WeeklyScore", 0},
            {"WeeklyStar", 0},
            {"DeltaScore", deltaScore},
            {"DeltaStar", deltaStar},
            {"PlayerName", "<b>Ann</b>\u0007 with a name longer than allowed"},
            {"CurrentStage", 1},
            {"TotalScore", total},
            {"StageLevelInfo", Rooms(1)},
            {"AchievementInfo", ""},
            {"TotalStar", 1}};
}

// An upload without new points plus the provider fields. LoginType 4 goes with an id in
// GOPlayerId; the test of a provider that cannot be checked overwrites it with 3 and fills
// APPlayerId.
nlohmann::json Login(const std::string& id, const std::string& account, const std::string& token,
                     long long total) {
    nlohmann::json login = Upload(id, 0, 0, total);
    login["APPlayerId"] = "";
    login["GOPlayerId"] = account;
    login["LoginType"] = 4;
    login["GOAccountToken"] = token;
    return login;
}

// Used for signing out and for deleting; with empty account and token the deletion rests on the
// caller's identity alone.
nlohmann::json Unlink(const std::string& id, const std::string& account, const std::string& token) {
    return {{"ClientVersion", "0.1.0"}, {"PlayerId", id},   {"FBPlayerId", ""},       {"TWPlayerId", ""},
            {"GOPlayerId", account},    {"APPlayerId", ""}, {"GOAccountToken", token}};
}

std::string Identities(const Item& record) {
    return record.value("Identities", std::string());
}

class FunctionsTest : public ::testing::Test {
protected:
    FunctionOutcome Call(const std::string& function, const std::string& identity,
                         const nlohmann::json& payload, const char* when = "2026-01-07T12:00:00Z",
                         const std::string& address = "127.0.0.1") {
        return functions.Invoke(function, identity, payload.dump(), *UtcClock::Parse(when), address);
    }
    // The address is empty unless given; only the burst test, where attempts per address matter,
    // passes one.
    FunctionOutcome SignIn(const std::string& name, const std::string& password,
                           const char* when = "2026-01-07T12:00:00Z", const std::string& address = "") {
        return Call("KM_AccountSignIn", "device", {{"AccountName", name}, {"Password", password}}, when,
                    address);
    }
    // A new account's id and token.
    std::pair<std::string, std::string> Account(const std::string& name, const std::string& password) {
        const auto r = SignIn(name, password);
        // ASSERT needs a void function, so a refused sign-in is reported here with its body before
        // the parse.
        EXPECT_FALSE(r.failed) << r.body;
        const auto j = nlohmann::json::parse(r.body);
        return {j["AccountId"], j["Token"]};
    }
    MemoryTableStore tables;
    // Few hash iterations: the tests check the rule, not the cost.
    Functions functions{tables, 5000000, {"test secret", 3600, 1000}};
};

TEST_F(FunctionsTest, ARecordBelongsToTheIdentityThatCreatedIt) {
    const auto first = Call("updateQM7Record", "id-1", Upload("TQ1", 100, 1));
    ASSERT_FALSE(first.failed) << first.body;
    // NEWRECORD marks the first upload of a week; the second just adds, 100 + 50 = 150.
    EXPECT_EQ(first.body, R"("NEWRECORD,WEEKLYSCORE:100,WEEKLYSTAR:1")");
    EXPECT_EQ(Call("updateQM7Record", "id-1", Upload("TQ1", 50, 0, 150)).body,
              R"("WEEKLYSCORE:150,WEEKLYSTAR:1")");
    const auto record = tables.Get(kRecordsTable, "TQ1");
    ASSERT_TRUE(record);
    // Tags and the control character are gone and the rest is cut to 25 characters.
    EXPECT_EQ((*record)["PlayerName"], "Ann with a name longer th");
    // TotalScore is the total sent last, not a sum kept by the server as the weekly score is.
    EXPECT_EQ((*record)["TotalScore"], 150);

    for (const char* function :
         {"updateQM7Record", "QM7_DeletePlayerRecord_v1", "QM7_CheckThisWeekLeaderboardRecord_v3"}) {
        const auto other = Call(function, "id-2", Upload("TQ1", 10, 0));
        EXPECT_TRUE(other.failed) << function;
        EXPECT_NE(other.body.find("another player"), std::string::npos) << other.body;
    }
    // Neither the refused points nor the refused deletion touched the record.
    EXPECT_EQ((*tables.Get(kRecordsTable, "TQ1"))["WeeklyScore"], 150);
}

TEST_F(FunctionsTest, ImplausibleUploadsAreRefused) {
    nlohmann::json badTable = Upload("TQ1", 1, 0);
    badTable["StageLevelInfo"] = Rooms(4);
    nlohmann::json badStage = Upload("TQ1", 1, 0);
    badStage["CurrentStage"] = 1001;
    nlohmann::json textNumber = Upload("TQ1", 1, 0);
    textNumber["DeltaScore"] = "1";
    // One rule is broken per payload: negative points, more than 5000000, four stars at once, an
    // id with a space and a mark, a negative total, four stars in a room, stage 1001, and a number
    // sent as text.
    for (const nlohmann::json& payload :
         {Upload("TQ1", -1, 0), Upload("TQ1", 5000001, 0), Upload("TQ1", 1, 4), Upload("bad id!", 1, 0),
          Upload("TQ1", 1, 0, -5), badTable, badStage, textNumber}) {
        EXPECT_TRUE(Call("updateQM7Record", "id-1", payload).failed) << payload.dump();
    }
    EXPECT_FALSE(tables.Get(kRecordsTable, "TQ1"));
    // Call would dump valid JSON, so Invoke gets the raw text; a parse error has to come back as a
    // failed outcome, not an exception.
    EXPECT_TRUE(functions.Invoke("updateQM7Record", "id-1", "not json", 0).failed);
}

TEST_F(FunctionsTest, WeeklyFiguresRollOverAtMondayMidnight) {
    ASSERT_FALSE(Call("updateQM7Record", "id-1", Upload("TQ1", 300, 2), "2026-01-04T23:59:00Z").failed);
    const nlohmann::json check = {{"ClientVersion", "0.1.0"}, {"PlayerId", "TQ1"}};
    EXPECT_EQ(Call("QM7_CheckThisWeekLeaderboardRecord_v3", "id-1", check, "2026-01-04T23:59:59Z").body,
              R"("WEEKLYSCORE:300,WEEKLYSTAR:2")");
    // One second after Sunday's last, the same figures count as last week's, although no upload
    // has moved them: the checks work from the time asked about.
    EXPECT_EQ(Call("QM7_CheckThisWeekLeaderboardRecord_v3", "id-1", check, "2026-01-05T00:00:00Z").body,
              R"("WEEKLYSCORE:0,WEEKLYSTAR:0")");
    EXPECT_EQ(Call("QM7_CheckLastWeekLeaderboardRecord_v3", "id-1", check, "2026-01-05T00:00:00Z").body,
              R"("LASTWEEKSCORE:300,LASTWEEKSTAR:2")");
    EXPECT_EQ(Call("updateQM7Record", "id-1", Upload("TQ1", 40, 1), "2026-01-05T08:00:00Z").body,
              R"("NEWRECORD,WEEKLYSCORE:40,WEEKLYSTAR:1")");
    // Now the upload of 40 has opened the new week in the record, and the old 300 must still be
    // there as last week's.
    EXPECT_EQ(Call("QM7_CheckLastWeekLeaderboardRecord_v3", "id-1", check, "2026-01-06T00:00:00Z").body,
              R"("LASTWEEKSCORE:300,LASTWEEKSTAR:2")");
    // Two weeks on, both are gone.
    EXPECT_EQ(Call("QM7_CheckLastWeekLeaderboardRecord_v3", "id-1", check, "2026-01-19T00:00:00Z").body,
              R"("LASTWEEKSCORE:0,LASTWEEKSTAR:0")");
}

TEST_F(FunctionsTest, SignInLinksTheRecordForASecondDeviceThatCanThenRestoreAndDelete) {
    const auto [accountId, token] = Account("ann", "correct horse");
    ASSERT_FALSE(Call("updateQM7Record", "phone", Upload("TQ1", 100, 1, 900)).failed);
    // Signing in with the token binds the record to the account, and this link is what the laptop
    // finds below.
    const auto linkedOnPhone = Call("QM7_SocialMediaLogin_v2", "phone", Login("TQ1", accountId, token, 900));
    ASSERT_FALSE(linkedOnPhone.failed) << linkedOnPhone.body;

    // A second device: a new player id, the same account.
    const nlohmann::json fresh = Login("TQ2", accountId, token, 0);
    EXPECT_TRUE(Call("QM7_RestoreFromServer_v2", "laptop", fresh).failed); // not linked on this device yet
    const auto linked = Call("QM7_SocialMediaLogin_v2", "laptop", fresh);
    ASSERT_FALSE(linked.failed) << linked.body;
    const auto item = nlohmann::json::parse(linked.body)["Item"];
    // The laptop sent TQ2, but the account's link leads to TQ1, and that record comes back.
    EXPECT_EQ(item["PlayerId"], "TQ1");
    EXPECT_EQ(item["TotalScore"], 900);
    EXPECT_FALSE(item.contains("Identities"));
    EXPECT_FALSE(Call("QM7_RestoreFromServer_v2", "laptop", fresh).failed);
    // The login added the laptop to the record's identities, so it may now write TQ1.
    EXPECT_FALSE(Call("updateQM7Record", "laptop", Upload("TQ1", 5, 0, 905)).failed);

    nlohmann::json remove = Unlink("TQ1", accountId, token);
    // A valid token is not enough: the caller's identity must be on the record too.
    EXPECT_TRUE(Call("QM7_DeletePlayerRecord_v1", "stranger", remove).failed);
    EXPECT_EQ(Call("QM7_DeletePlayerRecord_v1", "laptop", remove).body, R"("DELETED:1")");
    EXPECT_FALSE(tables.Get(kRecordsTable, "TQ1"));
    EXPECT_FALSE(tables.Get(kLinksTable, "GO:" + accountId));
    // The account went with it: its token is dead and its name is free again.
    EXPECT_TRUE(Call("QM7_RestoreFromServer_v2", "phone", Login("TQ1", accountId, token, 0)).failed);
    const auto again = SignIn("ann", "another password");
    ASSERT_FALSE(again.failed) << again.body;
    // A new id keeps the reused name apart from links and tokens of the deleted account.
    EXPECT_NE(nlohmann::json::parse(again.body)["AccountId"], accountId);
}

// The game takes a 200 that is not what the function answers for a failure: every answer the
// functions give must be one it reads, in a new week, an old one and for a fresh player.
TEST_F(FunctionsTest, EveryAnswerIsOneTheGameReadsAsThatFunctionsAnswer) {
    // Signed in on the day of the link (a token lives an hour here).
    const auto signedIn = SignIn("ann", "correct horse", "2026-01-13T11:30:00Z");
    ASSERT_FALSE(signedIn.failed) << signedIn.body;
    const std::string accountId = nlohmann::json::parse(signedIn.body)["AccountId"];
    const std::string token = nlohmann::json::parse(signedIn.body)["Token"];
    struct Step {
        const char* function;
        nlohmann::json payload;
        const char* when;
        std::function<bool(const std::string&)> readable;
    };
    const auto week = [](bool last) {
        return [last](const std::string& answer) { return WeekCheckAnswerReadable(answer, last); };
    };
    const auto count = [](const char* mark) {
        return [mark](const std::string& answer) { return CountAnswerReadable(answer, mark); };
    };
    const nlohmann::json check = {{"ClientVersion", "0.1.0"}, {"PlayerId", "TQ1"}};
    const nlohmann::json unknown = {{"ClientVersion", "0.1.0"}, {"PlayerId", "TQ9"}};
    // The order matters, as a step works on the state the ones before it left: two uploads in one
    // week, one in the next, then linking, unlinking and deleting. The second sign-out and the
    // second deletion find nothing to do and must still answer readably.
    const Step steps[] = {
        {"QM7_GetParams", {{"ClientVersion", "0.1.0"}}, "2026-01-07T12:00:00Z", ObjectAnswerReadable},
        {"QM7_CheckThisWeekLeaderboardRecord_v3", unknown, "2026-01-07T12:00:00Z", week(false)},
        {"QM7_CheckLastWeekLeaderboardRecord_v3", unknown, "2026-01-07T12:00:00Z", week(true)},
        {"updateQM7Record", Upload("TQ1", 100, 1, 900), "2026-01-07T12:00:00Z", UploadAnswerReadable},
        {"updateQM7Record", Upload("TQ1", 50, 0, 950), "2026-01-08T12:00:00Z", UploadAnswerReadable},
        {"QM7_CheckThisWeekLeaderboardRecord_v3", check, "2026-01-08T12:00:00Z", week(false)},
        {"updateQM7Record", Upload("TQ1", 10, 1, 960), "2026-01-13T12:00:00Z", UploadAnswerReadable},
        {"QM7_CheckLastWeekLeaderboardRecord_v3", check, "2026-01-13T12:00:00Z", week(true)},
        {"QM7_CheckLastWeekLeaderboardRecord_v3", check, "2026-02-13T12:00:00Z", week(true)},
        {"QM7_SocialMediaLogin_v2", Login("TQ1", accountId, token, 960), "2026-01-13T12:00:00Z",
         ObjectAnswerReadable},
        {"QM7_RestoreFromServer_v2", Login("TQ1", accountId, token, 960), "2026-01-13T12:00:00Z",
         ObjectAnswerReadable},
        {"QM7_SocialMediaLogout_v2", Unlink("TQ1", accountId, token), "2026-01-13T12:00:00Z",
         count("UNLINKED")},
        {"QM7_SocialMediaLogout_v2", Unlink("TQ1", accountId, token), "2026-01-13T12:00:00Z",
         count("UNLINKED")},
        {"QM7_DeletePlayerRecord_v1", Unlink("TQ1", "", ""), "2026-01-13T12:00:00Z", count("DELETED")},
        {"QM7_DeletePlayerRecord_v1", Unlink("TQ1", "", ""), "2026-01-13T12:00:00Z", count("DELETED")},
    };
    for (const Step& step : steps) {
        const auto answer = Call(step.function, "phone", step.payload, step.when);
        ASSERT_FALSE(answer.failed) << step.function << " " << step.when << ": " << answer.body;
        EXPECT_TRUE(step.readable(answer.body)) << step.function << " " << step.when << ": " << answer.body;
    }
}

TEST_F(FunctionsTest, AccountsAreCreatedOnFirstSignInAndCheckTheirPassword) {
    const auto first = SignIn("Ann", "correct horse");
    ASSERT_FALSE(first.failed) << first.body;
    const auto made = nlohmann::json::parse(first.body);
    EXPECT_TRUE(made["Created"].get<bool>());
    EXPECT_EQ(made["AccountName"], "Ann");

    struct Case {
        const char* name;
        const char* password;
        bool refused;
        const char* says;
    };
    // The name is matched without regard to case, so aNN finds Ann's account. The wrong password
    // is long enough to pass the length rule and fail on the comparison; a name of two letters and
    // one with a space get the same message.
    for (const Case& c :
         {Case{"Ann", "correct horse", false, ""}, Case{"aNN", "correct horse", false, ""},
          Case{"ann", "wrong horse!", true, "wrong password"}, Case{"an", "correct horse", true, "3 to 32"},
          Case{"ann bob", "correct horse", true, "3 to 32"}, Case{"bob", "short", true, "8 to 256"}}) {
        const auto r = SignIn(c.name, c.password);
        EXPECT_EQ(r.failed, c.refused) << c.name << ": " << r.body;
        if (c.refused) {
            EXPECT_NE(r.body.find(c.says), std::string::npos) << r.body;
        } else {
            const auto j = nlohmann::json::parse(r.body);
            EXPECT_EQ(j["AccountId"], made["AccountId"]) << c.name;
            EXPECT_FALSE(j["Created"].get<bool>());
        }
    }

    // Stored as a salted slow hash only: two accounts with one password share nothing.
    ASSERT_FALSE(SignIn("bob", "correct horse").failed);
    std::vector<Item> stored;
    for (const auto& item : tables.ScanAll(kAccountsTable)) {
        EXPECT_EQ(item.dump().find("correct horse"), std::string::npos) << item.dump();
        // The table may hold other items than accounts; those with a Hash are counted, and exactly
        // two of them show that the refused sign-ins created none.
        if (item.contains("Hash")) {
            stored.push_back(item);
        }
    }
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NE(stored[0]["Salt"], stored[1]["Salt"]);
    EXPECT_NE(stored[0]["Hash"], stored[1]["Hash"]);
    EXPECT_EQ(stored[0]["Iterations"], 1000);
}

TEST_F(FunctionsTest, AProviderIdCountsOnlyWithALiveTokenOfThatAccount) {
    const auto [ann, annToken] = Account("ann", "correct horse");
    const auto [bob, bobToken] = Account("bob", "battery staple");
    ASSERT_FALSE(Call("updateQM7Record", "phone", Upload("TQ1", 100, 1, 900)).failed);
    ASSERT_FALSE(Call("QM7_SocialMediaLogin_v2", "phone", Login("TQ1", ann, annToken, 900)).failed);
    // The tablet has a record of its own, so the refusals below come from the token and not from a
    // foreign record.
    ASSERT_FALSE(Call("updateQM7Record", "tablet", Upload("TQ9", 100, 1, 50)).failed);

    // It works on the same tables and differs in its secret, so the secret is what sets its tokens
    // apart.
    Functions otherServer{tables, 5000000, {"another secret", 3600, 1000}};
    std::string forged = annToken;
    // Picks a character that differs from the last one, so the token changes whatever it ended in.
    forged.back() = forged.back() == '0' ? '1' : '0';
    // Made for a time one hour before Call's default noon, which must already count as expired.
    const std::string expired = functions.AccountStore().Token(ann, *UtcClock::Parse("2026-01-07T11:00:00Z"));
    struct Case {
        const char* what;
        std::string token;
        const char* says;
    };
    // The other server's token is made for a time years ahead, so being too old cannot be the
    // reason for its refusal.
    for (const Case& c :
         {Case{"no token", "", "missing"}, Case{"another account's token", bobToken, "another"},
          Case{"a forged token", forged, "not issued"}, Case{"an expired token", expired, "expired"},
          Case{"another server's token", otherServer.AccountStore().Token(ann, 2000000000), "not issued"}}) {
        for (const char* function :
             {"QM7_SocialMediaLogin_v2", "QM7_RestoreFromServer_v2", "QM7_SocialMediaLogout_v2"}) {
            const auto r = Call(function, "tablet", Login("TQ9", ann, c.token, 50));
            EXPECT_TRUE(r.failed) << c.what << ", " << function;
            EXPECT_NE(r.body.find(c.says), std::string::npos) << c.what << ": " << r.body;
        }
        // Sent from the phone, which owns TQ1: the identity is right, so the bad token alone
        // refuses the deletion.
        EXPECT_TRUE(Call("QM7_DeletePlayerRecord_v1", "phone", Unlink("TQ1", ann, c.token)).failed) << c.what;
    }
    // Nothing of it reached Ann's record or her link.
    const auto record = tables.Get(kRecordsTable, "TQ1");
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["GOPlayerId"], ann);
    EXPECT_EQ(Identities(*record), "phone");
    EXPECT_TRUE(tables.Get(kLinksTable, "GO:" + ann));
    // Bob's own token cannot take the record Ann's account holds on this device either.
    EXPECT_TRUE(Call("QM7_SocialMediaLogin_v2", "phone", Login("TQ1", bob, bobToken, 900)).failed);
    // A self-asserted id of a provider nothing here can check links nothing.
    nlohmann::json apple = Login("TQ9", "", "", 50);
    apple["APPlayerId"] = "apple-1";
    apple["LoginType"] = 3;
    EXPECT_TRUE(Call("QM7_SocialMediaLogin_v2", "tablet", apple).failed);
    EXPECT_FALSE(tables.Get(kLinksTable, "AP:apple-1"));
}

TEST_F(FunctionsTest, SignInBurstsAreRefusedPerAccountAndPerAddress) {
    ASSERT_FALSE(SignIn("ann", "correct horse").failed);
    // Ten failures lock the account for a quarter of an hour, the right password included.
    for (int i = 0; i < 10; ++i) {
        // The address changes with the attempt, so the failures add up on the account and not on
        // one address.
        ASSERT_NE(SignIn("ann", "wrong horse!", "2026-01-07T12:00:00Z", "10.0.0." + std::to_string(i))
                      .body.find("wrong password"),
                  std::string::npos);
    }
    // Locked at 12:00 for 15 minutes, one gone: 14 are left.
    const auto locked = SignIn("ann", "correct horse", "2026-01-07T12:01:00Z", "10.0.1.1");
    EXPECT_TRUE(locked.failed);
    EXPECT_NE(locked.body.find("too many failed sign-ins for this account; try again in 14 minutes"),
              std::string::npos)
        << locked.body;
    EXPECT_FALSE(SignIn("bob", "battery staple", "2026-01-07T12:01:00Z", "10.0.1.1").failed);
    // One second past the quarter hour the right password works again.
    EXPECT_FALSE(SignIn("ann", "correct horse", "2026-01-07T12:15:01Z", "10.0.1.1").failed);

    // Thirty attempts a minute from one address, whatever the names.
    for (int i = 0; i < 30; ++i) {
        // Thirty new names with no wrong password, so only the count per address can stop the next
        // one.
        SignIn("carl" + std::to_string(i), "correct horse", "2026-01-07T13:00:00Z", "10.0.2.2");
    }
    const auto burst = SignIn("dora", "correct horse", "2026-01-07T13:00:30Z", "10.0.2.2");
    EXPECT_TRUE(burst.failed);
    EXPECT_NE(burst.body.find("too many sign-in attempts from this address"), std::string::npos)
        << burst.body;
    // Another address is free at that moment, and the first is again 61 seconds after its
    // attempts.
    EXPECT_FALSE(SignIn("dora", "correct horse", "2026-01-07T13:00:30Z", "10.0.2.3").failed);
    EXPECT_FALSE(SignIn("erin", "correct horse", "2026-01-07T13:01:01Z", "10.0.2.2").failed);
}

TEST_F(FunctionsTest, TheServerCleansNamesWithTheGamesRule) {
    struct Case {
        const char* sent;
        const char* stored;
    };
    // The cases share one record and run in order: the blocked name leaves Dee Eve from the case
    // before. Comma, bar and slash become spaces, outer spaces go, and 30 digits are cut to 25.
    for (const Case& c : {Case{"Ann,Bob|Cy", "Ann Bob Cy"}, Case{"  Dee/Eve  ", "Dee Eve"},
                          Case{"Classy", "Dee Eve"}, // blocked: the name before it stays
                          Case{"012345678901234567890123456789", "0123456789012345678901234"}}) {
        nlohmann::json up = Upload("TQ1", 1, 0);
        up["PlayerName"] = c.sent;
        ASSERT_FALSE(Call("updateQM7Record", "id-1", up).failed);
        EXPECT_EQ((*tables.Get(kRecordsTable, "TQ1"))["PlayerName"], c.stored) << c.sent;
    }
}

TEST_F(FunctionsTest, ParametersComeFromTheirTable) {
    // An empty table gives an empty object, not a failure.
    EXPECT_EQ(Call("QM7_GetParams", "id-1", {{"ClientVersion", "0.1.0"}}).body, "{}");
    tables.Put(kParamsTable, {{"GLOBAL_OBJECT_ID", "g"}, {"LB_REFRESH_MIN_WEEKLY", 5}});
    EXPECT_EQ(Call("QM7_GetParams", "id-1", {{"ClientVersion", "0.1.0"}}).body,
              R"({"Item":{"GLOBAL_OBJECT_ID":"g","LB_REFRESH_MIN_WEEKLY":5}})");
}

} // namespace
} // namespace km::backend
