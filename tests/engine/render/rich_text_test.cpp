#include "engine/render/rich_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace km {
namespace {

RichTextRun Plain(std::string text) {
    return RichTextRun{std::move(text), std::nullopt, std::nullopt, false};
}
RichTextRun Coloured(std::string text, Color c) {
    return RichTextRun{std::move(text), c, std::nullopt, false};
}

TEST(RichText, ParsesTagsIntoRuns) {
    const Color red = Color::kRed;
    const Color teal = Color::FromBytes(0x11, 0x88, 0x99);
    const Color faint = Color::FromBytes(0x11, 0x88, 0x99, 0x40);
    struct Case {
        std::string markup;
        std::vector<RichTextRun> runs;
    };
    const std::vector<Case> cases = {
        {"plain", {Plain("plain")}},
        {"", {}},
        {"<color=red>oops</color>", {Coloured("oops", red)}},
        {"a<color=#118899>b</color>c", {Plain("a"), Coloured("b", teal), Plain("c")}},
        {"<color=#11889940>x</color>", {Coloured("x", faint)}},
        {"<color=\"red\">q</color>", {Coloured("q", red)}},
        // Nesting: the inner colour wins, the outer one comes back.
        {"<color=red>a<color=#118899>b</color>c</color>",
         {Coloured("a", red), Coloured("b", teal), Coloured("c", red)}},
        {"<size=40>big</size> small", {RichTextRun{"big", std::nullopt, 40.0f, false}, Plain(" small")}},
        {"<b>bold</b> <b>again</b>",
         {RichTextRun{"bold", std::nullopt, std::nullopt, true}, Plain(" "),
          RichTextRun{"again", std::nullopt, std::nullopt, true}}},
        {"<b><color=red>both</color></b>", {RichTextRun{"both", red, std::nullopt, true}}},
        // Neighbours of one style merge, even across a tag pair that changed nothing.
        {"ab<b></b>cd", {Plain("abcd")}},
        // Unknown, malformed and unmatched tags stay as text.
        {"<i>x</i>", {Plain("<i>x</i>")}},
        {"<color=nocolour>x", {Plain("<color=nocolour>x")}},
        {"<color=#12345>x", {Plain("<color=#12345>x")}},
        {"<size=big>x</size>", {Plain("<size=big>x</size>")}},
        {"<size=-3>x", {Plain("<size=-3>x")}},
        {"</color>x", {Plain("</color>x")}},
        {"a < b > c", {Plain("a < b > c")}},
        {"open <color=red", {Plain("open <color=red")}},
        // An unclosed tag styles the rest.
        {"<color=red>rest", {Coloured("rest", red)}},
        // Runs of '<': each one is text up to the one that opens a tag, and one '>' can close
        // a tag after it has been passed over by the '<' before.
        {"<<color=red>x", {Plain("<"), Coloured("x", red)}},
        {"a<<<", {Plain("a<<<")}},
        {"<<<>", {Plain("<<<>")}},
        {"<b><<b>>x", {RichTextRun{"<>x", std::nullopt, std::nullopt, true}}},
        {"<<b<b>x</b>>", {Plain("<<b"), RichTextRun{"x", std::nullopt, std::nullopt, true}, Plain(">")}},
        {"<x<y>z<b>w", {Plain("<x<y>z"), RichTextRun{"w", std::nullopt, std::nullopt, true}}},
        {std::string(1000, '<') + "<b>x",
         {Plain(std::string(1000, '<')), RichTextRun{"x", std::nullopt, std::nullopt, true}}},
        {std::string(1000, '<') + ">", {Plain(std::string(1000, '<') + ">")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RichText::Parse(c.markup), c.runs) << c.markup;
    }
}

TEST(RichText, StripRemovesOnlyRecognisedTags) {
    EXPECT_EQ(RichText::Strip("<color=red>[FSM PROBLEM]</color> state <b>x</b>"), "[FSM PROBLEM] state x");
    EXPECT_EQ(RichText::Strip("<size=12>1 < 2</size>"), "1 < 2");
    EXPECT_EQ(RichText::Strip("<wave>hi</wave>"), "<wave>hi</wave>");
    EXPECT_EQ(RichText::Strip("<<<color=red>a<</color>>"), "<<a<>");
}

} // namespace
} // namespace km
