// The save file "qm7save.dat": its ciphertext, and the JSON record inside it with the checks
// that decide whether it may be restored. A record that parses writes back to the same record.
#include "progress/save_file.h"
#include "engine/storage/encrypted_preferences.h"
#include "fuzz/fuzz_target.h"

KEYMAZE_FUZZ_TARGET(save_file) {
    using namespace km;
    static const TextCipher cipher(KeyMaterial{"fuzz password", "fuzz salt"});
    const std::string text(fuzz::Text(data, size));
    // Random bytes never pass the cipher's tag check; what matters is that they are refused safely.
    cipher.Decrypt(text);

    std::string error;
    const auto record = SaveFile::FromJson(text, &error);
    if (!record) {
        fuzz::Check(!error.empty(), "a refused record without a reason");
        return 0;
    }
    SaveFile::Implausible(*record);
    const auto again = SaveFile::FromJson(SaveFile::ToJson(*record), &error);
    fuzz::Check(again.has_value(), "a written record does not parse");
    fuzz::Check(again->PlayerId == record->PlayerId && again->CurrentStage == record->CurrentStage &&
                    again->TotalScore == record->TotalScore && again->TotalStar == record->TotalStar &&
                    again->StageLevelInfo == record->StageLevelInfo &&
                    again->AchievementInfo == record->AchievementInfo &&
                    again->PlayerName == record->PlayerName,
                "a record changed once written");
    return 0;
}
