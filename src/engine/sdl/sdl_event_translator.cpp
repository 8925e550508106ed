/*
 * Each call turns one SDL event into either an injected input or a mark in the caller's
 * WindowSignals. Mouse positions pass through the mapper first, so Input receives picture
 * coordinates. Marks add up over the calls of one pump: the plain flags are only ever raised here,
 * while focus and minimised keep the latest value, so the caller starts each pump with a fresh
 * struct. Between calls only pointerHeld is remembered, which lets a focus loss end an open press.
 */
#include "engine/sdl/sdl_event_translator.h"

#include "engine/input/input.h"

namespace km {

namespace {

// The Android back key counts as Escape and the keypad's Enter as Enter. NONE tells the caller to
// drop the key; typed characters arrive separately through SDL_TEXTINPUT.
Key TranslateKey(SDL_Keycode code) {
    switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return Key::ESCAPE;
    case SDLK_TAB:
        return Key::TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::ENTER;
    case SDLK_SPACE:
        return Key::SPACE;
    case SDLK_UP:
        return Key::UP;
    case SDLK_DOWN:
        return Key::DOWN;
    case SDLK_LEFT:
        return Key::LEFT;
    case SDLK_RIGHT:
        return Key::RIGHT;
    case SDLK_BACKSPACE:
        return Key::BACKSPACE;
    case SDLK_DELETE:
        return Key::DELETE;
    case SDLK_HOME:
        return Key::HOME;
    case SDLK_END:
        return Key::END;
    default:
        return Key::NONE;
    }
}

} // namespace

void SdlEventTranslator::Translate(const SDL_Event& event, WindowSignals& signals) {
    float x = 0.0f;
    float y = 0.0f;
    switch (event.type) {
    case SDL_QUIT:
        signals.quit = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) {
            mapper(static_cast<float>(event.button.x), static_cast<float>(event.button.y), x, y);
            pointerHeld = true;
            Input::InjectPointerDown(x, y);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) {
            mapper(static_cast<float>(event.button.x), static_cast<float>(event.button.y), x, y);
            pointerHeld = false;
            Input::InjectPointerUp(x, y);
        }
        break;
    case SDL_MOUSEMOTION:
        // Moves are passed on whether or not a button is held.
        mapper(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y), x, y);
        Input::InjectPointerMove(x, y);
        break;
    case SDL_MOUSEWHEEL: {
        float amount = event.wheel.preciseY;
        // A flipped wheel reports its amounts with the opposite sign, so 1.5 becomes -1.5 here and
        // one sign means one direction for Input.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            amount = -amount;
        }
        Input::InjectWheel(amount);
        break;
    }
    case SDL_KEYDOWN: {
        const SDL_Keycode code = event.key.keysym.sym;
        const Uint16 mods = event.key.keysym.mod;
        const bool alt = (mods & KMOD_ALT) != 0;
        // Tested before TranslateKey so that Alt+Enter does not also reach the game as Enter.
        // Repeats are swallowed too, but only the first press toggles.
        if (code == SDLK_F11 || (alt && (code == SDLK_RETURN || code == SDLK_KP_ENTER))) {
            if (event.key.repeat == 0) {
                signals.toggleFullscreen = true;
            }
            break;
        }
        const Key key = TranslateKey(code);
        // Held keys repeat for editing and moving; a held back key or Enter must not open,
        // close or submit again and again.
        const bool once = key == Key::ESCAPE || key == Key::ENTER || key == Key::SPACE;
        if (once && event.key.repeat != 0) {
            break;
        }
        if (key != Key::NONE) {
            Input::InjectKey(key, (mods & KMOD_SHIFT) != 0);
        }
        break;
    }
    case SDL_TEXTINPUT:
        Input::InjectText(event.text.text);
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            signals.quit = true;
            // The platform offers the close request to the game only when this flag comes with
            // quit; a lone SDL_QUIT ends the run without asking.
            signals.closeButton = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            // SDL can send both events for one change; sharing a flag makes that a single resize
            // per pump.
            signals.resized = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            signals.focus = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            signals.focus = false;
            // A button released outside an unfocused window never reaches us: end the press
            // so the game does not see a finger stuck on the board.
            if (pointerHeld) {
                pointerHeld = false;
                int mx = 0;
                int my = 0;
                // The focus event carries no position, so the release happens at SDL's last known
                // mouse position, which is in window coordinates and needs the same mapping.
                SDL_GetMouseState(&mx, &my);
                mapper(static_cast<float>(mx), static_cast<float>(my), x, y);
                Input::InjectPointerUp(x, y);
            }
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            signals.minimised = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            signals.minimised = false;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

} // namespace km
