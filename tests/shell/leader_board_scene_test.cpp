// The leaderboard and ranking screens: the rows a view of a small fixture board gives (the
// player placed by value, the old entry, ties, the position estimated from the distribution),
// the weekly countdown, and the screens driven headless through the director with a board file
// in the data folder, by mouse and by keys, with the name dialog's cleaning and refusals; and a
// board downloaded from a fake cloud on a loopback port while the screen is open.
#include "cloud/utc_clock.h"
#include "engine/core/game_object.h"
#include "engine/core/settings.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/text.h"
#include "engine/ui/text_input.h"
#include "online/aws_manager.h"
#include "online/qm7_params.h"
#include "progress/player.h"
#include "shell/change_name_dialog.h"
#include "shell/leader_board_scene.h"
#include "shell/ranking_scene.h"
#include "shell/tq_dialog.h"
#include "shell/tq_dialog_manager.h"
#include "shell/view_director.h"
#include "shell_fixture.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace km::test {
namespace {

// Three ranked at most; "me" is the player's own old entry on the score list. Below the top:
// 10 players up to 100 and 20 more up to 500.
constexpr const char* kBoard = R"({
  "TopPlayer": 3,
  "TopScoreList": [{"N": "Ann", "V": 900, "ID": "a"}, {"N": "Me before", "V": 800, "ID": "me"},
                   {"N": "Cy", "V": 700, "ID": "c"}],
  "TopStarList": [{"N": "Ann", "V": 40, "ID": "a"}, {"N": "Bo", "V": 30, "ID": "b"}],
  "TopKudosList": [],
  "RangeScoreList": [{"R": 100, "C": 10}, {"R": 500, "C": 20}],
  "RangeStarList": [{"R": 10, "C": 5}],
  "RangeKudosList": []
})";

// Returns a value, so it can't use ASSERT; if the board doesn't parse, the EXPECT records it and
// an empty board is returned, and the tests then fail on their rows instead of reading an empty
// optional.
LeaderboardData Fixture() {
    auto board = LeaderboardData::Parse(kBoard);
    EXPECT_TRUE(board.has_value());
    return board.value_or(LeaderboardData{});
}

// Flattens each row to "pos name value", with " *" on the player's own, e.g. "2 Kim 700 *". One
// vector comparison then checks order, numbering, values and marking together.
std::vector<std::string> Texts(const LBView& view) {
    std::vector<std::string> rows;
    for (const LBRow& r : view.rows) {
        rows.push_back(std::to_string(r.pos) + " " + r.name + " " + std::to_string(r.value) +
                       (r.me ? " *" : ""));
    }
    return rows;
}

// Each case runs against the same constant board, so cases don't depend on their order. The player
// is named Kim throughout while the old entry is called "Me before": the two are linked by id, not
// by name.
TEST(LeaderBoardViewTest, RowsAndThePlayersPlaceForEachWayTheBoardCanMeetThePlayer) {
    struct Case {
        const char* what;
        LEADERBOARD_TYPE type;
        long long score;
        int stars;
        std::string id;
        std::vector<std::string> rows;
        int myPos;
        int scrollTo;
    };
    // The estimated 14 fits an even spread inside a range: 300 is halfway between 100 and 500, so
    // half of those 20 players (10) are above it, and with the three on the list that makes 13
    // ahead. In the tie cases the id decides: with "me" the old 800 is dropped and Kim is second,
    // with "zz" it stays and Kim is third. A scrollTo of 0 goes with the cases where no row was
    // added for the player.
    const std::vector<Case> cases = {
        {"above everyone: first, and the player's old entry is left out",
         LEADERBOARD_TYPE::SCORE,
         950,
         1,
         "me",
         {"1 Kim 950 *", "2 Ann 900", "3 Cy 700"},
         1,
         1},
        {"a tie with the last of a full list goes to the player",
         LEADERBOARD_TYPE::SCORE,
         700,
         1,
         "me",
         {"1 Ann 900", "2 Kim 700 *", "3 Cy 700"},
         2,
         2},
        {"a player new to a full list pushes its last entry off",
         LEADERBOARD_TYPE::SCORE,
         700,
         1,
         "zz",
         {"1 Ann 900", "2 Me before 800", "3 Kim 700 *"},
         3,
         3},
        {"below a full list: the list as it is, the old entry marked, the place estimated",
         LEADERBOARD_TYPE::SCORE,
         300,
         1,
         "me",
         {"1 Ann 900", "2 Me before 800 *", "3 Cy 700"},
         14,
         0},
        {"a short list takes the player at its end",
         LEADERBOARD_TYPE::STARS,
         5000,
         20,
         "me",
         {"1 Ann 40", "2 Bo 30", "3 Kim 20 *"},
         3,
         3},
        {"an empty list puts the player first, whatever the value",
         LEADERBOARD_TYPE::KUDOS,
         0,
         0,
         "me",
         {"1 Kim 0 *"},
         1,
         1},
        {"nothing won in the span: never placed, the fixed row shows ---",
         LEADERBOARD_TYPE::STARS,
         0,
         0,
         "me",
         {"1 Ann 40", "2 Bo 30"},
         -1,
         0},
    };
    // Held as an optional because the builder takes one: an empty optional is how it is told that
    // there is no board, as in the check after the loop.
    const std::optional<LeaderboardData> board = Fixture();
    for (const Case& c : cases) {
        const LBView view = BuildLeaderBoardView(board, c.type, {c.score, c.stars, c.id, "Kim"});
        EXPECT_EQ(Texts(view), c.rows) << c.what;
        EXPECT_EQ(view.myRecord.pos, c.myPos) << c.what;
        EXPECT_EQ(view.scrollTo, c.scrollTo) << c.what;
        // The player's fixed row is marked as theirs even when the position is -1 and no list row
        // belongs to them.
        EXPECT_TRUE(view.myRecord.me) << c.what;
    }

    // The empty name and the missing board are checked in one call. The score and stars are well
    // above zero, so the -1 comes from having no board and not from having won nothing.
    const LBView none = BuildLeaderBoardView(std::nullopt, LEADERBOARD_TYPE::KUDOS, {5000, 20, "me", ""});
    EXPECT_TRUE(none.rows.empty()) << "no board, no rows";
    EXPECT_EQ(none.myRecord.pos, -1);
    EXPECT_EQ(none.myRecord.name, LeaderBoardScene::kYou) << "a player without a name is YOU";
}

TEST(LeaderBoardViewTest, TheWeeklyCountDownRunsToTheNextMondayStrictlyAfterToday) {
    // Seconds are dropped, not rounded: Wednesday 12:00:30 is 4d 11h 59m 30s before Monday and
    // gives 59m. Leading zero units are left out ("1m"), and so are zero hours after days ("3d
    // 0m"), but the minutes are shown even at zero ("1h 0m").
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"2026-01-05T00:05:00Z", "6d 23h 55m"}, // a Monday counts to the Monday after
        {"2026-01-04T23:59:00Z", "1m"},         // Sunday night
        {"2026-01-04T23:00:00Z", "1h 0m"},      {"2026-01-07T12:00:30Z", "4d 11h 59m"},
        {"2026-01-09T00:00:00Z", "3d 0m"},
    };
    for (const auto& [now, text] : cases) {
        const auto time = UtcClock::Parse(now);
        // ASSERT, because the next line dereferences the optional. A time that doesn't parse
        // therefore ends the whole test, not just its own case.
        ASSERT_TRUE(time.has_value()) << now;
        EXPECT_EQ(WeeklyCountDownText(*time), text) << now;
    }
}

// Drives the real screen without a window: a test writes board files and sets the player's weekly
// values, calls Show, then compares what the labels say. The helpers read the scene through its
// singleton, so they need the leaderboard to have been shown first.
class LeaderBoardSceneTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Offline for certain: no request may reach a server that happens to run here.
        Settings::Set("cloudEnabled", "false");
        player = Player::Instance();
        // This is the id of the 800 entry in kBoard, so the screens treat that entry as the
        // player's own earlier result.
        player->tqPlayerId = "me";
        player->SetPlayerName("Kim");
        director = ViewDirector::Instance();
    }
    // The name comes from AWSManager, so the screen looks for the same file. The temporary stream
    // closes at the end of the statement, which puts the text on disk before the next step; an
    // earlier file for the span is replaced.
    void WriteBoard(LB_SPAN span, const std::string& text) {
        std::ofstream(folder / AWSManager::FileName(span), std::ios::binary) << text;
    }
    // Waits for both conditions, since the state's name alone doesn't tell that the director has
    // finished changing. A failed ASSERT here leaves only this helper, and the calling test
    // carries on.
    void Show(const std::string& state) {
        director->ChangeState(state);
        ASSERT_TRUE(FramesUntil([&] {
            return !director->IsBusy() && director->GetCurrentStateName() == state;
        })) << state;
    }
    // Reads the rows from the labels on screen, not from the scene's view data, so it also covers
    // the step that turns a view into row objects.
    static std::vector<std::string> ShownRows() {
        std::vector<std::string> rows;
        LeaderBoardScene* scene = LeaderBoardScene::Instance();
        Transform* content = scene->lbListView->contentObject()->transform();
        for (std::size_t i = 0; i < content->childCount(); ++i) {
            GameObject* row = content->GetChild(i)->gameObject();
            LBItem* item = row->GetComponent<LBItem>();
            // Rows marked for destruction can still be children of the list after a rebuild;
            // counting them would mix the old view's rows with the new one's.
            if (item == nullptr || !row->activeSelf() || row->destroyRequested()) {
                continue;
            }
            rows.push_back(item->textPos->text + " " + item->textName->text + " " + item->textScore->text);
        }
        return rows;
    }
    // The player's fixed row in the same form as ShownRows, e.g. "#14 Kim 300", or "--- Kim ---"
    // when there is no place.
    static std::string Mine() {
        const LBItem* mine = LeaderBoardScene::Instance()->myRecord.Get();
        return mine->textPos->text + " " + mine->textName->text + " " + mine->textScore->text;
    }
    // Runs frames until the named dialog is on top and fully open, as the name can match while it
    // is still opening. Gives null if that doesn't happen in time, so callers assert on the result
    // before using it.
    TQDialog* OpenTop(const std::string& name) {
        TQDialogManager* dialogs = TQDialogManager::Instance();
        const bool open = FramesUntil([&] {
            return dialogs->TopName() == name && dialogs->TopDialog() && dialogs->TopDialog()->IsOpen();
        });
        return open ? dialogs->TopDialog() : nullptr;
    }

    // The settings are shared by the whole process. Without the reset, a test's cloud switch and
    // endpoints would carry over into the next one; the base's teardown still runs under this
    // test's settings.
    void TearDown() override {
        ShellFixture::TearDown();
        Settings::Reset();
    }

    // Both are borrowed from singletons and not owned here. After a Restart, ask for the instance
    // again instead of using these.
    Player* player = nullptr;
    ViewDirector* director = nullptr;
};

// Only this week gets a file, so the same run covers a tab with a board and one without.
TEST_F(LeaderBoardSceneTest, TheScreenShowsTheSavedBoardsAndItsTabsAndKeysChangeTheView) {
    WriteBoard(LB_SPAN::THISWEEK, kBoard);
    // The same 300 as the "below a full list" case of the view test, so the place shown must again
    // be 14.
    player->thisWeekScore = 300;
    player->thisWeekStar = 1;
    Show(ViewDirector::fsmLeaderBoardScene);
    LeaderBoardScene* scene = LeaderBoardScene::Instance();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->leaderboardTime, LEADERBOARD_TIME::THISWEEK) << "it opens on this week";
    EXPECT_EQ(scene->leaderboardType, LEADERBOARD_TYPE::KUDOS);
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"#1 Kim 0"}))
        << "an empty kudos list puts the player first";
    EXPECT_TRUE(scene->btnThisWeek->selected);
    EXPECT_TRUE(scene->thisWeekCountDown->gameObject()->activeSelf());
    EXPECT_EQ(scene->statusText->text, TQLocalizationManager::Text("LBTxtOffline")) << "no cloud: said";

    // Invokes the button's event directly, with no pointer position involved. The frames after it
    // give the list time to be rebuilt before it is read.
    scene->btnScore->btnImage->onClick.Invoke();
    Frames(2);
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"#1 Ann 900", "#2 Me before 800", "#3 Cy 700"}));
    EXPECT_EQ(Mine(), "#14 Kim 300") << "outside the top list the place comes from the distribution";
    EXPECT_EQ(scene->scoreStarText->text,
              TQLocalizationManager::Text("LBTxtThisWeek") + " " + TQLocalizationManager::Text("LBTxtScore"));

    // Keys: the focus starts on this week's tab; right, then Enter, picks last week's.
    PressKey(Key::RIGHT);
    // The score button's event above did not move the keyboard focus, which is why a single step
    // right from this week's tab reaches last week's.
    PressKey(Key::ENTER);
    Frames(2);
    EXPECT_EQ(scene->leaderboardTime, LEADERBOARD_TIME::LASTWEEK);
    EXPECT_TRUE(ShownRows().empty()) << "no board saved for last week";
    EXPECT_EQ(Mine(), "--- Kim ---");
    EXPECT_EQ(scene->statusText->text, TQLocalizationManager::Text("LBTxtNoBoardOffline"));
    EXPECT_FALSE(scene->thisWeekCountDown->gameObject()->activeSelf());

    PressKey(Key::ESCAPE);
    EXPECT_TRUE(FramesUntil([&] { return director->GetCurrentStateName() == ViewDirector::fsmMainMenu; }));
}

// Forty entries make the list longer than its viewport, and the player's row lies far enough down
// that it can only be seen after scrolling.
TEST_F(LeaderBoardSceneTest, TheListScrollsToThePlayersRowOfALongBoard) {
    std::string top;
    // Values fall by 1000 a row, from P0 with 100000 to P39 with 61000. The comma goes before
    // every entry but the first, which keeps the JSON valid.
    for (int i = 0; i < 40; ++i) {
        top += std::string(i ? "," : "") + R"({"N": "P)" + std::to_string(i) + R"(", "V": )" +
               std::to_string(100000 - i * 1000) + R"(, "ID": "p)" + std::to_string(i) + "\"}";
    }
    // A limit of 50 leaves room for the forty entries and the player, so no entry is pushed off
    // the end.
    WriteBoard(LB_SPAN::THISWEEK, R"({"TopPlayer": 50, "TopScoreList": [)" + top + "]}");
    // This is 70500: P29 has 71000 and P30 has 70000, so thirty entries are ahead and the player
    // is 31st.
    player->thisWeekScore = 100000 - 30 * 1000 + 500; // between P29 and P30
    player->thisWeekStar = 1;
    Show(ViewDirector::fsmLeaderBoardScene);
    LeaderBoardScene* scene = LeaderBoardScene::Instance();
    scene->btnScore->btnImage->onClick.Invoke();
    Frames(3);
    EXPECT_EQ(scene->view.scrollTo, 31);
    EXPECT_EQ(Mine(), "#31 Kim 70,500");
    ScrollList* list = scene->lbListView.Get();
    // Positions count from 1, so row 31 has thirty rows above it. The two bounds below together
    // say that the whole row is visible: the view starts no lower than its top and ends no higher
    // than its bottom.
    const float rowTop = list->padding + 30 * LeaderBoardScene::cellHeight;
    EXPECT_GT(list->scrollOffset(), 0.0f);
    EXPECT_LE(list->scrollOffset(), rowTop) << "the row is not scrolled past";
    EXPECT_GE(list->scrollOffset() + list->viewportLength(), rowTop + LBItem::kHeight)
        << "the row is in view";

    // The arrow keys walk down the rows from the tabs; the list follows the focused row.
    const float firstInViewBottom = list->scrollOffset() + list->viewportLength();
    // Enough presses to leave the tabs and go beyond the rows that were in view when the bottom
    // edge was noted above.
    for (int i = 0; i < 15; ++i) {
        PressKey(Key::DOWN);
    }
    Frames(1);
    // The focused object has to be a button with an LBItem beside it. The tabs are buttons too, so
    // the LBItem check is what tells a row from a tab.
    auto* focused = dynamic_cast<Button*>(Input::focus());
    ASSERT_NE(focused, nullptr);
    LBItem* row = focused->GetComponent<LBItem>();
    ASSERT_NE(row, nullptr) << "a row has the focus";
    const float focusedTop =
        list->padding + static_cast<float>(row->row.pos - 1) * LeaderBoardScene::cellHeight;
    // Without this the two checks after it could pass on a list that never moved: a row that
    // starts below the old bottom edge is only visible if the list followed the focus.
    EXPECT_GT(focusedTop, firstInViewBottom) << "the keys went past the rows first in view";
    EXPECT_LE(list->scrollOffset(), focusedTop);
    EXPECT_GE(list->scrollOffset() + list->viewportLength(), focusedTop + LBItem::kHeight);
}

// ApplyName is called directly, with no dialog open. Refused and unchanged names leave the stored
// one alone, so the later cases expect the name set by the fifth; keep the order when adding
// cases.
TEST_F(LeaderBoardSceneTest, TheNameDialogCleansTheTypedNameAndRefusesBlockedWords) {
    struct Case {
        std::string typed;
        ChangeNameDialog::RESULT result;
        std::string stored;
    };
    auto repeat = [](const std::string& part, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) {
            text += part;
        }
        return text;
    };
    // The expected result of cutting thirty of these letters to 25. Each takes more than one byte
    // in UTF-8, so this shows that the limit counts characters and never splits one.
    const std::string umlauts = repeat("\u00e4", 25);
    // Separators and angle brackets each become a space and the ends are trimmed, but inner runs
    // stay: "</" in "<b>Bo</b>" leaves two spaces. Blocked words are found in any letter case,
    // inside longer words and across a control character. The last case has its word after the
    // 25th character, so the check must see the text before it is cut.
    const std::vector<Case> cases = {
        {"  Ann,Lee|Jo  ", ChangeNameDialog::RESULT::CHANGED, "Ann Lee Jo"},
        {"<b>Bo</b>", ChangeNameDialog::RESULT::CHANGED, "b Bo  b"},
        {"Line\nbreak/slash\r", ChangeNameDialog::RESULT::CHANGED, "Line break slash"},
        {"abcdefghijklmnopqrstuvwxyz1234", ChangeNameDialog::RESULT::CHANGED, "abcdefghijklmnopqrstuvwxy"},
        {repeat("\u00e4", 30), ChangeNameDialog::RESULT::CHANGED, umlauts},
        {" , | ", ChangeNameDialog::RESULT::UNCHANGED, umlauts},
        {"Class", ChangeNameDialog::RESULT::BLOCKED, umlauts},
        {"bAsS player", ChangeNameDialog::RESULT::BLOCKED, umlauts},
        {"Wa\x01nker", ChangeNameDialog::RESULT::BLOCKED, umlauts},
        {"abcdefghijklmnopqrstuvwxyzShit", ChangeNameDialog::RESULT::BLOCKED, umlauts},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChangeNameDialog::ApplyName(c.typed), c.result) << c.typed;
        EXPECT_EQ(player->tqPlayerName, c.stored) << c.typed;
    }
    // Reads the name back after a restart, so it must have come from the saved profile and not
    // from memory.
    Restart();
    EXPECT_EQ(Player::Instance()->tqPlayerName, umlauts) << "the name was saved";
}

TEST_F(LeaderBoardSceneTest, ThePlayersRowOpensTheNameDialogWhichRenamesTheRowOrStaysOpenOnARefusal) {
    WriteBoard(LB_SPAN::THISWEEK, kBoard);
    Show(ViewDirector::fsmLeaderBoardScene);
    LeaderBoardScene* scene = LeaderBoardScene::Instance();
    scene->myRecord->changeName->onClick.Invoke();
    // The cast checks the dialog's type as well as its name, and gives null both for a wrong type
    // and for a dialog that didn't open in time.
    auto* dialog = dynamic_cast<ChangeNameDialog*>(OpenTop(LeaderBoardScene::kChangeNameDialog));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->placeHolder->text, "Kim") << "the field shows the current name";
    Frames(1);
    ASSERT_TRUE(dialog->inputField->HasFocus()) << "typing starts at once";

    // The text goes to whatever has the focus, so this relies on the check just above. Enter then
    // submits it without the OK button.
    Input::InjectText("Glass");
    PressKey(Key::ENTER);
    ASSERT_NE(OpenTop("MessageDialog"), nullptr) << "a refused name is said";
    EXPECT_EQ(TQDialogManager::Instance()->TopDialog()->bodyLabel()->text,
              TQLocalizationManager::Text("CNInvalidName"));
    EXPECT_EQ(player->tqPlayerName, "Kim");
    TQDialogManager::Instance()->PopDialog();
    // Compares pointers: closing the message must uncover the same dialog, not a newly opened one.
    ASSERT_EQ(OpenTop(LeaderBoardScene::kChangeNameDialog), dialog) << "the name dialog stays";

    // Replaces the refused text still in the field. The comma becomes a space beside the one
    // already there, hence the double space in the stored name.
    dialog->inputField->SetText("Kim, the 2nd");
    dialog->BtnOKClicked();
    EXPECT_TRUE(FramesUntil([] { return TQDialogManager::Instance()->TopDialog() == nullptr; }));
    EXPECT_EQ(player->tqPlayerName, "Kim  the 2nd");
    // The screen is still on kudos, whose list is empty, so the player is first with 0.
    EXPECT_EQ(Mine(), "#1 Kim  the 2nd 0") << "the rows are rebuilt with the new name";
}

TEST_F(LeaderBoardSceneTest, TheRankingScreenListsTheBracketsInUseAndMarksThePlayers) {
    WriteBoard(
        LB_SPAN::THISWEEK,
        R"({"TopPlayer": 3, "TopKudosList": [{"N": "A", "V": 900, "ID": "a"}, {"N": "B", "V": 800, "ID": "b"},
                   {"N": "C", "V": 700, "ID": "c"}], "RangeKudosList": [{"R": 100, "C": 10}, {"R": 500, "C": 20}]})");
    // 300 kudos: 14th, in "Top 50" (11-50).
    player->thisWeekScore = 3000000;
    player->thisWeekStar = 10;
    // Overrides two bracket descriptions. "Reserved" takes its bracket out of both columns, and
    // the "<" in "Top <200" is left out of the shown text, which uses angle brackets for its own
    // colour and bold tags.
    QM7_Params::Instance()->UpdateFromServer(
        R"({"Item": {"GLOBAL_OBJECT_ID": "x", "RK_2_DESC": "Reserved", "RK_4_DESC": "Top <200"}})");
    Show(ViewDirector::fsmLeaderBoardScene);
    // The leaderboard is shown first and the ranking screen from there, and Back at the end must
    // return to it.
    Show(ViewDirector::fsmRankingScene);
    auto* ranking = FindObjectOfType<RankingScene>();
    ASSERT_NE(ranking, nullptr);
    // Both labels hold one line per bracket, in the same order, so the highlight must fall on the
    // same line in each: the second, as the reserved bracket has no line.
    EXPECT_EQ(ranking->RankRewardDesc->text, "Top 3\n<color=#FFB040><b>Top 50</b></color>\nTop 200\nTop 500\n"
                                             "Top 1000\nTop 2000\n2000+");
    EXPECT_EQ(ranking->RandRewardNum->text,
              "(+5)\n<color=#FFB040><b>(+3)</b></color>\n(+2)\n(+1)\n(+0)\n(-1)\n(-2)");
    EXPECT_EQ(ranking->yourBracket->text, TQLocalizationManager::Format("RKTxtYourPlace", {"14", "Top 50"}));
    // Place 7 lies after "Top 3" and before "Top 50", which starts at 11, so it belongs to the
    // reserved bracket. Place 0 is no place at all.
    EXPECT_EQ(RankingScene::BracketOf(7), -1) << "a reserved bracket holds nobody";
    EXPECT_EQ(RankingScene::BracketOf(0), -1);

    PressKey(Key::ENTER); // Back has the focus
    EXPECT_TRUE(
        FramesUntil([&] { return director->GetCurrentStateName() == ViewDirector::fsmLeaderBoardScene; }));
}

// Identity, functions and objects on one loopback port. Board downloads wait until Release, so
// a test sees the screen while one is on its way; a key without a board answers `missing`.
class FakeCloud {
public:
    // Sets up the handlers before the server starts to listen. The port is bound here and not on
    // the thread, so it is known by the time the constructor returns and Use can build the address
    // from it.
    FakeCloud() {
        server.Post("/", [](const httplib::Request& req, httplib::Response& res) {
            // Identity and table calls all post to "/", so this header is what tells them apart.
            // Anything that isn't one of the two identity calls gets an empty item list.
            const std::string target = req.get_header_value("X-Amz-Target");
            if (target.find("GetId") != std::string::npos) {
                res.set_content(R"({"IdentityId":"us-east-1:fake"})", "application/json");
            } else if (target.find("GetCredentialsForIdentity") != std::string::npos) {
                res.set_content(
                    R"({"Credentials":{"AccessKeyId":"K","SecretKey":"S","SessionToken":"T","Expiration":4102444800}})",
                    "application/json");
            } else {
                res.set_content(R"({"Items":[]})", "application/json");
            }
        });
        server.Post(R"(/2015-03-31/functions/([^/]+)/invocations)",
                    [](const httplib::Request&, httplib::Response& res) {
                        res.set_content("{}", "application/json");
                    });
        server.Get(R"(/bucket/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(mutex);
            // The predicate makes this return at once if Release has already been called, and
            // keeps a stray wake-up from letting the answer out early. After ten seconds the
            // request is answered anyway, so a forgotten Release can't hold it for ever.
            released.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
            const auto it = boards.find(req.matches[1]);
            if (it == boards.end()) {
                res.status = missing;
                res.set_content("<Error><Code>NoSuchKey</Code></Error>", "application/xml");
                return;
            }
            res.set_content(it->second, "text/plain");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    // Release comes first, or a download still waiting would hold up the shutdown until its time
    // runs out. The thread must be joined before it is destroyed, since destroying a running
    // std::thread ends the program.
    ~FakeCloud() {
        Release();
        server.stop();
        thread.join();
    }
    // Opens the gate for good: later downloads are answered without waiting. The lock is dropped
    // before notifying, so woken handlers can take it straight away.
    void Release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        released.notify_all();
    }
    // Points every cloud endpoint at this server through the settings. Call it before AWSManager
    // is reset and the screen opens; the fixture's TearDown clears the settings again.
    void Use() const {
        const std::string url = "http://127.0.0.1:" + std::to_string(port);
        Settings::Set("cloudEnabled", "true");
        Settings::Set("IdentityPoolId", "us-east-1:pool");
        Settings::Set("leaderboardBucket", "bucket");
        Settings::Set("cloudTimeoutSeconds", "5");
        for (const char* key : {"cloudIdentityEndpoint", "cloudFunctionsEndpoint", "cloudObjectsEndpoint",
                                "cloudTableEndpoint"}) {
            Settings::Set(key, url);
        }
    }

    std::mutex mutex;
    // Board text by file name. The server's handlers read this and `missing` while a test writes
    // them without the lock, so fill in both before the first request.
    std::map<std::string, std::string> boards;
    int missing = 404;

private:
    httplib::Server server;
    std::thread thread;
    std::condition_variable released;
    bool open = false;
    int port = 0;
};

// Frames until `done`, for work that ends on another thread: at most `seconds` of real time.
bool FramesUntilAnswered(const std::function<bool()>& done, double seconds = 20.0) {
    // Real time, because the answer comes from another thread and doesn't depend on how many
    // frames have run. Each frame still advances the game by a fixed 1/60 s, and the short sleep
    // gives the other threads time to work.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        Application::RunFrame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Goes through one download in order: held back, answered, then a refused one for the other tab.
// The gate in FakeCloud is what makes the refreshing state certain to be seen, however fast the
// machine is.
TEST_F(LeaderBoardSceneTest, ADownloadShowsRefreshingThenItsRowsAndAFailedOneSaysOffline) {
    FakeCloud cloud;
    cloud.boards[AWSManager::FileName(LB_SPAN::THISWEEK)] = kBoard;
    // A server error instead of the default 404, so last week's board counts as a failed download
    // and not just as one that doesn't exist.
    cloud.missing = 500;
    cloud.Use();
    // Comes after Use, so that the manager starts afresh with the fake cloud's settings in place.
    AWSManager::ResetForTests();
    LeaderBoardScene::askForBoards = true;
    player->thisWeekScore = 950;
    player->thisWeekStar = 1;

    Show(ViewDirector::fsmLeaderBoardScene);
    LeaderBoardScene* scene = LeaderBoardScene::Instance();
    EXPECT_TRUE(scene->loadingSpin->gameObject()->activeSelf()) << "this week's board is on its way";
    EXPECT_EQ(scene->statusText->text, TQLocalizationManager::Text("LBTxtRefreshing"));
    EXPECT_TRUE(ShownRows().empty());

    cloud.Release();
    ASSERT_TRUE(FramesUntilAnswered([&] { return !scene->loadingSpin->gameObject()->activeSelf(); }));
    scene->btnScore->btnImage->onClick.Invoke();
    Frames(2);
    // The same values as the first case of the view test: 950 beats everyone, and the player's old
    // 800 is left out.
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"#1 Kim 950", "#2 Ann 900", "#3 Cy 700"}));
    EXPECT_EQ(scene->statusText->text, "") << "online and placed: nothing to say";
    EXPECT_TRUE(std::filesystem::exists(folder / AWSManager::FileName(LB_SPAN::THISWEEK)))
        << "kept for offline";

    // The gate is already open and no board is stored under last week's name, so this request is
    // answered with the 500 set above.
    scene->btnLastWeek->btnImage->onClick.Invoke();
    Frames(1);
    ASSERT_TRUE(FramesUntilAnswered([&] { return !scene->loadingSpin->gameObject()->activeSelf(); }));
    EXPECT_EQ(scene->statusText->text, TQLocalizationManager::Text("LBTxtNoBoardOffline"))
        << "the server did not give last week's board";
    EXPECT_EQ(Mine(), "--- Kim ---");
}

} // namespace
} // namespace km::test
