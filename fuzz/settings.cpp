// A settings or `--config` file over the defaults of content/settings.json: accepted, or refused
// with an error naming the file. Either way every setting still reads. A file that names another
// "preferencesFile" then opens the preferences by that name (a plain name in the data folder, or
// refused), and once more with a damaged file there, which must be set aside without hanging.
#include "engine/core/settings.h"
#include "engine/core/paths.h"
#include "engine/storage/app_preferences.h"
#include "fuzz/fuzz_target.h"

#include <fstream>
#include <stdexcept>

KEYMAZE_FUZZ_TARGET(settings) {
    using namespace km;
    static const std::filesystem::path file = [] {
        Paths::SetContentRoots({std::filesystem::path(KEYMAZE_SOURCE_DIR) / "content"});
        return fuzz::ScratchFolder() / "config.json";
    }();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Settings::Reset();
    try {
        Settings::LoadOverrides(file);
    } catch (const std::runtime_error& e) {
        fuzz::Check(std::string_view(e.what()).starts_with(file.string()),
                    "an error that does not name the file");
    }
    for (const char* key : {"cipherPassword", "cipherSalt", "preferencesFile", "debug"}) {
        Settings::Get(key);
    }
    try {
        KeyMaterialFromSettings();
        if (Settings::GetOr("preferencesFile", "preferences.json") != "preferences.json") {
            const std::filesystem::path folder = fuzz::ScratchFolder() / "data";
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            // Written only once the name is known to be a plain name inside the folder.
            const std::filesystem::path store = AppPreferences::ResetForTests(folder).Store().File();
            fuzz::Check(store.parent_path() == folder, "the preference file is outside the data folder");
            std::ofstream(store, std::ios::binary) << "{damaged";
            AppPreferences::ResetForTests(folder);
        }
    } catch (const std::runtime_error&) {
        // An empty password or salt, or a preference file name that is no plain name, is refused by name.
    }
    Settings::Reset();
    return 0;
}
