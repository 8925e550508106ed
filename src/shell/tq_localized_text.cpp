#include "shell/tq_localized_text.h"

#include "engine/core/game_object.h"
#include "engine/ui/text.h"
#include "shell/tq_localization_manager.h"

namespace km {

TQLocalizedText* TQLocalizedText::Attach(Text* label, std::string key) {
    auto* localized = label->gameObject()->AddComponent<TQLocalizedText>();
    localized->key = std::move(key);
    // Shown from the first frame on; Start takes it again for a label made before a reload.
    localized->Apply();
    return localized;
}

void TQLocalizedText::Apply() {
    if (Text* label = gameObject()->GetComponentInChildren<Text>(true)) {
        label->text = TQLocalizationManager::Format(key, arguments);
    }
}

void TQLocalizedText::Start() {
    Apply();
}

} // namespace km
