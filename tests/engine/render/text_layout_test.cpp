/*
 * Checks how a text is broken into lines, aligned and styled, with a measurer of fixed character
 * widths so that each expected position can be worked out by hand. The layout tests hand that
 * measurer straight to TextLayout::Layout, and the line-breaking ones join the placed pieces back
 * into one string per line before comparing. The last test goes through the measurer installed for
 * the whole process instead, so it has to take its own one out again before it ends.
 */
#include "engine/render/text_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace km {
namespace {

// Every character (code point) is half the size wide, bold a little wider; lines are the size.
class FixedMeasurer : public TextMeasurer {
public:
    // At size 10 a character is 5 wide and a bold one 7.5, whatever its script, so a CJK character
    // counts the same as a Latin letter.
    float TextWidth(std::string_view utf8, float size, bool bold) override {
        float count = 0;
        for (unsigned char c : utf8) {
            // UTF-8 continuation bytes have 10 as their top two bits and are skipped, so the three
            // bytes E4 BD A0 count as one character.
            count += (c & 0xC0) != 0x80 ? 1.0f : 0.0f;
        }
        return count * size * 0.5f * (bold ? 1.5f : 1.0f);
    }
    float LineHeight(float size) override { return size; }
};

// Relies on the pieces coming line by line and on all pieces of a line having exactly the same
// top, even when their sizes differ. A line without pieces leaves no string here.
std::vector<std::string> Lines(const TextLayoutResult& layout) {
    std::vector<std::string> lines;
    // No line is expected at a negative top, so the first piece opens a line; otherwise back()
    // would be called on an empty vector.
    float lastTop = -1.0f;
    for (const TextPiece& piece : layout.pieces) {
        if (piece.lineTop != lastTop) {
            lines.emplace_back();
            lastTop = piece.lineTop;
        }
        lines.back() += piece.text;
    }
    return lines;
}

TEST(TextLayout, WrapsAtSpacesNewlinesAndAfterCjk) {
    FixedMeasurer m;
    struct Case {
        std::string text;
        // Zero means no limit: "one two three" is 65 pixels and stays on one line. At 40 pixels
        // "one two" takes 35 and fits, and the space at the break belongs to neither line.
        float maxWidth;
        std::vector<std::string> lines;
    };
    // Size 10: each character is 5 pixels wide.
    const std::vector<Case> cases = {
        {"one two three", 0.0f, {"one two three"}},
        {"one two three", 40.0f, {"one two", "three"}},
        {"one two three", 25.0f, {"one", "two", "three"}},
        {"first\nsecond", 0.0f, {"first", "second"}},
        {"a  b", 0.0f, {"a  b"}},
        {"unbreakablelongword x", 20.0f, {"unbreakablelongword", "x"}}, // too long words overflow
        {"\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C",
         10.0f,
         {"\xE4\xBD\xA0\xE5\xA5\xBD", "\xE4\xB8\x96\xE7\x95\x8C"}}, // four CJK characters, two per line
        {"<color=red>red words</color> plain words", 50.0f, {"red words", "plain", "words"}},
    };
    for (const Case& c : cases) {
        // Rich text is on, so tags take no width: "red words" is 45 of the 50 pixels, while "plain
        // words" would be 55 and breaks.
        const TextLayoutResult layout = TextLayout::Layout(c.text, true, 10.0f, Color::kWhite, false,
                                                           c.maxWidth, 0.0f, TextAlign::LEFT, m);
        EXPECT_EQ(Lines(layout), c.lines) << c.text;
        // Checked apart from the strings because the layout counts its lines itself.
        EXPECT_EQ(layout.lineCount, static_cast<int>(c.lines.size())) << c.text;
        // Left out are the rows without a limit and the long word, whose 19 characters need 95
        // pixels where 20 are allowed.
        if (c.maxWidth > 0.0f && c.text.find("unbreakable") == std::string::npos) {
            EXPECT_LE(layout.width, c.maxWidth) << c.text;
        }
    }
}

// Two rules can meet in one row: with three characters per line, "次は「" would fit, but the bracket
// may not end a line; then "「カギ" would fit, but the closing bracket may not start the next one, so
// ギ goes down with it.
TEST(TextLayout, BreaksEachScriptWhereItsRulesAllow) {
    FixedMeasurer m;
    struct Case {
        const char* what;
        std::string text;
        int lineChars; // the line is this many characters wide
        std::vector<std::string> lines;
        // False only for "keymaze": 7 characters make 35 pixels on a line of 30, and unlike a
        // Korean word it is not split, so it sticks out.
        bool fits = true;
    };
    const std::vector<Case> cases = {
        {"Korean wraps at spaces only", "타일 아래에는 바닥 타일이", 9, {"타일 아래에는", "바닥 타일이"}},
        {"a Korean word wider than the line breaks between syllables",
         "가나다라마바사 아",
         3,
         {"가나다", "라마바", "사 아"}},
        {"Japanese keeps 、 and 。 off the line start",
         "ピースをそろえると、タイルが割れます。",
         9,
         {"ピースをそろえる", "と、タイルが割れま", "す。"}},
        {"the prolonged sound mark stays with its kana", "ゲームオーバー", 3, {"ゲーム", "オー", "バー"}},
        {"an opening bracket goes down with what follows",
         "次は「カギ」です",
         3,
         {"次は", "「カ", "ギ」で", "す"}},
        {"Chinese keeps ， off the line start",
         "房間裡的底板全部打碎後，鑰匙會掉到棋盤上",
         11,
         {"房間裡的底板全部打碎", "後，鑰匙會掉到棋盤上"}},
        {"a Latin word inside Japanese stays whole", "ボタンplayを押す", 5, {"ボタン", "playを", "押す"}},
        {"a long Korean word breaks across a colour change too",
         "<color=red>가나다</color>라마 아",
         3,
         {"가나다", "라마", "아"}},
        {"a word stays whole across a colour change",
         "<color=red>key</color>maze go",
         6,
         {"keymaze", "go"},
         false},
    };
    for (const Case& c : cases) {
        // At size 10 a character that isn't bold is 5 pixels wide, so 9 characters give a limit of
        // 45.
        const float maxWidth = static_cast<float>(c.lineChars) * 5.0f;
        const TextLayoutResult layout =
            TextLayout::Layout(c.text, true, 10.0f, Color::kWhite, false, maxWidth, 0.0f, TextAlign::LEFT, m);
        EXPECT_EQ(Lines(layout), c.lines) << c.what;
        if (c.fits) {
            EXPECT_LE(layout.width, maxWidth) << c.what;
        }
    }
}

TEST(TextLayout, AlignsLinesAndAppliesRunStyles) {
    FixedMeasurer m;
    // The first width is the wrapping limit, here none; the second, 100, is the room the lines are
    // aligned in.
    const TextLayoutResult centred = TextLayout::Layout("ab\nabcd", false, 10.0f, Color::kWhite, false, 0.0f,
                                                        100.0f, TextAlign::CENTER, m);
    // An ASSERT, because the lines below index the pieces and must not run with fewer of them.
    ASSERT_EQ(centred.pieces.size(), 2u);
    EXPECT_FLOAT_EQ(centred.pieces[0].x, 45.0f); // (100 - 10) / 2
    EXPECT_FLOAT_EQ(centred.pieces[1].x, 40.0f);
    EXPECT_FLOAT_EQ(centred.pieces[1].lineTop, 10.0f);
    EXPECT_FLOAT_EQ(centred.height, 20.0f);
    // The width is that of the longest line, 4 characters of 5 pixels, not the 100 it is aligned
    // in.
    EXPECT_FLOAT_EQ(centred.width, 20.0f);

    const TextLayoutResult right =
        TextLayout::Layout("ab", false, 10.0f, Color::kWhite, false, 0.0f, 100.0f, TextAlign::RIGHT, m);
    EXPECT_FLOAT_EQ(right.pieces[0].x, 90.0f);

    // Runs: colour, size and bold carried to the pieces; the tall run sets the line height.
    const TextLayoutResult styled =
        TextLayout::Layout("a<color=red>b</color><size=30>c</size><b>d</b>", true, 10.0f, Color::kBlue, false,
                           0.0f, 0.0f, TextAlign::LEFT, m);
    ASSERT_EQ(styled.pieces.size(), 4u);
    // Text outside a colour tag keeps the colour passed to the layout.
    EXPECT_EQ(styled.pieces[0].color, Color::kBlue);
    EXPECT_EQ(styled.pieces[1].color, Color::kRed);
    EXPECT_FLOAT_EQ(styled.pieces[2].sizePixels, 30.0f);
    EXPECT_FLOAT_EQ(styled.pieces[2].x, 10.0f);
    EXPECT_TRUE(styled.pieces[3].bold);
    // "a" and "b" take 5 each and the size 30 "c" takes 15, so "d" starts at 25; being bold it is
    // 7.5 wide, which gives the total of 32.5.
    EXPECT_FLOAT_EQ(styled.pieces[3].x, 25.0f);
    EXPECT_FLOAT_EQ(styled.height, 30.0f);
    // "a" itself is size 10, but a piece carries the height of its whole line.
    EXPECT_FLOAT_EQ(styled.pieces[0].lineHeight, 30.0f);
    EXPECT_FLOAT_EQ(styled.width, 32.5f);

    // Without rich text, tags are just characters.
    EXPECT_EQ(
        Lines(TextLayout::Layout("<b>x</b>", false, 10.0f, Color::kWhite, false, 0, 0, TextAlign::LEFT, m)),
        std::vector<std::string>{"<b>x</b>"});
}

TEST(TextLayout, MeasureUsesTheInstalledMeasurer) {
    FixedMeasurer m;
    TextMeasurer::Install(&m);
    const TextSize size = TextMeasurer::Current().Measure("<b>ab</b> cd", 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(size.width, 30.0f); // bold "ab" 15, " cd" 15
    EXPECT_FLOAT_EQ(size.height, 10.0f);
    // The measurer is a local of this test and must not stay installed after it. The checks above
    // are EXPECTs, so this line is reached even when one of them fails.
    TextMeasurer::Install(nullptr);
    // The estimate works without fonts and grows with the text.
    TextMeasurer& estimate = TextMeasurer::Current();
    EXPECT_NE(&estimate, &m);
    // Only compared with each other, as the estimate's exact numbers are not fixed here.
    EXPECT_GT(estimate.Measure("abcd", 20.0f).width, estimate.Measure("ab", 20.0f).width);
    EXPECT_GT(estimate.Measure("ab\ncd", 20.0f).height, estimate.Measure("ab", 20.0f).height);
}

} // namespace
} // namespace km
