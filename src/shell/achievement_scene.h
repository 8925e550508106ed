// The achievements screen: every achievement in a scrolling list, each an AchievementAvatar
// with its picture, description and progress, earned ones in colour with a tick. Opening it
// runs the automatic checks and saves; a click on an entry opens its details card.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object_ref.h"
#include "engine/render/sprite_atlas.h"
#include "shell/tq_dialog.h"

#include <string>

namespace km {

class Button;
class Image;
class ScrollList;
class Text;

class AchievementAvatar : public Component {
public:
    static constexpr float kLockedAlpha = 0.28f;
    static constexpr float kHeight = 132.0f;

    // The achievement's id + 1.
    int achievementId = 0;
    ObjectRef<Button> button;
    ObjectRef<Image> icon;
    ObjectRef<Text> title;
    ObjectRef<Text> status;
    ObjectRef<Image> bar;
    ObjectRef<Image> barBack;
    ObjectRef<Text> tick;

    // Builds the entry for id (0-based) under the list's content.
    static AchievementAvatar* Create(GameObject* parent, int id);
    // Shows the manager's state for the entry.
    void Refresh();
    // "37.50%" for a progress of 0.375.
    static std::string ProgressText(float progress);
    // The tile that pictures achievement `id` (0-based).
    static SpriteId Icon(int id);
};

class AchievementScene : public Component {
public:
    ObjectRef<ScrollList> list;
    ObjectRef<Text> summary;

    void BtnBackClicked();
    void AvatarClicked(int achievementId);
    static void Register();

protected:
    void Awake() override;
};

// One achievement in full: its picture, description and progress.
class AchievementDetailsDialog : public TQDialog {
public:
    // The achievement shown (id + 1, as the avatars carry it).
    static inline int achievementId = 1;

protected:
    void Awake() override;
};

} // namespace km
