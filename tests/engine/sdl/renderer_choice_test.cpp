/*
 * Checks which renderer is chosen from a set of facts about the display, and that two of those
 * facts are read correctly from the environment. The choice is tested on facts filled in by hand,
 * so the results don't depend on the machine: a desktop with a graphics card is the base, and each
 * row changes what differs from it. The probe is tested with the real environment variables, which
 * belong to the whole process and are therefore put back after each row.
 */
#include "engine/sdl/renderer_choice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace km {
namespace {

// A local X server of a desktop with a card: the accelerated renderer.
DisplayFacts DesktopWithCard() {
    // What is not set below keeps the struct's defaults; the rows count on the vendor GL, forced
    // software and named renderer flags starting out false.
    DisplayFacts facts;
    facts.videoDriver = "x11";
    facts.localConnection = true;
    facts.serverOffersDri = true;
    facts.gpuNodeOpenable = true;
    return facts;
}

struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    void (*change)(DisplayFacts&);
    RendererPath expected;
};

// Together the rows fix an order: a named renderer beats forced software GL, and that beats a
// usable card. On X11, acceleration needs a local connection, and then either DRI with a device
// that can be opened or the vendor's GL.
const Case kCases[] = {
    {"desktop with a card", [](DisplayFacts&) {}, RendererPath::ACCELERATED},
    {"virtual X server: no DRI extension, no device",
     [](DisplayFacts& f) {
         f.serverOffersDri = false;
         f.gpuNodeOpenable = false;
     },
     RendererPath::SOFTWARE},
    {"virtual X server on a machine with a card", [](DisplayFacts& f) { f.serverOffersDri = false; },
     RendererPath::SOFTWARE},
    {"DRI offered but no device this user may open", [](DisplayFacts& f) { f.gpuNodeOpenable = false; },
     RendererPath::SOFTWARE},
    {"remote X server (forwarded over the network)", [](DisplayFacts& f) { f.localConnection = false; },
     RendererPath::SOFTWARE},
    {"vendor driver without DRI or /dev/dri",
     [](DisplayFacts& f) {
         f.serverOffersDri = false;
         f.gpuNodeOpenable = false;
         // Makes up for both missing facts above; without it this is the virtual server row, which
         // expects software.
         f.serverOffersVendorGl = true;
     },
     RendererPath::ACCELERATED},
    {"vendor GL over a remote connection",
     [](DisplayFacts& f) {
         f.serverOffersVendorGl = true;
         // DRI and the device are still there from the base, so the remote connection alone
         // decides.
         f.localConnection = false;
     },
     RendererPath::SOFTWARE},
    {"LIBGL_ALWAYS_SOFTWARE on a desktop with a card", [](DisplayFacts& f) { f.softwareGlForced = true; },
     RendererPath::SOFTWARE},
    {"SDL_RENDER_DRIVER on a virtual X server",
     [](DisplayFacts& f) {
         f.serverOffersDri = false;
         f.rendererNamed = true;
     },
     RendererPath::AS_NAMED},
    {"SDL_RENDER_DRIVER wins over LIBGL_ALWAYS_SOFTWARE",
     [](DisplayFacts& f) {
         f.softwareGlForced = true;
         f.rendererNamed = true;
     },
     RendererPath::AS_NAMED},
    {"wayland with a device",
     [](DisplayFacts& f) {
         // Starts again from the defaults, so that the X11 facts of the base can't be what makes
         // this row pass.
         f = DisplayFacts{};
         f.videoDriver = "wayland";
         f.gpuNodeOpenable = true;
     },
     RendererPath::ACCELERATED},
    {"wayland without a device",
     [](DisplayFacts& f) {
         f = DisplayFacts{};
         f.videoDriver = "wayland";
     },
     RendererPath::SOFTWARE},
    {"another system's driver knows nothing of X or /dev",
     [](DisplayFacts& f) {
         // No card, DRI or local connection is reported here, and acceleration is still expected:
         // those facts count only for the drivers they apply to.
         f = DisplayFacts{};
         f.videoDriver = "windows";
     },
     RendererPath::ACCELERATED},
};

TEST(RendererChoiceTest, SoftwareOnlyWhereGlCanOnlyBeSoftware) {
    for (const Case& c : kCases) {
        // Built anew for each row, so one row's change doesn't reach the next.
        DisplayFacts facts = DesktopWithCard();
        c.change(facts);
        const RendererDecision decision = ChooseRenderer(facts);
        EXPECT_EQ(decision.path, c.expected) << c.name << " (" << decision.reason << ")";
        // Each decision has to explain itself, whichever path it takes.
        EXPECT_FALSE(decision.reason.empty()) << c.name;
    }
}

// The environment variables as the user sets them; the old values come back after the test.
class ScopedVariable {
public:
    // A null value removes the variable, while "" sets it to empty; the probe test needs both. The
    // name is kept as a pointer and must outlive this object, as the string literals passed here
    // do.
    ScopedVariable(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string, because the pointer from getenv may no longer be valid once
            // the variable is changed.
            before = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        // The optional tells a variable that was unset from one that was empty, so each comes back
        // as it was.
        if (before) {
            setenv(name, before->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    const char* name;
    std::optional<std::string> before;
};

TEST(RendererChoiceTest, TheWishOnTheCommandLineWinsOverTheDisplayButNotOverSdlRenderDriver) {
    DisplayFacts virtualServer = DesktopWithCard();
    virtualServer.serverOffersDri = false;
    const DisplayFacts card = DesktopWithCard();
    // Copied after DRI was switched off, so without the named renderer these facts would give
    // software.
    DisplayFacts named = virtualServer;
    named.rendererNamed = true;
    const struct {
        const char* name;
        // A reference to one of the locals above, which live as long as the table.
        const DisplayFacts& facts;
        RendererWish wish;
        RendererPath expected;
    } cases[] = {
        {"accelerated on a virtual X server", virtualServer, RendererWish::ACCELERATED,
         RendererPath::ACCELERATED},
        {"software on a desktop with a card", card, RendererWish::SOFTWARE, RendererPath::SOFTWARE},
        {"auto on a virtual X server", virtualServer, RendererWish::AUTO, RendererPath::SOFTWARE},
        {"software with SDL_RENDER_DRIVER set", named, RendererWish::SOFTWARE, RendererPath::AS_NAMED},
        {"accelerated with SDL_RENDER_DRIVER set", named, RendererWish::ACCELERATED, RendererPath::AS_NAMED},
    };
    for (const auto& c : cases) {
        // The row with AUTO gives what the display facts alone would give; the other wishes
        // override them, until a renderer is named.
        EXPECT_EQ(ChooseRenderer(c.facts, c.wish).path, c.expected) << c.name;
    }
}

TEST(RendererChoiceTest, ProbeReadsTheUsersAsks) {
    // "0", "false" and an empty value don't force software GL, and an empty driver name counts as
    // no name, so being set is not enough.
    const struct {
        const char* softwareGl;
        const char* renderDriver;
        bool forced;
        bool named;
    } cases[] = {
        {nullptr, nullptr, false, false}, {"1", nullptr, true, false},      {"true", nullptr, true, false},
        {"0", nullptr, false, false},     {"false", nullptr, false, false}, {"", nullptr, false, false},
        {nullptr, "opengl", false, true}, {nullptr, "", false, false},
    };
    for (const auto& c : cases) {
        // Both variables are set or removed in every row, so values from the user's own shell
        // can't change the result.
        ScopedVariable gl("LIBGL_ALWAYS_SOFTWARE", c.softwareGl);
        ScopedVariable driver("SDL_RENDER_DRIVER", c.renderDriver);
        const DisplayFacts facts = ProbeDisplay(nullptr);
        const std::string label = std::string("LIBGL_ALWAYS_SOFTWARE=") +
                                  (c.softwareGl ? c.softwareGl : "(unset)") +
                                  " SDL_RENDER_DRIVER=" + (c.renderDriver ? c.renderDriver : "(unset)");
        // Only the two facts that come from the variables are compared; the others depend on the
        // machine running the test.
        EXPECT_EQ(facts.softwareGlForced, c.forced) << label;
        EXPECT_EQ(facts.rendererNamed, c.named) << label;
    }
}

} // namespace
} // namespace km
