// The window platform end to end on SDL's offscreen video driver, so no display is needed.
#include "engine/sdl/sdl_platform.h"

#include "engine/core/application.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

#include "engine/core/engine_fixture.h"

#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <optional>
#include <string>

namespace km::test {
namespace {

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) {
            previous = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (previous) {
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

void Push(const SDL_Event& e) {
    SDL_PushEvent(const_cast<SDL_Event*>(&e));
}

SDL_Event MouseButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// The system GL driver keeps allocations to the end, and SDL unloads it before the leak check
// runs, which then cannot name the library they came from. Pinned (never unloaded) once SDL
// has loaded it, the driver's frames keep their library's name, and tests/lsan.supp leaves out
// exactly those libraries.
int PinLoadedGlDriver(dl_phdr_info* info, std::size_t, void*) {
    const std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
    for (const char* part : {"/dri/", "libEGL", "libGL", "libgallium", "libLLVM", "libglapi", "libdrm"}) {
        if (path.find(part) != std::string::npos) {
            // RTLD_NOLOAD: only what is loaded already; the handle is kept on purpose.
            dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            break;
        }
    }
    return 0;
}

class SdlPlatformTest : public EngineFixture {
protected:
    void Frame(SdlPlatform& p) {
        ASSERT_TRUE(p.PumpEvents());
        Application::RunFrame(p.NextFrameStep());
        p.Present();
        dl_iterate_phdr(PinLoadedGlDriver, nullptr);
    }
    ScopedEnv driver{"SDL_VIDEODRIVER", "offscreen"};
};

TEST(SdlPlatformDisplay, NamesTheMissingDisplay) {
    ScopedEnv x11("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    EXPECT_NE(SdlPlatform::MissingDisplayReason().find("DISPLAY"), std::string::npos);
    ScopedEnv some("DISPLAY", ":0");
    EXPECT_EQ(SdlPlatform::MissingDisplayReason(), "");
}

TEST_F(SdlPlatformTest, LetterboxesTheWindowAndFeedsTheGame) {
    SdlWindowOptions options;
    options.width = 540;
    options.height = 960;
    options.vsync = false;
    SdlPlatform platform(options);
    platform.SetTargetFrameRate(0);
    Frame(platform);
    EXPECT_EQ(platform.ScreenWidth(), 540);
    EXPECT_EQ(Camera::Main().screenHeight(), 960);

    // A landscape window: bars left and right, the camera and UI get the picture's size.
    SDL_SetWindowSize(platform.sdlWindow().window(), 800, 600);
    Frame(platform);
    EXPECT_EQ(platform.sdlWindow().viewport(), Rect(231, 0, 338, 600));
    EXPECT_EQ(Camera::Main().screenWidth(), 338);

    // A click in window coordinates arrives in picture pixels and reaches a UI button.
    Canvas* canvas = Canvas::Create();
    Button* button = Button::Create(canvas->gameObject(), "Ok", "OK");
    int clicks = 0;
    button->onClick.AddListener([&clicks] { ++clicks; });
    Frame(platform);
    Push(MouseButton(SDL_MOUSEBUTTONDOWN, 400, 300));
    Frame(platform);
    EXPECT_FLOAT_EQ(Input::pointerPosition().x, 169.0f);
    EXPECT_FLOAT_EQ(Input::pointerPosition().y, 300.0f);
    EXPECT_TRUE(Input::pointerConsumed());
    Push(MouseButton(SDL_MOUSEBUTTONUP, 400, 300));
    Frame(platform);
    EXPECT_EQ(clicks, 1);

    // F11 and Alt+Enter toggle fullscreen; they are not keys for the game.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_F11;
    Push(key);
    Frame(platform);
    EXPECT_TRUE(platform.sdlWindow().isFullscreen());
    key.key.keysym.sym = SDLK_RETURN;
    key.key.keysym.mod = KMOD_LALT;
    Push(key);
    Frame(platform);
    EXPECT_FALSE(platform.sdlWindow().isFullscreen());
    EXPECT_TRUE(Input::FrameEvents().empty());
}

TEST_F(SdlPlatformTest, WindowStateBecomesApplicationStateAndCloseQuits) {
    SdlWindowOptions options;
    options.vsync = false;
    SdlPlatform platform(options);
    platform.SetTargetFrameRate(0);
    Frame(platform);

    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Frame(platform);
    EXPECT_FALSE(Application::isFocused());
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    Push(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    Frame(platform);
    EXPECT_TRUE(Application::isFocused());
    EXPECT_TRUE(Application::isPaused());
    EXPECT_EQ(platform.NextFrameStep(), 0.0f); // no game time passes while minimised
    Push(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    Frame(platform);
    EXPECT_FALSE(Application::isPaused());

    // The system's text entry is on exactly while a text field wants it.
    Input::SetTextEntryWanted(true);
    Frame(platform);
    EXPECT_TRUE(SDL_IsTextInputActive());
    Input::SetTextEntryWanted(false);
    Frame(platform);
    EXPECT_FALSE(SDL_IsTextInputActive());

    Push(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    EXPECT_FALSE(platform.PumpEvents());
}

} // namespace
} // namespace km::test
