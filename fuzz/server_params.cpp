// The server parameters ("QM7_GetParams" answer) as the game applies them, kept in the
// preference store and read again at the next launch. Whatever the server sends, the refresh
// intervals stay in their ranges, descriptions are plain text, and a launch reads back exactly
// what was applied.
#include "engine/core/application.h"
#include "engine/core/paths.h"
#include "engine/storage/encrypted_preferences.h"
#include "engine/storage/preference_store.h"
#include "foundation/tq_storage.h"
#include "fuzz/fuzz_target.h"
#include "online/qm7_params.h"

#include <tuple>

KEYMAZE_FUZZ_TARGET(server_params) {
    using namespace km;
    struct Store {
        Store()
            : store(fuzz::ScratchFolder() / "preferences.json"),
              encrypted(store, KeyMaterial{"fuzz password", "fuzz salt"}) {
            Paths::SetDataFolder(fuzz::ScratchFolder());
        }
        PreferenceStore store;
        EncryptedPreferences encrypted;
    };
    static Store store;

    Application::ResetForTests();
    store.store.DeleteAll();
    TQStorage::Use(&store.encrypted);
    QM7_Params* params = QM7_Params::Instance();
    params->UpdateFromServer(std::string(fuzz::Text(data, size)));
    fuzz::Check(params->LB_REFRESH_MIN_ALLTIME >= QM7_Params::kMinRefresh &&
                    params->LB_REFRESH_MIN_ALLTIME <= QM7_Params::kMaxRefreshAllTime &&
                    params->LB_REFRESH_MIN_WEEKLY >= QM7_Params::kMinRefresh &&
                    params->LB_REFRESH_MIN_WEEKLY <= QM7_Params::kMaxRefreshWeekly,
                "a refresh interval out of its range");
    for (const std::string& desc : params->RK_DESC) {
        fuzz::Check(QM7_Params::PlainDescription(desc) == desc, "a description is not plain");
    }
    params->GetRankRewardListDesc();
    params->GetRankRewardListNum();
    auto values = [](const QM7_Params& p) {
        return std::tuple(p.LB_REFRESH_MIN_ALLTIME, p.LB_REFRESH_MIN_WEEKLY, p.RK_DESC, p.RK_RANGE_HIGH,
                          p.RK_RANGE_LOW, p.RK_REWARD);
    };
    const std::string id = params->QM7P_GLOBAL_OBJECT_ID;
    const auto applied = values(*params);

    Application::ResetForTests();
    QM7_Params* next = QM7_Params::Instance();
    // Without an object id the stored values are not read: the defaults apply.
    fuzz::Check(next->QM7P_GLOBAL_OBJECT_ID == id && (id.empty() || values(*next) == applied),
                "the next launch reads other parameters than were applied");
    Application::ResetForTests();
    TQStorage::Use(nullptr);
    return 0;
}
