/*
 * Checks how SDL events are turned into game input and into signals about the window. The tests
 * build events by hand and pass them to the translator; pointer, key and text input is read back
 * from Input after ProcessFrame, while window changes and the fullscreen toggle show up in the
 * signals at once. Input is static and shared by all tests, so the fixture resets it before and
 * after each one.
 */
#include "engine/sdl/sdl_event_translator.h"

#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <cstring>

namespace km {
namespace {

SDL_Event Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    // Zeroed first, so that fields not set here don't hold random values; the position is in
    // window coordinates, before the mapping to the picture.
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The repeat count stays zero, which makes this a fresh press; the test for held keys sets it
// afterwards.
SDL_Event KeyDown(SDL_Keycode code, Uint16 mods = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    e.key.keysym.mod = mods;
    return e;
}

SDL_Event Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

class SdlEventTranslatorTest : public testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }

    // Window pixels are doubled (a high-density screen) and the picture starts 100 px in.
    SdlEventTranslator translator{[](float wx, float wy, float& px, float& py) {
        // The window point (60, 40) becomes (20, 80) in the picture: 60 * 2 - 100 and 40 * 2.
        px = wx * 2.0f - 100.0f;
        py = wy * 2.0f;
    }};
    // Kept over several Translate calls within a test, so loops that check one event per row have
    // to clear it.
    WindowSignals signals;
};

TEST_F(SdlEventTranslatorTest, LeftButtonDrivesThePointerInPicturePixels) {
    translator.Translate(Button(SDL_MOUSEBUTTONDOWN, 60, 40), signals);
    // Would map to (-80, 20), so the position checked below also shows that the right button
    // didn't move the pointer.
    translator.Translate(Button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT), signals); // ignored
    Input::ProcessFrame();
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_FLOAT_EQ(Input::pointerPosition().x, 20.0f);
    EXPECT_FLOAT_EQ(Input::pointerPosition().y, 80.0f);

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // Only the precise amount is set and the whole-number one stays zero, so the expected value
    // can only come from here.
    wheel.wheel.preciseY = 1.5f;
    // A flipped wheel reports the opposite sign, so 1.5 has to arrive as -1.5.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    translator.Translate(wheel, signals);
    translator.Translate(Button(SDL_MOUSEBUTTONUP, 70, 40), signals);
    Input::ProcessFrame();
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_FLOAT_EQ(Input::wheelDelta(), -1.5f);
}

TEST_F(SdlEventTranslatorTest, FullscreenKeysBecomeSignalsAndOtherKeysGoToInput) {
    struct Case {
        SDL_Keycode code;
        Uint16 mods;
        bool toggles;
        // NONE means that Input gets no key event at all. That holds for the fullscreen keys,
        // which are used up by the toggle, and for a letter such as "a".
        Key key;
    };
    const Case cases[] = {
        {SDLK_F11, KMOD_NONE, true, Key::NONE},       {SDLK_RETURN, KMOD_LALT, true, Key::NONE},
        {SDLK_KP_ENTER, KMOD_RALT, true, Key::NONE},  {SDLK_RETURN, KMOD_NONE, false, Key::ENTER},
        {SDLK_ESCAPE, KMOD_NONE, false, Key::ESCAPE}, {SDLK_AC_BACK, KMOD_NONE, false, Key::ESCAPE},
        {SDLK_TAB, KMOD_LSHIFT, false, Key::TAB},     {SDLK_a, KMOD_NONE, false, Key::NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.code));
        // Otherwise a toggle from an earlier row could still be set and hide a wrong result.
        signals = {};
        translator.Translate(KeyDown(c.code, c.mods), signals);
        // One frame per row, so that the events read below are those of this key alone.
        Input::ProcessFrame();
        EXPECT_EQ(signals.toggleFullscreen, c.toggles);
        const auto& events = Input::FrameEvents();
        if (c.key == Key::NONE) {
            EXPECT_TRUE(events.empty());
        } else {
            // Stops the test here if there is no event, because the next lines read the first one.
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].key, c.key);
            // KMOD_SHIFT covers the left and right keys, so Tab with the left one counts as
            // shifted.
            EXPECT_EQ(events[0].shift, (c.mods & KMOD_SHIFT) != 0);
        }
    }
}

TEST_F(SdlEventTranslatorTest, HeldKeysRepeatOnlyForEditing) {
    struct Case {
        SDL_Keycode code;
        bool repeats;
    };
    const Case cases[] = {{SDLK_BACKSPACE, true}, {SDLK_LEFT, true},   {SDLK_ESCAPE, false},
                          {SDLK_RETURN, false},   {SDLK_SPACE, false}, {SDLK_F11, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.code));
        signals = {};
        SDL_Event held = KeyDown(c.code);
        // SDL marks the key downs it sends while a key is held this way.
        held.key.repeat = 1;
        translator.Translate(held, signals);
        Input::ProcessFrame();
        EXPECT_EQ(Input::FrameEvents().size(), c.repeats ? 1u : 0u);
        // A held F11 must not switch fullscreen back and forth.
        EXPECT_FALSE(signals.toggleFullscreen);
    }
}

TEST_F(SdlEventTranslatorTest, WindowEventsBecomeSignalsAndLosingFocusEndsAPress) {
    translator.Translate(Button(SDL_MOUSEBUTTONDOWN, 60, 40), signals);
    // The press has to be handled in a frame of its own first, so that there is one to end when
    // the focus goes.
    Input::ProcessFrame();
    translator.Translate(Window(SDL_WINDOWEVENT_FOCUS_LOST), signals);
    Input::ProcessFrame();
    EXPECT_TRUE(Input::GetPointerUp()); // the release outside the window never comes
    EXPECT_EQ(signals.focus, false);

    translator.Translate(Window(SDL_WINDOWEVENT_MINIMIZED), signals);
    EXPECT_EQ(signals.minimised, true);
    translator.Translate(Window(SDL_WINDOWEVENT_RESTORED), signals);
    EXPECT_EQ(signals.minimised, false);
    translator.Translate(Window(SDL_WINDOWEVENT_SIZE_CHANGED), signals);
    EXPECT_TRUE(signals.resized);
    // Checked before the close event, so that the quit below can only come from that event.
    EXPECT_FALSE(signals.quit);
    translator.Translate(Window(SDL_WINDOWEVENT_CLOSE), signals);
    EXPECT_TRUE(signals.quit);

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // One character of two bytes; with the closing zero it fits easily into SDL's fixed text
    // array.
    std::strcpy(text.text.text, "\xC3\xA9");
    translator.Translate(text, signals);
    Input::ProcessFrame();
    EXPECT_EQ(Input::textEntered(), "\xC3\xA9");
}

} // namespace
} // namespace km
