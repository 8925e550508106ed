/*
 * Builds a small animated scene: a grid of bobbing tiles, particle bursts, and a button and slider
 * that control them. BuildDemo sets up the camera, then the director, then the tiles, and hands
 * each tile to the director, which runs the timers, clicks and swaps from then on. The director's
 * two lists are the shared state: position i in both stands for grid cell i, and the interface
 * reaches them through the director. Registration happens during static initialisation and stores
 * only the builder.
 */
#include "app/demo_scene.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/sprite_tweens.h"
#include "engine/render/text_renderer.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace km {
namespace {

// World layout: the camera shows 9 x 16 units at the design aspect.
constexpr float kOrthographicSize = 8.0f;
// Cells are numbered row by row, index = row * kColumns + column. The six cells match the six
// entries of kTileColours, which the cell index also selects, so a larger grid needs more colours.
constexpr int kColumns = 3;
constexpr int kRows = 2;
constexpr float kCellSpacing = 2.6f;
constexpr float kGridCentreY = 0.7f;
constexpr float kTileSize = 2.0f;
// Smaller than kCellSpacing, which leaves a gap of 0.25 units between neighbouring cells.
constexpr float kCellBackSize = 2.35f;
constexpr float kTitleY = 5.7f;
constexpr float kSubtitleY = 4.55f;

// Motion.
constexpr float kBobHeight = 0.16f;
constexpr float kBobSeconds = 0.9f;
constexpr float kBobStagger = 0.13f;
constexpr float kWobbleDegrees = 7.0f;
constexpr float kWobbleSeconds = 1.7f;
// Well below kSwapInterval, so one swap has normally settled before the next is due.
constexpr float kSwapSeconds = 0.38f;
constexpr float kSwapInterval = 2.2f;
constexpr float kAmbientBurstInterval = 1.4f;

// Bursts.
constexpr int kDefaultBurstParticles = 28;
constexpr int kMinBurstParticles = 6;
constexpr int kMaxBurstParticles = 90;
constexpr float kRingSeconds = 0.45f;

// UI, in reference pixels of the 720 x 1280 design picture, measured up from the bottom edge.
constexpr Vector2 kButtonSize{380.0f, 104.0f};
// Placement is anchored to the bottom edge with y growing downwards, so these heights are negated
// where they are used.
constexpr float kButtonBottom = 330.0f;
constexpr Vector2 kSliderSize{440.0f, 44.0f};
constexpr float kSliderBottom = 170.0f;
constexpr float kSliderLabelGap = 56.0f;
constexpr float kButtonFontSize = 44.0f;
constexpr float kLabelFontSize = 30.0f;
constexpr float kButtonPressSeconds = 0.12f;

// The tile art's own colours, for particles that match their tile.
constexpr std::array<Color, 6> kTileColours{Color::FromBytes(240, 242, 250), Color::FromBytes(238, 70, 72),
                                            Color::FromBytes(255, 208, 60),  Color::FromBytes(70, 135, 245),
                                            Color::FromBytes(80, 205, 100),  Color::FromBytes(172, 92, 230)};

// The dark gradient behind everything and a soft frame around the grid.
class DemoBackdrop : public Renderer {
public:
    // The sky is sized in screen pixels so that it fills any window, while the glow and frame use
    // world units to stay with the grid. Their orders 0 and 1 keep them below the cell backs,
    // which use order 2 on the same layer.
    void Submit(RenderList& list, const Camera& camera) override {
        const DrawOrder screen{CoordinateSpace::SCREEN, SortingLayers::Id(SortingLayers::kBackground), 0, {}};
        const float w = static_cast<float>(camera.screenWidth());
        const float h = static_cast<float>(camera.screenHeight());
        RectDraw sky;
        sky.position = {w / 2.0f, h / 2.0f};
        sky.size = {w, h};
        sky.color = Color::FromBytes(40, 30, 78);
        sky.bottomColor = Color::FromBytes(8, 10, 24);
        list.AddRect(sky, screen);

        const DrawOrder world{CoordinateSpace::WORLD, SortingLayers::Id(SortingLayers::kBackground), 1, {}};
        SpriteDraw glow;
        glow.sprite = SpriteAtlas::Find("glow");
        glow.position = {0.0f, kGridCentreY};
        glow.size = {11.0f, 11.0f};
        glow.color = Color::FromBytes(110, 90, 255, 70);
        glow.blend = BlendMode::ADDITIVE;
        list.AddSprite(glow, world);

        RectDraw frame;
        frame.position = {0.0f, kGridCentreY};
        // With three columns and two rows this gives 8.3 by 5.7 units, a margin of 0.25 around the
        // outer cells.
        frame.size = {kColumns * kCellSpacing + 0.5f, kRows * kCellSpacing + 0.5f};
        frame.cornerRadius = 0.45f;
        frame.color = Color::FromBytes(255, 255, 255, 16);
        list.AddRect(frame, world);
        // The same rectangle is submitted a second time as an outline, so position, size and
        // corner radius match the fill exactly.
        frame.filled = false;
        frame.lineWidth = 0.05f;
        frame.color = Color::FromBytes(255, 255, 255, 48);
        list.AddRect(frame, world);
    }
};

// Runs the show: tile swaps and bursts on timers, bursts where the player clicks.
class DemoDirector : public Component {
public:
    // Kept parallel with colourOfHolder: any change of order must be made in both lists, or bursts
    // take the wrong colour. The timers index it without a check, so it must not be empty once
    // they run.
    std::vector<GameObject*> holders; // one per tile, moved by swaps
    std::vector<int> colourOfHolder;  // tile colour index 0..5
    int burstParticles = kDefaultBurstParticles;

    // Layers three effects at one point: fast sparks that fall and shrink, half as many slow dots
    // that grow, and an expanding ring. The ring is an object of its own because its scale is
    // animated and its lifetime is set by a tween, not by the particles.
    void SpawnBurst(Vector2 at, Color colour, int count) {
        GameObject* burst = GameObject::Create("Burst");
        burst->transform()->SetPosition(Vector3(at));
        auto* sparks = burst->AddComponent<ParticleSystem>();
        sparks->sprite = SpriteAtlas::Find("spark");
        sparks->blend = BlendMode::ADDITIVE;
        sparks->burstCount = count;
        // Twice the slider's maximum, so even a burst of 90 stays well under the cap of 180.
        sparks->maxParticles = kMaxBurstParticles * 2;
        sparks->lifetimeMin = 0.5f;
        sparks->lifetimeMax = 1.1f;
        sparks->speedMin = 2.0f;
        sparks->speedMax = 6.5f;
        sparks->sizeMin = 0.25f;
        sparks->sizeMax = 0.6f;
        sparks->rotationSpeedMin = -360.0f;
        sparks->rotationSpeedMax = 360.0f;
        sparks->gravity = {0.0f, -7.0f};
        sparks->drag = 1.4f;
        sparks->endSizeFactor = 0.3f;
        sparks->startColor = colour;
        sparks->startColorAlt = Color::Lerp(colour, Color::kWhite, 0.6f);
        sparks->sortingLayer = SortingLayers::Id(SortingLayers::kEffects);
        // Only the sparks carry this flag. They live up to 1.1 seconds and the dots at most 0.7,
        // so the sparks normally finish last.
        sparks->destroyWhenDone = true;
        sparks->Play();

        auto* dots = burst->AddComponent<ParticleSystem>();
        dots->burstCount = count / 2;
        dots->lifetimeMin = 0.3f;
        dots->lifetimeMax = 0.7f;
        dots->speedMin = 0.5f;
        dots->speedMax = 2.5f;
        dots->sizeMin = 0.3f;
        dots->sizeMax = 0.9f;
        dots->drag = 2.0f;
        dots->endSizeFactor = 1.8f;
        dots->startColor = colour.WithAlpha(0.8f);
        dots->blend = BlendMode::ADDITIVE;
        dots->sortingLayer = SortingLayers::Id(SortingLayers::kEffects);
        dots->Play();

        GameObject* ring = GameObject::Create("Ring");
        ring->transform()->SetPosition(Vector3(at));
        ring->transform()->SetLocalScale({0.4f, 0.4f, 1.0f});
        auto* ringSprite = ring->AddComponent<SpriteRenderer>("ring");
        ringSprite->color = colour;
        ringSprite->size = {2.0f, 2.0f};
        ringSprite->sortingLayer = SortingLayers::Id(SortingLayers::kEffects);
        // Scaling from 0.4 to 1.6 takes the 2-unit sprite from 0.8 to 3.2 units across. The fade
        // lasts equally long, so the ring is invisible when its completion callback destroys it.
        Tweens::Scale(*ring->transform(), 1.6f, kRingSeconds).SetEase(Ease::OUT_CUBIC);
        SpriteTweens::Fade(*ringSprite, 0.0f, kRingSeconds).SetEase(Ease::IN_QUAD).OnComplete([ring] {
            GameObject::Destroy(ring);
        });
    }

    // A burst on every tile at once.
    void Celebrate() {
        // Positions are read at the time of the call, so a tile in the middle of a swap bursts
        // where it is then. The holder does not bob, so the burst ignores that small offset.
        for (std::size_t i = 0; i < holders.size(); ++i) {
            SpawnBurst(holders[i]->transform()->position().xy(),
                       kTileColours[static_cast<std::size_t>(colourOfHolder[i])], burstParticles);
        }
    }

protected:
    void Start() override {
        // Needs the lists that BuildDemo fills after adding this component; with empty lists the
        // opening burst would do nothing.
        Celebrate();
        InvokeRepeating("AmbientBurst", kAmbientBurstInterval, kAmbientBurstInterval,
                        [this] { AmbientBurst(); });
        InvokeRepeating("SwapTiles", kSwapInterval, kSwapInterval, [this] { SwapTiles(); });
    }

    void Update() override {
        // A press already marked as consumed is skipped, so one press does not serve both the
        // interface and the scene.
        if (Input::GetPointerDown() && !Input::pointerConsumed()) {
            // The pointer is in screen coordinates, while the bursts and tile holders are in world
            // units.
            const Vector2 at = Camera::Main().ScreenToWorldPoint(Input::pointerPosition());
            SpawnBurst(at, kTileColours[static_cast<std::size_t>(NearestColour(at))], burstParticles);
        }
    }

private:
    // Compares squared distances, which order the same way as real ones without a square root. It
    // returns the tile's colour index, not its cell; on a tie the earlier cell wins, and with no
    // tiles the result is 0.
    int NearestColour(Vector2 at) const {
        int best = 0;
        float bestDistance = 1e30f;
        for (std::size_t i = 0; i < holders.size(); ++i) {
            const float d = (holders[i]->transform()->position().xy() - at).SqrMagnitude();
            if (d < bestDistance) {
                bestDistance = d;
                best = colourOfHolder[i];
            }
        }
        return best;
    }

    void AmbientBurst() {
        // The upper bound has to be exclusive here, since the result is used directly as an index.
        const int pick = Random::Range(0, static_cast<int>(holders.size()));
        // Half the chosen size, but never below the minimum: 28 gives 14, while 6 would give 3 and
        // is raised to 6.
        SpawnBurst(holders[static_cast<std::size_t>(pick)]->transform()->position().xy(),
                   kTileColours[static_cast<std::size_t>(colourOfHolder[static_cast<std::size_t>(pick)])],
                   std::max(kMinBurstParticles, burstParticles / 2));
    }

    // Two neighbouring tiles trade places, as a move on the board would.
    void SwapTiles() {
        const int a = Random::Range(0, kColumns * kRows);
        const bool horizontal = Random::Range(0, 2) == 0;
        // A horizontal swap takes the right neighbour, or the left one in the last column: cell 0
        // pairs with 1, cell 2 with 1. A vertical swap adds a row and wraps: 1 pairs with 4, and 4
        // gives 7 % 6 = 1. The wrap yields a true neighbour only because there are two rows; with
        // more, the bottom row would swap with the top.
        int b =
            horizontal ? (a % kColumns == kColumns - 1 ? a - 1 : a + 1) : (a + kColumns) % (kColumns * kRows);
        Transform* first = holders[static_cast<std::size_t>(a)]->transform();
        Transform* second = holders[static_cast<std::size_t>(b)]->transform();
        // A moving holder is between cells, and taking its position as a target would leave a tile
        // off the grid for good. The swap is dropped, and the timer tries again with a new pair.
        if (Tweens::IsTweening(first) || Tweens::IsTweening(second)) {
            return;
        }
        // Both positions are copied before either tween starts, so each target is the other tile's
        // resting place.
        const Vector3 firstAt = first->position();
        const Vector3 secondAt = second->position();
        Tweens::Move(*first, secondAt, kSwapSeconds).SetEase(Ease::OUT_BACK);
        Tweens::Move(*second, firstAt, kSwapSeconds).SetEase(Ease::OUT_BACK);
        // The lists change at once, while the tiles are still travelling, so an index already
        // names the tile that will end up in that cell. After swapping cells 0 and 1, entry 0 is
        // the tile on its way to cell 0.
        std::swap(holders[static_cast<std::size_t>(a)], holders[static_cast<std::size_t>(b)]);
        std::swap(colourOfHolder[static_cast<std::size_t>(a)], colourOfHolder[static_cast<std::size_t>(b)]);
    }
};

std::string SparksLabel(int count) {
    return "Sparks per burst: <b>" + std::to_string(count) + "</b>";
}

// A button that sets off every tile and a slider for the size of the bursts.
void BuildDemoUi(DemoDirector* director) {
    // The listeners below keep plain pointers to the director, the label and the button's
    // transform, so these must live as long as the controls can fire.
    Canvas* canvas = Canvas::Create("DemoUI");
    GameObject* root = canvas->gameObject();

    Button* burst =
        Button::Create(root, "BurstButton", "Burst!", Color::FromBytes(255, 138, 60), kButtonFontSize);
    RectTransform::Of(burst->gameObject())->Place({0.5f, 1.0f}, {0.0f, -kButtonBottom}, kButtonSize);
    if (Image* face = burst->GetComponent<Image>()) {
        face->sprite = SpriteAtlas::Find("button");
    }
    if (Text* label = burst->label()) {
        label->bold = true;
        label->color = Color::FromBytes(70, 30, 10);
    }
    Transform* buttonTransform = burst->transform();
    burst->onClick.AddListener([director, buttonTransform] {
        director->Celebrate();
        // A quick second click can arrive during the 0.24-second press animation. Stopping that
        // and restoring full scale first makes each press start from the same size and keeps two
        // animations from competing.
        Tweens::Kill(buttonTransform);
        buttonTransform->SetLocalScale(Vector3::One());
        Tweens::NewSequence()
            .Append(Tweens::Scale(*buttonTransform, 0.92f, kButtonPressSeconds).SetEase(Ease::OUT_QUAD))
            .Append(Tweens::Scale(*buttonTransform, 1.0f, kButtonPressSeconds).SetEase(Ease::OUT_BACK));
    });

    Slider* slider =
        Slider::Create(root, "SparksSlider", static_cast<float>(kMinBurstParticles),
                       static_cast<float>(kMaxBurstParticles), static_cast<float>(kDefaultBurstParticles));
    // Keeps the value integral, so the cast in the listener below loses nothing.
    slider->wholeNumbers = true;
    RectTransform::Of(slider->gameObject())->Place({0.5f, 1.0f}, {0.0f, -kSliderBottom}, kSliderSize);

    // Starts from the same default as the slider and the director, because the listener updates
    // the text only when the value changes.
    Text* label = Text::Create(root, "SparksLabel", SparksLabel(kDefaultBurstParticles), kLabelFontSize,
                               Color::FromBytes(205, 210, 240));
    RectTransform::Of(label->gameObject())
        ->Place({0.5f, 1.0f}, {0.0f, -(kSliderBottom + kSliderLabelGap)},
                {kSliderSize.x, kLabelFontSize * 1.5f});
    slider->onValueChanged.AddListener([director, label](float value) {
        director->burstParticles = static_cast<int>(value);
        label->text = SparksLabel(director->burstParticles);
    });
}

void BuildDemo(Scene&) {
    Camera& camera = Camera::Main();
    // Clears whatever state the main camera had before this scene applies its own view.
    camera.Reset();
    camera.SetOrthographicSize(kOrthographicSize);
    camera.backgroundColor = Color::FromBytes(8, 10, 24);

    GameObject* root = GameObject::Create("Demo");
    root->AddComponent<DemoBackdrop>();
    // Added before the grid exists, because the loop below fills its lists as it makes each tile.
    auto* director = root->AddComponent<DemoDirector>();

    GameObject* title = GameObject::Create("Title", root);
    title->transform()->SetPosition({0.0f, kTitleY, 0.0f});
    auto* titleText = title->AddComponent<TextRenderer>("keymaze");
    titleText->fontSize = 1.35f;
    titleText->bold = true;
    titleText->shadowColor = Color::FromBytes(0, 0, 0, 150);
    titleText->sortingLayer = SortingLayers::Id(SortingLayers::kDefault);

    GameObject* subtitle = GameObject::Create("Subtitle", root);
    subtitle->transform()->SetPosition({0.0f, kSubtitleY, 0.0f});
    auto* subtitleText = subtitle->AddComponent<TextRenderer>(
        "engine demo: <color=#ffd54a>tap</color> anywhere for <b>sparks</b>");
    subtitleText->fontSize = 0.42f;
    subtitleText->color = Color::FromBytes(200, 205, 235);

    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int index = row * kColumns + column;
            // Centres the grid on x = 0 and y = kGridCentreY, with row 0 at the top. The columns
            // fall at -2.6, 0 and 2.6, and the rows at 2.0 and -0.6, so index 0 is the top left
            // cell.
            const Vector3 at{(static_cast<float>(column) - (kColumns - 1) / 2.0f) * kCellSpacing,
                             kGridCentreY + ((kRows - 1) / 2.0f - static_cast<float>(row)) * kCellSpacing,
                             0.0f};

            GameObject* back = GameObject::Create("CellBack", root);
            back->transform()->SetPosition(at);
            auto* backSprite = back->AddComponent<SpriteRenderer>("cell_back");
            backSprite->size = {kCellBackSize, kCellBackSize};
            backSprite->color = Color::FromBytes(255, 255, 255, 26);
            backSprite->sortingLayer = SortingLayers::Id(SortingLayers::kBackground);
            backSprite->sortingOrder = 2;

            // Each tile is two objects: swaps move the holder, while the endless bob and wobble
            // run on its child. On a single object the two movements would fight, and the check in
            // SwapTiles would find it tweening all the time.
            GameObject* holder = GameObject::Create("Tile" + std::to_string(index + 1), root);
            holder->transform()->SetPosition(at);
            GameObject* tile = GameObject::Create("Shape", holder);
            auto* sprite = tile->AddComponent<SpriteRenderer>();
            // Tile sprites are looked up from 1, while the director's colour indices start at 0.
            sprite->sprite = SpriteAtlas::FindTile(index + 1);
            sprite->size = {kTileSize, kTileSize};
            sprite->sortingLayer = SortingLayers::Id(SortingLayers::kTiles);

            // Delays each tile a little more than the one before, up to 0.65 seconds for index 5,
            // so the grid moves as a wave.
            const float stagger = static_cast<float>(index) * kBobStagger;
            Tweens::MoveLocal(*tile->transform(), {0.0f, kBobHeight, 0.0f}, kBobSeconds)
                .SetEase(Ease::IN_OUT_SINE)
                .SetLoops(-1, LoopType::YOYO)
                .SetDelay(stagger);
            // Starting at -7 degrees makes the back-and-forth tween swing evenly about upright;
            // from 0 the tile would lean to one side only.
            tile->transform()->SetLocalRotationDegrees(-kWobbleDegrees);
            Tweens::RotateLocal(*tile->transform(), kWobbleDegrees, kWobbleSeconds)
                .SetEase(Ease::IN_OUT_SINE)
                .SetLoops(-1, LoopType::YOYO)
                .SetDelay(stagger);

            // Appending in loop order is what makes the list position equal the cell index that
            // SwapTiles calculates with.
            director->holders.push_back(holder);
            director->colourOfHolder.push_back(index);
        }
    }
    BuildDemoUi(director);
}

} // namespace

void DemoScene::Register() {
    SceneManager::RegisterScene(kName, BuildDemo);
}

namespace {

// The scene is there for every command from the start.
const bool kRegistered = (DemoScene::Register(), true);

} // namespace

} // namespace km
