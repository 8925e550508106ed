/*
 * Checks how the keyboard focus travels between controls: by Tab in order, by arrows according to
 * position, and within the topmost canvas only. The tests share a column of three buttons with a
 * slider beside it, and read the result through focused(). Both the creation order and the
 * coordinates matter, the first to Tab and the second to the arrows.
 */
#include "engine/ui/button.h"
#include "engine/ui/slider.h"

#include "engine/ui/ui_fixture.h"

#include <vector>

namespace km::test {
namespace {

class FocusTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // A column of three buttons, a slider to the right of the middle one.
        for (int i = 0; i < 3; ++i) {
            Button* b = Button::Create(root(), "B" + std::to_string(i));
            At(b->gameObject(), 100, 100 + 150.0f * i, 200, 80);
            column.push_back(b);
        }
        slider = Slider::Create(root(), "S");
        At(slider->gameObject(), 400, 260, 200, 40);
        Frames(1);
    }
    // Gives null when nothing has the focus, so comparing with nullptr checks for a cleared focus.
    Selectable* focused() const { return dynamic_cast<Selectable*>(Input::focus()); }

    std::vector<Button*> column;
    Slider* slider = nullptr;
};

TEST_F(FocusTest, TabWalksTheControlsInOrderAndSkipsDisabledOnes) {
    column[1]->interactable = false;
    const std::vector<Selectable*> forward{column[0], column[2], slider, column[0]};
    for (Selectable* expected : forward) {
        Key(Key::TAB);
        EXPECT_EQ(focused(), expected);
    }
    Key(Key::TAB, true); // shift-Tab goes back, wrapping
    EXPECT_EQ(focused(), slider);
}

TEST_F(FocusTest, AKeyboardFocusIsShownWithARingAndATapFocusIsNot) {
    // Counts outlines: the ring is the only unfilled rectangle expected in the render list.
    auto rings = [] {
        int n = 0;
        for (const DrawItem& item : RenderList::Main().Items()) {
            if (const auto* r = std::get_if<RectDraw>(&item.shape); r != nullptr && !r->filled) {
                ++n;
            }
        }
        return n;
    };
    Key(Key::TAB);
    EXPECT_EQ(rings(), 1);
    // The tap lands on the button that already has the focus, so the focus stays put and only the
    // ring goes.
    Click(150, 140);
    EXPECT_EQ(focused(), column[0]);
    EXPECT_EQ(rings(), 0);
}

TEST_F(FocusTest, ArrowsMoveToTheNearestControlInThatDirection) {
    Key(Key::DOWN); // nothing focused: the first control
    EXPECT_EQ(focused(), column[0]);
    Key(Key::DOWN);
    EXPECT_EQ(focused(), column[1]);
    Key(Key::RIGHT);
    EXPECT_EQ(focused(), slider);
    Key(Key::RIGHT); // the slider uses Left/Right itself
    EXPECT_EQ(focused(), slider);
    // The middle button's centre is at y 290, only 10 below the slider's 280, yet the focus passes
    // it over for the lower button.
    Key(Key::DOWN);
    EXPECT_EQ(focused(), column[2]);
    Key(Key::DOWN); // nothing further down: stays
    EXPECT_EQ(focused(), column[2]);
}

TEST_F(FocusTest, TheTopCanvasKeepsTheFocusToItselfAndLosingTheControlClearsIt) {
    Canvas* dialog = Canvas::Create("Dialog", 10);
    Button* ok = Button::Create(dialog->gameObject(), "Ok");
    Frames(1);
    Key(Key::TAB);
    EXPECT_EQ(focused(), ok);
    // The dialog has a single control, so Tab wraps back to it instead of reaching the canvas
    // below.
    Key(Key::TAB);
    EXPECT_EQ(focused(), ok);

    ok->interactable = false; // a focused control that stops being usable loses the focus
    Key(Key::ENTER);
    EXPECT_EQ(focused(), nullptr);
    GameObject::Destroy(dialog->gameObject());
    Frames(1);
    Key(Key::TAB);
    EXPECT_EQ(focused(), column[0]);
}

} // namespace
} // namespace km::test
