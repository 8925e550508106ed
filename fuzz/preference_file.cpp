// The preference file "preferences.json" as the store opens it: read, or set aside as a bad
// file and started empty, never lost. Its values are the encrypted layer's ciphertexts; each is
// decrypted as the game would, then the store is written and must read back the same.
#include "engine/storage/encrypted_preferences.h"
#include "engine/storage/preference_store.h"
#include "fuzz/fuzz_target.h"

#include <fstream>

KEYMAZE_FUZZ_TARGET(preference_file) {
    using namespace km;
    // One key derivation per process, as the game makes it.
    static const TextCipher cipher(KeyMaterial{"fuzz password", "fuzz salt"});
    fuzz::ClearScratchFolder();
    const std::filesystem::path file = fuzz::ScratchFolder() / "preferences.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    PreferenceStore store(file);
    if (!store.Problem().empty()) {
        fuzz::Check(store.Keys().empty(), "a bad file left values in the store");
        fuzz::Check(store.MovedAside().has_value(), "a bad file was not moved aside");
        fuzz::Check(std::filesystem::file_size(*store.MovedAside()) == size, "a bad file was not kept whole");
    }
    for (const std::string& key : store.Keys()) {
        cipher.Decrypt(*store.Get(key), key);
    }
    store.Set("fuzz", cipher.Encrypt("written"));
    fuzz::Check(store.Save(), "the store could not be written");
    const PreferenceStore again(file);
    fuzz::Check(again.Problem().empty(), "a written store does not read back");
    fuzz::Check(again.Keys() == store.Keys(), "the keys changed once written");
    for (const std::string& key : store.Keys()) {
        fuzz::Check(again.Get(key) == store.Get(key), "a value changed once written");
    }
    return 0;
}
