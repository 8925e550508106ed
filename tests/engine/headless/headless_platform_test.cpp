/*
 * Runs the engine without a window and checks the pictures and the timing it produces. A platform
 * is built from its options, frames are run on it directly or through Application::Run, and the
 * result is read from its surface or from a saved PNG. Application, camera and scene state is
 * global, so the fixture resets the application before and after each test.
 */
#include "engine/headless/headless_platform.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>

namespace km {
namespace {

class HeadlessPlatformTest : public ::testing::Test {
protected:
    void SetUp() override { Application::ResetForTests(); }
    void TearDown() override { Application::ResetForTests(); }
};

// Expects 32-bit pixels and coordinates inside the surface. Rows are stepped by the pitch in
// bytes, since a row may be padded beyond its width, and the mask drops the top byte so that only
// red, green and blue are compared.
std::uint32_t PixelAt(SDL_Surface* surface, int x, int y) {
    const auto* row =
        static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
}

// A scene with a bit of everything the renderer draws.
void BuildSample(Scene&) {
    Camera::Main().Reset();
    Camera::Main().backgroundColor = Color::FromBytes(10, 10, 30);
    for (int colour = 1; colour <= 6; ++colour) {
        GameObject* tile = GameObject::Create("Tile");
        // Puts the centres 1.5 units apart from -3.75 to 3.75, symmetric about the middle. At 1.4
        // units wide, the tiles leave gaps of 0.1 where the background shows.
        tile->transform()->SetPosition({-3.75f + 1.5f * static_cast<float>(colour - 1), 0.0f, 0.0f});
        auto* sprite = tile->AddComponent<SpriteRenderer>();
        sprite->sprite = SpriteAtlas::FindTile(colour);
        sprite->size = {1.4f, 1.4f};
    }
    GameObject* title = GameObject::Create("Title");
    title->transform()->SetPosition({0.0f, 4.0f, 0.0f});
    title->AddComponent<TextRenderer>("<color=#ffcc00>keymaze</color> \xE4\xBD\xA0\xE5\xA5\xBD")->fontSize =
        1.0f;
    GameObject* sparks = GameObject::Create("Sparks");
    sparks->transform()->SetPosition({0.0f, -3.0f, 0.0f});
    auto* system = sparks->AddComponent<ParticleSystem>();
    system->burstCount = 40;
    system->playOnAwake = true;
}

TEST_F(HeadlessPlatformTest, DrawsASceneThatIsNotBlankAndWritesItAsPng) {
    SceneManager::RegisterScene("HeadlessSample", BuildSample);
    HeadlessOptions options;
    options.width = 270;
    options.height = 480;
    HeadlessPlatform platform(options);
    SceneManager::LoadScene("HeadlessSample");
    platform.RunFrames(10);
    EXPECT_EQ(platform.framesRun(), 10);

    // The process id keeps test runs at the same time from overwriting each other's picture.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("keymaze_headless_" + std::to_string(::getpid()) + ".png");
    platform.SavePng(file);
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    EXPECT_EQ(loaded->w, 270);
    EXPECT_EQ(loaded->h, 480);
    SDL_FreeSurface(loaded);
    std::filesystem::remove(file);

    SDL_Surface* picture = platform.surface();
    // The background colour set in BuildSample, 10, 10, 30, packed as 0xRRGGBB. Change both
    // together, or every background pixel counts as drawn.
    const std::uint32_t background = 0x0A0A1E;
    std::set<std::uint32_t> colours;
    int drawn = 0;
    for (int y = 0; y < picture->h; ++y) {
        for (int x = 0; x < picture->w; ++x) {
            const std::uint32_t p = PixelAt(picture, x, y);
            colours.insert(p);
            drawn += p != background ? 1 : 0;
        }
    }
    EXPECT_GT(colours.size(), 200u) << "shaded tiles, text and particles give many colours";
    // At least a twentieth of the picture must differ from the background: 270 * 480 / 20 = 6480
    // pixels.
    EXPECT_GT(drawn, picture->w * picture->h / 20);
    // The middle row crosses the six tiles: red, yellow, blue, green and purple all show.
    const int row = picture->h / 2;
    // Sorts a pixel into a rough colour class, and the order of the checks matters. Yellow is
    // tried before red because an orange shade such as 240, 170, 40 passes both tests. A strong
    // red counts as purple once blue exceeds 120. Shades that fit no class, the dark background
    // among them, give '?'.
    auto dominant = [&](int x) {
        const std::uint32_t p = PixelAt(picture, x, row);
        const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff),
                  b = static_cast<int>(p & 0xff);
        if (r > 150 && g > 150 && b > 150) {
            return 'w';
        }
        if (r > 2 * b && g > 2 * b && r > 120) {
            return 'y';
        }
        if (r > g + 60 && r > b) {
            return b > 120 ? 'p' : 'r';
        }
        if (g > r + 40 && g > b) {
            return 'g';
        }
        if (b > r + 40 && b > g) {
            return 'b';
        }
        return '?';
    };
    std::string seen;
    for (int x = 0; x < picture->w; ++x) {
        const char c = dominant(x);
        // Keeps one letter per run of a colour, so a failure message shows the sequence across the
        // row. Unclear pixels are skipped and do not split a run.
        if (c != '?' && (seen.empty() || seen.back() != c)) {
            seen.push_back(c);
        }
    }
    for (char c : std::string("wrybgp")) {
        EXPECT_NE(seen.find(c), std::string::npos) << "colour " << c << " missing in row, saw " << seen;
    }
}

TEST_F(HeadlessPlatformTest, StepsAFixedSixtiethWithAFakeClockAndLetterboxes) {
    HeadlessOptions options;
    options.width = 400;
    options.height = 400;
    options.maxFrames = 3;
    HeadlessPlatform platform(options);
    EXPECT_EQ(platform.pictureRect(), Camera::Letterbox(400, 400));
    // The picture keeps the 9:16 shape inside the square window: 400 * 9 / 16 = 225 wide at full
    // height, with bars of about 87 pixels left and right.
    EXPECT_EQ(platform.ScreenWidth(), 225);
    EXPECT_EQ(platform.ScreenHeight(), 400);

    const double before = Time::realtimeSinceStartup();
    // Returns by itself because maxFrames is 3; the exit code is 0.
    EXPECT_EQ(Application::Run(platform), 0);
    EXPECT_EQ(platform.framesRun(), 3);
    // Three steps must add up to 0.05 s within a nanosecond, which a wall clock could not give.
    // Real time therefore advances with the frames, however long they take to run.
    EXPECT_NEAR(Time::realtimeSinceStartup() - before, 3.0 / 60.0, 1e-9);
    EXPECT_NEAR(Time::time(), 3.0 / 60.0, 1e-6);

    // Bars stay black; the picture gets the camera's background.
    platform.Draw();
    // x = 5 lies in the left bar, while x = 200 further down lies inside the picture.
    EXPECT_EQ(PixelAt(platform.surface(), 5, 200), 0u);
    const Color bg = Camera::Main().backgroundColor;
    // Packs the colour as PixelAt returns it, adding 0.5 so that each channel rounds to the
    // nearest byte.
    const std::uint32_t expected = (static_cast<std::uint32_t>(bg.r * 255 + 0.5f) << 16) |
                                   (static_cast<std::uint32_t>(bg.g * 255 + 0.5f) << 8) |
                                   static_cast<std::uint32_t>(bg.b * 255 + 0.5f);
    EXPECT_EQ(PixelAt(platform.surface(), 200, 200), expected);

    // A width of zero is refused in the constructor.
    EXPECT_THROW(HeadlessPlatform(HeadlessOptions{0, 10}), std::runtime_error);
    EXPECT_THROW(platform.SavePng("/nonexistent-folder/x.png"), std::runtime_error);
}

} // namespace
} // namespace km
