// A language table (content/Localization/<code>.json): a table of texts by key, or refused with
// an error saying what and where.
#include "fuzz/fuzz_target.h"
#include "shell/tq_localization_manager.h"

KEYMAZE_FUZZ_TARGET(language_table) {
    using namespace km;
    std::string error;
    const auto table = TQLocalizationManager::ParseLanguageFile(fuzz::Text(data, size), error);
    if (!table) {
        fuzz::Check(!error.empty(), "a refused table without a reason");
    }
    return 0;
}
