/*
 * Drives one button with injected pointer and key input and checks its clicks, tint and focus, and
 * whether the press is kept from whatever lies behind the UI. Every test starts from the same
 * button, whose listener counts into clicks. Raw injected events are followed by a frame before
 * the results are read, so a press and its release are normally handled in separate frames.
 */
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

#include "engine/ui/ui_fixture.h"

namespace km::test {
namespace {

class ButtonTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        button = Button::Create(root(), "Ok", "OK");
        At(button->gameObject(), 100, 100, 200, 80); // covers x 100..300, y 100..180
        button->onClick.AddListener([this] { ++clicks; });
        Frames(1);
    }
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(ButtonTest, ClickFiresOnlyForAPressAndReleaseOnAUsableButton) {
    // Cases leave out trailing fields to take these defaults, so only the first one, which spells
    // out 1, expects a click.
    struct Case {
        const char* what;
        Vector2 down, up;
        bool disabled = false;
        bool lockedGroup = false;
        bool covered = false;
        int expected = 0;
    };
    const Case cases[] = {
        {"down and up inside", {150, 140}, {160, 150}, false, false, false, 1},
        {"released outside", {150, 140}, {400, 400}},
        {"pressed outside, released inside", {400, 400}, {150, 140}},
        {"disabled", {150, 140}, {150, 140}, true},
        {"group not interactable", {150, 140}, {150, 140}, false, true},
        {"covered by a panel on top", {150, 140}, {150, 140}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks = 0;
        button->interactable = !c.disabled;
        // The group goes on the root, an ancestor of the button, so the button's own flag stays
        // true and the click has to be refused because of the group.
        CanvasGroup* group = c.lockedGroup ? root()->AddComponent<CanvasGroup>() : nullptr;
        if (group != nullptr) {
            group->interactable = false;
        }
        Image* cover = nullptr;
        if (c.covered) {
            cover = Image::Create(root(), "Cover", Color(0, 0, 0, 0.5f));
            At(cover->gameObject(), 0, 0, 720, 400);
        }
        Frames(1);
        Click(c.down.x, c.down.y, c.up.x, c.up.y);
        EXPECT_EQ(clicks, c.expected);
        // Without this cleanup a locked group or a cover would go on blocking the cases that
        // follow.
        if (group != nullptr) {
            Component::Destroy(group);
        }
        if (cover != nullptr) {
            GameObject::Destroy(cover->gameObject());
        }
        Frames(1);
    }
}

TEST_F(ButtonTest, APressOnTheUiIsConsumedAndOneOnEmptySpaceIsNot) {
    button->interactable = false; // even a disabled button keeps the tap from the board
    Input::InjectPointerDown(150, 140);
    Frames(1);
    EXPECT_TRUE(Input::pointerConsumed());
    Input::InjectPointerUp(150, 140);
    Frames(1);
    // x 500 is right of the button's edge at 300 and y 900 is below its edge at 180, so this new
    // press meets no control.
    Input::InjectPointerDown(500, 900);
    Frames(1);
    EXPECT_FALSE(Input::pointerConsumed());
    EXPECT_FALSE(UiSystem::IsPointerOverUI({500, 900}));
}

TEST_F(ButtonTest, LooksFollowTheState) {
    const SelectableLooks looks = button->looks;
    Image* image = button->GetComponent<Image>();
    Input::InjectPointerMove(150, 140);
    Frames(1);
    EXPECT_EQ(button->state(), SelectionState::HOVER);
    EXPECT_EQ(image->tint, looks.hover);
    Input::InjectPointerDown(150, 140);
    Frames(1);
    EXPECT_EQ(image->tint, looks.pressed);
    Input::InjectPointerUp(150, 140);
    // Release and disabling reach the same frame with the pointer still over the button, so the
    // disabled look has to win over hover.
    button->interactable = false;
    Frames(1);
    EXPECT_EQ(image->tint, looks.disabled);
}

TEST_F(ButtonTest, FocusedButtonClicksWithEnterAndSpace) {
    Key(Key::ENTER); // nothing has the focus yet
    EXPECT_EQ(clicks, 0);
    Key(Key::TAB);
    EXPECT_TRUE(button->HasFocus());
    Key(Key::ENTER);
    Key(Key::SPACE);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(Input::backKeyPressed());
}

TEST_F(ButtonTest, AButtonDestroyedMidPressIsForgotten) {
    Input::InjectPointerDown(150, 140);
    Frames(1);
    // The button goes while the pointer is still down, so the release arrives a frame after its
    // target is gone.
    GameObject::Destroy(button->gameObject());
    Frames(1);
    Input::InjectPointerUp(150, 140);
    Frames(1); // must not touch the freed button
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Input::focus(), nullptr);
}

} // namespace
} // namespace km::test
