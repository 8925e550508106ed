// The stack of modal dialogs. Each dialog is a scene of its own, added on top of the loaded
// scenes and opened by its scene name; only the top one is shown and takes input, and one dim
// background scene lies under them while the stack is not empty. Closings are announced on
// TQEventManager: "eventPopOneDialog" after a pop, "eventPopAllDialogs" when the background
// goes (the last pop, or PopAllDialogs).
// Safe against the usual slips: a second push while the first one's background is still
// loading stacks normally; a push of the dialog already on top that has not opened yet (a
// double tap) is ignored; PopAllDialogs also drops dialogs whose scenes are still loading.
// Main thread only; the resolution step runs once per frame after the other updates.
#pragma once

#include "engine/core/object_ref.h"
#include "engine/core/singleton_component.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace km {

class AsyncOperation;
class Scene;
class TQDialog;
class TQDialogBackground;

class TQDialogManager : public SingletonComponent<TQDialogManager> {
public:
    static constexpr float fadeEffectDuration = 0.25f;
    static constexpr const char* strDialogBgName = "TQDialogBackground";
    // Failed look-ups of a dialog component after which each further one is reported.
    static constexpr int kDirtyReportAfter = 10;

    // One dialog scene on the stack: its name, and its handle once it has loaded (0 before).
    struct DialogScene {
        std::string name;
        int handle = 0;
        std::shared_ptr<AsyncOperation> load;
    };

    std::vector<DialogScene> dialogScenes;
    std::vector<ObjectRef<TQDialog>> dialogObjects;
    ObjectRef<TQDialogBackground> dialogBackgroundObject;
    bool isDialogObjectsDirty = false;
    int dirtyCount = 0;

    void PushDialog(const std::string& dialogName);
    void PopDialog();
    void PopAllDialogs();
    void UnloadBackgroundScene();
    void ShowTopDialogOnly();
    TQDialog* GetTQDialogFromScene(const Scene& scene);
    void SetClickBackgroundCloseFlag();
    void FindTQDialogBackgroundObject();

    // Called by a background when it starts; a background that arrives for an emptied stack is
    // sent away at once.
    void RegisterBackground(TQDialogBackground* background);
    static void RemoveDialogEntryByObjectRef(TQDialog* dialog);
    static void RemoveDialogBackground(TQDialogBackground* background);

    bool IsEmpty() const { return dialogScenes.empty(); }
    std::size_t Count() const { return dialogScenes.size(); }
    // The top dialog once resolved, else nullptr.
    TQDialog* TopDialog() const;
    // The scene name of the top entry (resolved or not); empty when the stack is empty.
    std::string TopName() const;

protected:
    void LateUpdate() override;

private:
    void LoadBackgroundScene();
    void ResolveDialogs();
    void DropPendingEntry(const DialogScene& entry);

    bool backgroundLoading = false;
};

} // namespace km
