/*
 * Exercises the slider, the scroll list and the text input through the same input path a player
 * uses, and through their setters. Each fixture builds one control at a fixed place and collects
 * what its listeners report in a vector, so the tests check both the resulting state and which
 * notifications were sent. Expected values follow from the geometry set up in the fixtures, so
 * changing a size or position there means recalculating the numbers in the tests.
 */
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/text_input.h"

#include "engine/ui/ui_fixture.h"

#include <vector>

namespace km::test {
namespace {

class SliderTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The range 0..10 over a track 400 wide gives value = (x - 100) / 400 * 10, so x 200 means
        // 2.5. The starting 5 sits at x 300.
        slider = Slider::Create(root(), "Volume", 0.0f, 10.0f, 5.0f);
        At(slider->gameObject(), 100, 500, 400, 50); // track x 100..500
        slider->onValueChanged.AddListener([this](float v) { values.push_back(v); });
        Frames(1);
    }
    Slider* slider = nullptr;
    std::vector<float> values;
};

TEST_F(SliderTest, DragMapsThePointerToTheValueAndClamps) {
    struct Case {
        float x;
        float expected;
    };
    // The order matters, as each move starts from the value the last one left. Going from 500 to
    // 900 keeps the value at 10, which is why six moves give five notifications.
    const Case cases[] = {{100, 0.0f}, {200, 2.5f}, {500, 10.0f}, {900, 10.0f}, {-50, 0.0f}, {300, 5.0f}};
    Input::InjectPointerDown(300, 525);
    Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Input::InjectPointerMove(c.x, 700); // off the slider vertically still drags
        Frames(1);
        EXPECT_FLOAT_EQ(slider->value(), c.expected);
    }
    Input::InjectPointerUp(300, 525);
    Frames(1);
    // Only real changes are announced (the first press at the current value was none).
    EXPECT_EQ(values, (std::vector<float>{0.0f, 2.5f, 10.0f, 0.0f, 5.0f}));
    EXPECT_FLOAT_EQ(slider->GetComponentInChildren<Image>() != nullptr, true);
}

TEST_F(SliderTest, WholeNumbersKeysAndProgrammaticValues) {
    slider->wholeNumbers = true;
    Click(213, 525); // 2.825 rounds to 3
    EXPECT_FLOAT_EQ(slider->value(), 3.0f);
    // With whole numbers on, one key press moves the value by 1, from 3 to 4.
    Key(Key::RIGHT); // the click gave it the focus
    EXPECT_FLOAT_EQ(slider->value(), 4.0f);
    slider->SetValue(99.0f);
    EXPECT_FLOAT_EQ(slider->value(), 10.0f);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 1.0f);
    values.clear();
    // The silent setter must still store the 1: the SetValue after it then finds no change and has
    // nothing to announce.
    slider->SetValueWithoutNotify(1.0f);
    slider->SetValue(1.0f);
    EXPECT_TRUE(values.empty());
}

class ScrollListTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        list = ScrollList::Create(root(), "List");
        At(list->gameObject(), 60, 200, 600, 400); // viewport y 200..600
        // With no spacing or padding, row i starts at exactly i * 100 in the content. With inertia
        // off, the offset stays where a drag leaves it, so exact values can be expected.
        list->spacing = 0;
        list->padding = 0;
        list->inertia = false;
        for (int i = 0; i < 10; ++i) {
            Button* row = Button::Create(list->contentObject(), "Row" + std::to_string(i), "Row");
            RectTransform::Of(row->gameObject())->sizeDelta.y = 100;
            row->onClick.AddListener([this, i] { clicked.push_back(i); });
            rows.push_back(row);
        }
        Frames(2);
    }
    Rect RowRect(int i) const {
        return RectTransform::Of(rows[static_cast<std::size_t>(i)]->gameObject())->screenRect();
    }

    ScrollList* list = nullptr;
    std::vector<Button*> rows;
    std::vector<int> clicked;
};

TEST_F(ScrollListTest, StacksItemsAndScrollsWithinItsBounds) {
    // Ten rows of 100 make 1000, and the viewport shows 400 of it, which leaves 600 to scroll. Row
    // 3 then starts at 200 + 300 = 500.
    EXPECT_FLOAT_EQ(list->contentLength(), 1000.0f);
    EXPECT_FLOAT_EQ(list->maxScrollOffset(), 600.0f);
    EXPECT_EQ(RowRect(3), Rect(60, 500, 600, 100));

    struct Case {
        const char* what;
        float dragUp;
        float expected;
    };
    // The drags add up: 0 + 300 = 300, then 2300 is cut to 600, then 600 - 250 = 350, then the
    // last is cut to 0. Reordering the cases changes what they expect.
    const Case cases[] = {{"drag up shows later rows", 300, 300},
                          {"past the end stops at the end", 2000, 600},
                          {"drag down goes back", -250, 350},
                          {"past the start stops at 0", -5000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drag({300, 580}, {300, 580 - c.dragUp});
        EXPECT_FLOAT_EQ(list->scrollOffset(), c.expected);
        EXPECT_FLOAT_EQ(RowRect(0).y, 200 - c.expected);
    }
    // The pointer is put over the list before the wheel turns. The last drag left the offset at 0,
    // so the two notches are all that is measured.
    Input::InjectPointerMove(300, 400);
    Input::InjectWheel(-2.0f); // two notches towards the end
    Frames(1);
    EXPECT_FLOAT_EQ(list->scrollOffset(), 2 * list->wheelStep);
    EXPECT_TRUE(clicked.empty()); // drags and wheel never click a row

    // An offset set right after adding items, before any frame laid them out, holds.
    Button::Create(list->contentObject(), "Row10", "Row");
    // 640 is beyond the old limit of 600 but within the new one, 1000 + 80 - 400 = 680. Clamping
    // against the length from the last layout would lose 40.
    list->SetScrollOffset(640);
    Frames(1);
    EXPECT_FLOAT_EQ(list->maxScrollOffset(), 680.0f); // the new row is 80 tall
    EXPECT_FLOAT_EQ(list->scrollOffset(), 640.0f);
}

TEST_F(ScrollListTest, ClipsRowsOutsideTheViewport) {
    list->SetScrollOffset(250); // rows 2..6 visible, 2 and 6 in part
    Frames(1);
    // Row 1 lies above the viewport: tapping where it is drawn-but-clipped hits nothing of it.
    EXPECT_LT(RowRect(1).y, 200);
    // At offset 250, row 2 spans y 150..250 and the viewport starts at 200, so 190 falls on its
    // clipped part and 210 on its visible part.
    Click(300, 190);
    EXPECT_TRUE(clicked.empty());
    Click(300, 210); // the visible part of row 2
    EXPECT_EQ(clicked, std::vector<int>{2});

    int drawnRows = 0;
    for (const DrawItem& item : RenderList::Main().Items()) {
        // A height of 100 picks out the row backgrounds. Partly visible rows are submitted at full
        // height too, with the cut left to the clip rectangle.
        if (std::holds_alternative<RectDraw>(item.shape) && std::get<RectDraw>(item.shape).size.y == 100.0f) {
            ASSERT_TRUE(item.order.clip.has_value());
            EXPECT_EQ(*item.order.clip, Rect(60, 200, 600, 400));
            ++drawnRows;
        }
    }
    EXPECT_EQ(drawnRows, 5); // rows out of view are not submitted at all
}

class TextInputTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        input = TextInput::Create(root(), "Name", "Your name");
        At(input->gameObject(), 100, 300, 480, 72);
        input->onSubmit.AddListener([this](const std::string& t) { submitted.push_back(t); });
        Frames(1);
    }
    // Reads the active flag of the placeholder's object, which the field switches as its text
    // becomes empty or not.
    bool PlaceholderShown() const { return input->placeholderComponent()->gameObject()->activeSelf(); }
    TextInput* input = nullptr;
    std::vector<std::string> submitted;
};

TEST_F(TextInputTest, TypingNeedsTheFocusAndShowsThePlaceholderWhileEmpty) {
    EXPECT_TRUE(PlaceholderShown());
    EXPECT_EQ(input->placeholder(), "Your name");
    // Text typed without the focus is discarded rather than held back: it does not turn up once
    // the field is clicked below.
    Input::InjectText("ignored");
    Frames(1);
    EXPECT_EQ(input->text(), "");
    EXPECT_FALSE(Input::textEntryWanted());

    Click(300, 330);
    EXPECT_TRUE(input->HasFocus());
    EXPECT_TRUE(Input::textEntryWanted());
    Input::InjectText("Ann\x01\n<b>");
    Frames(1);
    EXPECT_EQ(input->text(), "Ann<b>"); // control characters dropped, markup kept as text
    EXPECT_FALSE(input->textComponent()->richText);
    EXPECT_FALSE(PlaceholderShown());

    // The newline inside the injected text did not submit anything, so this key press accounts for
    // the single entry.
    Key(Key::ENTER);
    EXPECT_EQ(submitted, std::vector<std::string>{"Ann<b>"});
    EXPECT_FALSE(input->HasFocus());
    EXPECT_FALSE(Input::textEntryWanted());
    Click(650, 1000); // elsewhere: nothing regains the focus
    EXPECT_EQ(Input::focus(), nullptr);
}

TEST_F(TextInputTest, AMaskedFieldShowsOneStarPerCharacterButKeepsTheText) {
    input->masked = true;
    // Five bytes but four characters, as the ä takes two bytes in UTF-8, so the mask has to count
    // characters.
    input->Insert("p\xC3\xA4ss");
    Frames(1);
    EXPECT_EQ(input->text(), "p\xC3\xA4ss");
    EXPECT_EQ(input->textComponent()->text, "****");
    input->Backspace();
    Frames(1);
    EXPECT_EQ(input->textComponent()->text, "***");
}

TEST_F(TextInputTest, LimitCountsCharactersAndEditingRespectsThem) {
    input->characterLimit = 5;
    input->Insert("h\xC3\xA9llo w\xC3\xB6rld"); // "héllo wörld": only 5 characters fit
    EXPECT_EQ(input->text(), "h\xC3\xA9llo");
    EXPECT_EQ(input->caret(), 5u);
    input->Insert("!");
    EXPECT_EQ(input->text(), "h\xC3\xA9llo");

    // The caret counts characters, so 2 is just behind the é. Backspace leaves it at 1, and Delete
    // then removes the first l of "hllo".
    input->SetCaret(2);
    input->Backspace(); // removes the two-byte é whole
    EXPECT_EQ(input->text(), "hllo");
    input->Delete();
    EXPECT_EQ(input->text(), "hlo");
    input->SetCaret(0);
    input->Backspace(); // nothing before the caret
    input->SetCaret(99);
    EXPECT_EQ(input->caret(), 3u);
    input->Delete(); // nothing after it
    EXPECT_EQ(input->text(), "hlo");

    input->SetText("abcdefgh"); // set from code: cut to the limit too
    EXPECT_EQ(input->text(), "abcde");
    input->SetText("");
    Frames(1);
    EXPECT_TRUE(PlaceholderShown());

    input->contentType = InputContent::INTEGER;
    // The letter and the minus in the middle are filtered out one by one, and the digits around
    // them are kept.
    input->Insert("4a2-7");
    EXPECT_EQ(input->text(), "427");
    EXPECT_EQ(TextInput::CharacterCount("\xE6\x97\xA5\xE6\x9C\xAC"), 2u);
    EXPECT_EQ(TextInput::CharacterCount("a\xE6\x97"), 3u); // a broken sequence counts per byte
}

TEST_F(TextInputTest, KeysMoveTheCaretWhileFocused) {
    Click(300, 330);
    Input::InjectText("abc");
    Frames(1);
    // The caret goes from 3 to 1, so Backspace takes the a. End and Backspace then take the c, and
    // Home and Delete the remaining b.
    Key(Key::LEFT);
    Key(Key::LEFT);
    Key(Key::BACKSPACE);
    EXPECT_EQ(input->text(), "bc");
    Key(Key::END);
    Key(Key::BACKSPACE);
    Key(Key::HOME);
    Key(Key::DELETE);
    EXPECT_EQ(input->text(), "");
}

} // namespace
} // namespace km::test
