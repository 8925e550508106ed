// The help screen: the rules as illustrated pages (the goal, swapping, bombs, mixing bombs,
// the obstacles), each with the tiles it names drawn with the board's own art, browsed with
// Previous and Next. Before a room of the first stage its tutorial page (by number, as the
// maze's table names it: ShellScreenFlags::showPage) is shown alone, and Close leads on into
// the room.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object_ref.h"

#include <string>
#include <vector>

namespace km {

class Button;
class GameObject;
class Text;

// One page: its keys and the sprites of its picture, left to right.
struct HelpPage {
    const char* titleKey;
    const char* bodyKey;
    std::vector<std::string> pictures;
};

class HelpScene : public Component {
public:
    ObjectRef<Button> btnPrevious;
    ObjectRef<Button> btnNext;
    ObjectRef<Text> pageNumber;
    // One child per page.
    ObjectRef<GameObject> listView;

    static const std::vector<HelpPage>& Pages();
    // The tutorial pages by their numbers; nullptr for a number without one.
    static const HelpPage* TutorialPage(int number);
    // Every tutorial page's number, in order.
    static std::vector<int> TutorialPageNumbers();
    // 0-based index of the page on screen (a tutorial page: its number - 1).
    int currentPage() const { return current; }
    void ShowPage(int index);
    void BtnPreviousClicked() { ShowPage(current - 1); }
    void BtnNextClicked() { ShowPage(current + 1); }
    void BtnCloseClicked();
    static void Register();

protected:
    void Awake() override;
    void Start() override;

private:
    int current = 0;
    bool tutorial = false;
};

} // namespace km
