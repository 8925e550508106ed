/*
 * Keeps the stack of dialog scenes and brings each one from a load request to an open dialog.
 * PushDialog starts the loads and adds an entry; the load's completion fills in the scene handle;
 * LateUpdate then looks for the dialog component, and once every entry has one it opens the top
 * and hides the rest. Popping removes the entry first and then closes the dialog. dialogScenes and
 * dialogObjects are parallel: the same index means the same dialog, so they must grow and shrink
 * together.
 */
#include "shell/tq_dialog_manager.h"

#include "engine/core/async_operation.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "foundation/tq_event_manager.h"
#include "shell/tq_dialog.h"
#include "shell/tq_dialog_background.h"

namespace km {

namespace {

Scene* SceneOfHandle(int handle) {
    for (int i = 0; i < SceneManager::sceneCount(); ++i) {
        if (Scene* scene = SceneManager::GetSceneAt(i); scene && scene->handle() == handle) {
            return scene;
        }
    }
    return nullptr;
}

// The newest loaded scene of that name that no entry has claimed yet.
int UnclaimedScene(const std::string& name, const std::vector<TQDialogManager::DialogScene>& entries) {
    for (int i = SceneManager::sceneCount() - 1; i >= 0; --i) {
        Scene* scene = SceneManager::GetSceneAt(i);
        if (!scene || scene->name() != name) {
            continue;
        }
        // Two pushes of one dialog give two scenes of the same name; skipping handles that entries
        // already hold keeps both entries from pointing at one scene.
        bool claimed = false;
        for (const auto& entry : entries) {
            claimed = claimed || entry.handle == scene->handle();
        }
        if (!claimed) {
            return scene->handle();
        }
    }
    // 0 also stands for "not loaded yet" in an entry, so a failed search leaves the entry waiting.
    return 0;
}

// Hides a dialog scene that is no longer wanted and unloads it.
void SendAway(Scene& scene) {
    for (GameObject* root : scene.GetRootGameObjects()) {
        if (auto* dialog = root->GetComponent<TQDialog>()) {
            // Marks the removal as intended, or the dialog's OnDestroy would report it and look
            // for an entry to remove.
            dialog->isDestroyedByManager = true;
        }
        // The unload is asynchronous, so the scene is hidden now and does not show in the
        // meantime.
        root->SetActive(false);
    }
    SceneManager::UnloadSceneAsync(scene);
}

} // namespace

TQDialog* TQDialogManager::TopDialog() const {
    return dialogObjects.empty() ? nullptr : dialogObjects.back().Get();
}

std::string TQDialogManager::TopName() const {
    return dialogScenes.empty() ? std::string() : dialogScenes.back().name;
}

void TQDialogManager::PushDialog(const std::string& dialogName) {
    if (!SceneManager::IsSceneRegistered(dialogName)) {
        TQDebug::LogProblem("TQDialogManager: no dialog scene \"" + dialogName + "\"");
        return;
    }
    // A second tap on the button that opened it, before the dialog is open, opens nothing more.
    if (!dialogScenes.empty() && dialogScenes.back().name == dialogName) {
        // A null top means the entry is still loading or unresolved, which counts as opening. Once
        // the dialog is open, the same name may be stacked a second time.
        TQDialog* top = TopDialog();
        if (top == nullptr || !top->IsOpen()) {
            TQDebug::Log("TQDialogManager: " + dialogName + " is already opening");
            return;
        }
    }
    // backgroundLoading covers the time between the load request and RegisterBackground, so a
    // second push then does not load a second background.
    if (!dialogBackgroundObject && !backgroundLoading) {
        if (!dialogObjects.empty()) {
            // Something unloaded the background behind the manager's back: start clean, then
            // open what was asked for.
            TQDebug::LogProblem("TQDialogManager: dialog stack not cleared previously, somewhere destroyed a "
                                "dialog without using Pop function, please check!!!");
            TQDebug::LogProblem("TQDialogManager: PopAllDialogs");
            // Emptying the stack also lets LoadBackgroundScene go ahead, since it does nothing
            // while entries exist.
            PopAllDialogs();
        }
        LoadBackgroundScene();
    }
    DialogScene entry{dialogName, 0, SceneManager::LoadSceneAsync(dialogName, LoadSceneMode::ADDITIVE)};
    // Without a load there is no entry. A background requested just before finds the stack empty
    // when it registers and is sent away.
    if (!entry.load) {
        return;
    }
    // The callback captures nothing and looks the manager up when it runs, because the manager may
    // be gone by then.
    entry.load->OnCompleted([](AsyncOperation& op) {
        TQDialogManager* manager = ExistingInstance();
        if (!manager) {
            return;
        }
        for (auto& e : manager->dialogScenes) {
            // The entry is found by its operation, as names can repeat and positions can shift
            // while the scene loads.
            if (e.load.get() == &op) {
                e.handle = UnclaimedScene(op.sceneName(), manager->dialogScenes);
                return;
            }
        }
        // Dropped while it loaded (PopAllDialogs): away with it.
        if (const int handle = UnclaimedScene(op.sceneName(), manager->dialogScenes); handle != 0) {
            if (Scene* scene = SceneOfHandle(handle)) {
                SendAway(*scene);
            }
        }
    });
    dialogScenes.push_back(std::move(entry));
    dialogObjects.emplace_back();
    // Starts the search in LateUpdate and blocks PopDialog until every entry has its dialog.
    isDialogObjectsDirty = true;
    dirtyCount = 0;
}

void TQDialogManager::LoadBackgroundScene() {
    if (!dialogScenes.empty()) {
        return;
    }
    if (SceneManager::LoadSceneAsync(strDialogBgName, LoadSceneMode::ADDITIVE)) {
        backgroundLoading = true;
    }
}

void TQDialogManager::RegisterBackground(TQDialogBackground* background) {
    // The load is over whichever way this call goes, so the flag is cleared before the early
    // return.
    backgroundLoading = false;
    if (dialogBackgroundObject && dialogBackgroundObject.Get() != background) {
        TQDebug::LogProblem(
            "TQDialogBackground re-assign, previous background not destroyed properly, please fix!");
    }
    if (dialogScenes.empty()) {
        // Every dialog was closed while the background loaded.
        background->isDestroyedByManager = true;
        background->StartFadeOut();
        return;
    }
    dialogBackgroundObject = background;
    // The dialog may have been resolved before its background arrived, so the close flag is copied
    // from this side as well as from ShowTopDialogOnly.
    SetClickBackgroundCloseFlag();
}

void TQDialogManager::LateUpdate() {
    if (isDialogObjectsDirty) {
        ResolveDialogs();
    }
}

void TQDialogManager::ResolveDialogs() {
    // Counts down from the full size for each entry without a dialog: with three entries and one
    // still loading, found ends at 2, the stack stays dirty and the search repeats next frame.
    std::size_t found = dialogObjects.size();
    for (std::size_t i = 0; i < dialogObjects.size(); ++i) {
        if (dialogObjects[i]) {
            continue;
        }
        Scene* scene = dialogScenes[i].handle != 0 ? SceneOfHandle(dialogScenes[i].handle) : nullptr;
        TQDialog* dialog = scene ? GetTQDialogFromScene(*scene) : nullptr;
        if (dialog) {
            dialog->sceneHandle = dialogScenes[i].handle;
            dialogObjects[i] = dialog;
        } else {
            --found;
        }
    }
    if (found == dialogObjects.size()) {
        // Cleared before ShowTopDialogOnly, because SetClickBackgroundCloseFlag returns early
        // while the stack is dirty.
        isDialogObjectsDirty = false;
        dirtyCount = 0;
        ShowTopDialogOnly();
    }
}

TQDialog* TQDialogManager::GetTQDialogFromScene(const Scene& scene) {
    for (GameObject* root : scene.GetRootGameObjects()) {
        if (auto* dialog = root->GetComponent<TQDialog>()) {
            return dialog;
        }
    }
    // Runs for loaded scenes without a dialog on a root object, so waiting for a load does not
    // count. With a limit of 10 the eleventh failure is the first one reported; a push or a
    // completed resolution starts the count again.
    if (++dirtyCount > kDirtyReportAfter) {
        TQDebug::LogProblem("No TQDialog implementation found for scene " + scene.name());
    }
    return nullptr;
}

void TQDialogManager::ShowTopDialogOnly() {
    for (std::size_t i = 0; i < dialogObjects.size(); ++i) {
        TQDialog* dialog = dialogObjects[i].Get();
        if (!dialog) {
            continue;
        }
        if (i + 1 == dialogObjects.size()) {
            // Activated first, because OpenDialogEffect starts a coroutine on this object.
            dialog->gameObject()->SetActive(true);
            dialog->OpenDialogEffect();
            SetClickBackgroundCloseFlag();
        } else {
            dialog->gameObject()->SetActive(false);
        }
    }
}

void TQDialogManager::SetClickBackgroundCloseFlag() {
    if (dialogObjects.empty() || isDialogObjectsDirty || !dialogBackgroundObject || !TopDialog()) {
        return;
    }
    dialogBackgroundObject->ClickBackgroundClose = TopDialog()->ClickBackgroundClose;
}

void TQDialogManager::FindTQDialogBackgroundObject() {
    dialogBackgroundObject = nullptr;
    if (Scene* scene = SceneManager::GetSceneByName(strDialogBgName)) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            if (auto* background = root->GetComponent<TQDialogBackground>()) {
                dialogBackgroundObject = background;
                break;
            }
        }
    }
    SetClickBackgroundCloseFlag();
}

void TQDialogManager::PopDialog() {
    // A dialog still loading cannot be popped, nor anything below it.
    if (dialogScenes.empty() || isDialogObjectsDirty) {
        return;
    }
    TQDialog* top = TopDialog();
    // The entry goes before the dialog is told to close, so ClosingDialog already sees the stack
    // without it.
    dialogScenes.pop_back();
    dialogObjects.pop_back();
    if (top) {
        top->UnloadDialogWithAnimation();
    }
    if (!dialogScenes.empty()) {
        // The dialog below opens while the popped one is still fading out.
        ShowTopDialogOnly();
    } else {
        UnloadBackgroundScene();
    }
    // After the last pop this follows eventPopAllDialogs, which UnloadBackgroundScene has already
    // triggered.
    TQEventManager::TriggerEvent(TQEventManager::eventPopOneDialog);
}

void TQDialogManager::DropPendingEntry(const DialogScene& entry) {
    if (entry.handle != 0) {
        if (Scene* scene = SceneOfHandle(entry.handle)) {
            SendAway(*scene);
        }
    }
    // Still loading: its completion finds no entry and sends the scene away.
}

void TQDialogManager::PopAllDialogs() {
    // Triggers eventPopAllDialogs while the entries are still on the stack; no eventPopOneDialog
    // follows for the dialogs removed below.
    UnloadBackgroundScene();
    // From the top down; entries still loading go too, so nothing turns up later.
    while (!dialogScenes.empty()) {
        // A copy, because pop_back destroys the original and DropPendingEntry still needs the
        // handle.
        const DialogScene entry = dialogScenes.back();
        TQDialog* dialog = dialogObjects.back().Get();
        dialogScenes.pop_back();
        dialogObjects.pop_back();
        if (dialog) {
            dialog->UnloadDialog();
        } else {
            DropPendingEntry(entry);
        }
    }
    // With nothing left to resolve, a flag left set would keep the search running.
    isDialogObjectsDirty = false;
    dirtyCount = 0;
}

void TQDialogManager::UnloadBackgroundScene() {
    if (TQDialogBackground* background = dialogBackgroundObject.Get()) {
        background->isDestroyedByManager = true;
        background->StartFadeOut();
        // Let go at once, so a push during the fade-out loads a new background. One that is still
        // loading is not touched here: it serves a newer stack if there is one, or is sent away
        // when it registers.
        dialogBackgroundObject = nullptr;
    }
    TQEventManager::TriggerEvent(TQEventManager::eventPopAllDialogs);
}

void TQDialogManager::RemoveDialogEntryByObjectRef(TQDialog* dialog) {
    TQDialogManager* manager = ExistingInstance();
    if (!manager) {
        return;
    }
    // Goes from the end so that erasing does not shift entries still to be checked; for three
    // entries i is 2, 1, 0.
    for (std::size_t i = manager->dialogObjects.size(); i-- > 0;) {
        if (manager->dialogObjects[i].Get() == dialog ||
            (dialog && manager->dialogScenes[i].handle != 0 &&
             manager->dialogScenes[i].handle == dialog->sceneHandle)) {
            manager->dialogObjects.erase(manager->dialogObjects.begin() + static_cast<std::ptrdiff_t>(i));
            manager->dialogScenes.erase(manager->dialogScenes.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void TQDialogManager::RemoveDialogBackground(TQDialogBackground* background) {
    TQDialogManager* manager = ExistingInstance();
    if (!manager) {
        return;
    }
    // An old background may be destroyed after a new one has registered; the new reference must
    // stay.
    if (manager->dialogBackgroundObject.Get() == background) {
        manager->dialogBackgroundObject = nullptr;
    }
    // A background unloaded before it could register (a scene change) is not coming any more.
    manager->backgroundLoading = false;
}

} // namespace km
