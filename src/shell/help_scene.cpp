/*
 * Builds the help screen from tables of text keys and sprite names, then switches the built pages
 * on and off. ShellScreenFlags::showPage decides what is built: a number found in the tutorial
 * table gives that page alone, and another value gives the whole list. Awake creates the widgets,
 * Start hides the browsing controls or shows the first page, and closing clears the flag and picks
 * the next state. Awake and Start each read the flag, so it has to stay the same between them.
 * While browsing, the children of listView must match Pages() one to one and in the same order.
 */
#include "shell/help_scene.h"

#include "board/board_art.h"
#include "board/game_constants.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/render/sprite_atlas.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "shell/shell_scenes.h"
#include "shell/shell_ui.h"
#include "shell/tq_localization_manager.h"
#include "shell/view_director.h"

#include <algorithm>
#include <utility>

namespace km {

namespace {

// Tops are measured downwards from the parent's top edge, and the picture, title and body tops
// count from the page, not the screen. The parts leave little room: pictures end at 36 + 104 = 140
// and the title starts at 180, the body ends at 256 + 480 = 736 in a page 760 high, and the page
// ends at 170 + 760 = 930, above the buttons at 960.
constexpr float kHeadingTop = 60.0f;
constexpr Vector2 kHeadingSize{640.0f, 80.0f};
constexpr float kPageTop = 170.0f;
constexpr Vector2 kPageSize{640.0f, 760.0f};
constexpr float kPictureTop = 36.0f;
constexpr float kPictureSize = 104.0f;
constexpr float kPictureGap = 12.0f;
constexpr float kPageTitleTop = 180.0f;
constexpr Vector2 kPageTitleSize{580.0f, 60.0f};
constexpr float kPageBodyTop = 256.0f;
constexpr Vector2 kPageBodySize{580.0f, 480.0f};
constexpr float kBodyFont = 32.0f;
constexpr float kNavTop = 960.0f;
constexpr Vector2 kNavButton{250.0f, 90.0f};
constexpr float kBackBottom = 110.0f;

std::string Kind(TILE_TYPE type) {
    return BoardArt::KindSprite(static_cast<int>(type));
}

std::string Gem(int colour) {
    return BoardArt::NormalTileSprite(colour);
}

// With the pivot in the middle, position names the object's centre. Callers that think in tops add
// half the height: a navigation button at kNavTop is placed at 960 + 45 = 1005.
void PlaceCentred(GameObject* object, Vector2 anchor, Vector2 position, Vector2 size) {
    RectTransform* rt = RectTransform::Of(object);
    rt->Place(anchor, position, size);
    rt->pivot = {0.5f, 0.5f};
}

// The page's tiles in one centred row.
void Pictures(GameObject* page, const std::vector<std::string>& sprites) {
    GameObject* row = GameObject::Create("Pictures", page);
    const float count = static_cast<float>(sprites.size());
    // One gap fewer than there are pictures: five take 5 * 104 + 4 * 12 = 568, which still fits
    // the 640 wide page, while six would need 684. The sum expects at least one sprite.
    const float width = count * kPictureSize + (count - 1.0f) * kPictureGap;
    RectTransform::Of(row)->Place({0.5f, 0.0f}, {0.0f, kPictureTop}, {width, kPictureSize});
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        Image* tile = Image::Create(row, "Picture" + std::to_string(i + 1), Color::kWhite,
                                    SpriteAtlas::Find(sprites[i]));
        tile->preserveAspect = true;
        tile->raycastTarget = false;
        const float x = static_cast<float>(i) * (kPictureSize + kPictureGap);
        RectTransform::Of(tile->gameObject())->Place({0.0f, 0.0f}, {x, 0.0f}, {kPictureSize, kPictureSize});
    }
}

} // namespace

const std::vector<HelpPage>& HelpScene::Pages() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // good. The order here is the browsing order, and the number of entries is the page count that
    // ShowPage uses.
    static const std::vector<HelpPage> pages = {
        {"HPGoalTitle", "HPGoalBody", {BoardArt::kBackTile1, Gem(1), Gem(4), Kind(TILE_TYPE::KEY)}},
        {"HPSwapTitle", "HPSwapBody", {Gem(2), Gem(2), Gem(5), Gem(2)}},
        {"HPBombsTitle",
         "HPBombsBody",
         {Kind(TILE_TYPE::BOMBHORIZONTAL), Kind(TILE_TYPE::BOMBVERTICAL), Kind(TILE_TYPE::BOMBSMALL),
          Kind(TILE_TYPE::BOMBRANDOM), Kind(TILE_TYPE::BOMBCOLOR)}},
        {"HPMixTitle",
         "HPMixBody",
         {Kind(TILE_TYPE::BOMBHORIZONTAL), Kind(TILE_TYPE::BOMBSMALL), Kind(TILE_TYPE::BOMBRANDOM),
          Kind(TILE_TYPE::BOMBCOLOR)}},
        {"HPAddonsTitle",
         "HPAddonsBody",
         {BoardArt::kLock1, BoardArt::kFrozen1, BoardArt::kWeb, BoardArt::BlockSprite(1)}},
        {"HPObstaclesTitle",
         "HPObstaclesBody",
         {Kind(TILE_TYPE::BLOCKMOVABLE), Kind(TILE_TYPE::BLOCKCAKE), Kind(TILE_TYPE::SHIELD),
          Kind(TILE_TYPE::MINE), Kind(TILE_TYPE::TRAFFICLIGHT)}},
        {"HPCreaturesTitle",
         "HPCreaturesBody",
         {Kind(TILE_TYPE::LADYBUG), Kind(TILE_TYPE::ICEBOMB), Kind(TILE_TYPE::COIN)}},
    };
    return pages;
}

namespace {

// Carries its number explicitly because the tutorial numbers have a gap, so a page's place in the
// table does not give its number.
struct NumberedPage {
    int number;
    HelpPage page;
};

const std::vector<NumberedPage>& Tutorials() {
    // Numbers run from 1 to 15 and go on at 21; 16 to 20 have no page. As the table is static,
    // pointers to its pages that TutorialPage hands out stay valid.
    static const std::vector<NumberedPage> pages = {
        {1, {"HPTut1Title", "HPTut1Body", {BoardArt::kBackTile1, Gem(1), Gem(4), Kind(TILE_TYPE::KEY)}}},
        {2, {"HPTut2Title", "HPTut2Body", {Gem(2), Gem(2), Gem(5), Gem(2)}}},
        {3,
         {"HPTut3Title",
          "HPTut3Body",
          {BoardArt::kBackTile2, BoardArt::kBackTile1, BoardArt::kBackTileGolden1}}},
        {4, {"HPTut4Title", "HPTut4Body", {Kind(TILE_TYPE::COIN), Gem(3), Kind(TILE_TYPE::COIN)}}},
        {5, {"HPTut5Title", "HPTut5Body", {Gem(4), Gem(4), Gem(6), Gem(4)}}},
        {6, {"HPTut6Title", "HPTut6Body", {Kind(TILE_TYPE::BOMBHORIZONTAL), Kind(TILE_TYPE::BOMBVERTICAL)}}},
        {7, {"HPTut7Title", "HPTut7Body", {Gem(5), Kind(TILE_TYPE::BOMBSMALL), Gem(5)}}},
        {8, {"HPTut8Title", "HPTut8Body", {Gem(6), Kind(TILE_TYPE::BOMBRANDOM), Gem(6)}}},
        {9, {"HPTut9Title", "HPTut9Body", {Kind(TILE_TYPE::BOMBCOLOR), Gem(1), Gem(1)}}},
        {10, {"HPTut10Title", "HPTut10Body", {Kind(TILE_TYPE::BOMBHORIZONTAL), Kind(TILE_TYPE::BOMBSMALL)}}},
        {11,
         {"HPTut11Title",
          "HPTut11Body",
          {Kind(TILE_TYPE::BOMBCOLOR), Kind(TILE_TYPE::BOMBVERTICAL), Kind(TILE_TYPE::BOMBCOLOR)}}},
        {12, {"HPTut12Title", "HPTut12Body", {Gem(1), Gem(3), Gem(5), Gem(6)}}},
        {13, {"HPTut13Title", "HPTut13Body", {BoardArt::kLock1, BoardArt::kLock2}}},
        {14, {"HPTut14Title", "HPTut14Body", {BoardArt::kFrozen1, BoardArt::kFrozen2}}},
        {15,
         {"HPTut15Title",
          "HPTut15Body",
          {BoardArt::kWeb, BoardArt::BlockSprite(1), BoardArt::BlockSprite(2)}}},
        {21,
         {"HPTut21Title", "HPTut21Body", {BoardArt::kBackTile1, Kind(TILE_TYPE::KEY), BoardArt::kBackTile1}}},
        {22,
         {"HPTut22Title",
          "HPTut22Body",
          {Kind(TILE_TYPE::KEY), Kind(TILE_TYPE::BOMBSMALL), Kind(TILE_TYPE::BOMBHORIZONTAL)}}},
    };
    return pages;
}

// One page: its picture on top, then its title and its text, fitted to the page.
void BuildPage(GameObject* pages, const std::string& name, const HelpPage& content) {
    Image* page = Image::Create(pages, name, ShellUi::kSurface);
    page->cornerRadius = ShellUi::kCornerRadius;
    // Every page covers the whole of the same area, so with several built, just one may be active
    // at a time; ShowPage sees to that.
    RectTransform::Of(page->gameObject())->Stretch();
    Pictures(page->gameObject(), content.pictures);
    Text* title = ShellUi::Label(page->gameObject(), "PageTitle", content.titleKey, ShellUi::kFontHeading,
                                 ShellUi::kAccent, true);
    RectTransform::Of(title->gameObject())->Place({0.5f, 0.0f}, {0.0f, kPageTitleTop}, kPageTitleSize);
    Text* body = ShellUi::Label(page->gameObject(), "PageBody", content.bodyKey, kBodyFont);
    body->align = TextAlign::LEFT;
    body->verticalAlign = TextVerticalAlign::TOP;
    RectTransform::Of(body->gameObject())->Place({0.5f, 0.0f}, {0.0f, kPageBodyTop}, kPageBodySize);
    // The label takes its text when it starts; fit it to the page then.
    body->text = TQLocalizationManager::Text(content.bodyKey);
    ShellUi::FitText(body, kPageBodySize);
    title->text = TQLocalizationManager::Text(content.titleKey);
    ShellUi::FitText(title, kPageTitleSize);
}

} // namespace

const HelpPage* HelpScene::TutorialPage(int number) {
    // Zero is not in the table, so a cleared showPage ends in nullptr and the help opens for
    // browsing. A number in the gap, such as 17, does the same.
    for (const NumberedPage& page : Tutorials()) {
        if (page.number == number) {
            return &page.page;
        }
    }
    return nullptr;
}

std::vector<int> HelpScene::TutorialPageNumbers() {
    std::vector<int> numbers;
    for (const NumberedPage& page : Tutorials()) {
        numbers.push_back(page.number);
    }
    return numbers;
}

void HelpScene::Awake() {
    // The time scale is shared by all scenes, so a value set before this one was opened could
    // otherwise carry over.
    Time::SetTimeScale(1.0f);
    // Has to come before the pages are built, because Pictures looks its sprites up in the atlas
    // by name.
    BoardArt::EnsureSprites();
    GameObject* root = gameObject();
    Text* heading = ShellUi::Label(root, "Title", "HPTitle", ShellUi::kFontTitle, ShellUi::kAccent, true);
    RectTransform::Of(heading->gameObject())->Place({0.5f, 0.0f}, {0.0f, kHeadingTop}, kHeadingSize);
    ShellUi::FitText(heading, kHeadingSize);

    GameObject* pages = GameObject::Create("listView", root);
    RectTransform::Of(pages)->Place({0.5f, 0.0f}, {0.0f, kPageTop}, kPageSize);
    // Before a room: its tutorial page alone; else every page to browse.
    if (const HelpPage* tutorial = TutorialPage(ShellScreenFlags::showPage)) {
        // The pointer tutorial in this condition hides the member flag of the same name, which is
        // not set until Start.
        BuildPage(pages, "Tutorial" + std::to_string(ShellScreenFlags::showPage), *tutorial);
    } else {
        const auto& all = Pages();
        for (std::size_t i = 0; i < all.size(); ++i) {
            BuildPage(pages, "Page" + std::to_string(i + 1), all[i]);
        }
    }
    // ShowPage finds a page by its child index, so nothing but pages may be put under this object.
    listView = pages;

    Button* previous = ShellUi::MenuButton(root, "btnPrevious", "HPBtnPrevious",
                                           ShellUi::ButtonStyle::SECONDARY, [this] { BtnPreviousClicked(); });
    // The centres lie 125 + 60 = 185 to either side of the middle, so the inner edges of the two
    // buttons are 120 apart. The page number, 110 wide, stands in that gap.
    PlaceCentred(previous->gameObject(), {0.5f, 0.0f},
                 {-(kNavButton.x / 2.0f + 60.0f), kNavTop + kNavButton.y / 2.0f}, kNavButton);
    ShellUi::FitText(previous->label(), kNavButton - Vector2{24.0f, 16.0f});
    Button* next = ShellUi::MenuButton(root, "btnNext", "HPBtnNext", ShellUi::ButtonStyle::PRIMARY,
                                       [this] { BtnNextClicked(); });
    PlaceCentred(next->gameObject(), {0.5f, 0.0f},
                 {kNavButton.x / 2.0f + 60.0f, kNavTop + kNavButton.y / 2.0f}, kNavButton);
    ShellUi::FitText(next->label(), kNavButton - Vector2{24.0f, 16.0f});
    Text* number = ShellUi::PlainLabel(root, "PageNumber", {}, ShellUi::kFontBody, ShellUi::kTextDim);
    PlaceCentred(number->gameObject(), {0.5f, 0.0f}, {0.0f, kNavTop + kNavButton.y / 2.0f}, {110.0f, 60.0f});
    btnPrevious = previous;
    btnNext = next;
    pageNumber = number;

    // Shared by the button and the back key, so both ways out clear the flag and choose the same
    // next state.
    auto close = [this] { BtnCloseClicked(); };
    Button* back =
        ShellUi::MenuButton(root, "BtnClose", "HPBtnClose", ShellUi::ButtonStyle::SECONDARY, close);
    PlaceCentred(back->gameObject(), {0.5f, 1.0f}, {0.0f, -kBackBottom}, ShellUi::kButtonSize);
    root->AddComponent<BackKeyTarget>()->onBack = close;
    // The focus must land on something usable: beside a lone tutorial page Next is hidden by
    // Start, and while browsing Previous is disabled on the first page.
    root->AddComponent<FocusOnStart>()->target = TutorialPage(ShellScreenFlags::showPage) ? back : next;
}

void HelpScene::Start() {
    const int only = ShellScreenFlags::showPage;
    tutorial = TutorialPage(only) != nullptr;
    // The three browsing controls are built in either case and merely hidden here, so their
    // references are set for tutorial pages too.
    btnPrevious->gameObject()->SetActive(!tutorial);
    btnNext->gameObject()->SetActive(!tutorial);
    pageNumber->gameObject()->SetActive(!tutorial);
    if (tutorial) {
        // Tutorial 21 gives 20 here, which is no index into Pages(). ShowPage returns early for
        // tutorials, so the value is never used as one.
        current = only - 1;
        return;
    }
    // Until this call all the built pages are active on top of each other.
    ShowPage(0);
}

// Out of range indexes are clamped, so the Previous and Next handlers can pass current - 1 or
// current + 1 unchecked: Next on the last of seven pages asks for 7 and stays at 6. Does nothing
// for a tutorial page, whose container has a single child.
void HelpScene::ShowPage(int index) {
    if (tutorial) {
        return;
    }
    const int count = static_cast<int>(Pages().size());
    current = std::clamp(index, 0, count - 1);
    Transform* pages = listView->transform();
    for (int i = 0; i < count; ++i) {
        pages->GetChild(static_cast<std::size_t>(i))->gameObject()->SetActive(i == current);
    }
    pageNumber->text = std::to_string(current + 1) + " / " + std::to_string(count);
    // At either end the button that leads nowhere is disabled but stays visible, so the row keeps
    // its look.
    btnPrevious->interactable = current > 0;
    btnNext->interactable = current < count - 1;
}

// Reads the flag and clears it in one step. If it stayed set, the next opening from the menu would
// show the tutorial page again and its Close would lead into a room.
void HelpScene::BtnCloseClicked() {
    // A page shown before a room leads on into it.
    const bool beforeRoom = std::exchange(ShellScreenFlags::showPage, 0) != 0;
    ViewDirector::Instance()->ChangeState(beforeRoom ? ViewDirector::fsmGameScene
                                                     : ViewDirector::fsmMainMenu);
}

void HelpScene::Register() {
    SceneManager::RegisterScene(ViewDirector::kHelpScene, [](Scene&) {
        // The backdrop is added before the component, so that the widgets Awake creates come after
        // it among the canvas's children.
        Canvas* canvas = ShellUi::CreateCanvas("HelpSceneUI");
        ShellUi::Backdrop(canvas->gameObject());
        canvas->gameObject()->AddComponent<HelpScene>();
    });
}

} // namespace km
