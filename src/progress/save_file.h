// The save file "qm7save.dat" in the data folder: the player's essential record (GameData) as
// JSON, encrypted with the preference store's cipher and key material. Written atomically
// (temp file, fsync, rename), so an interrupted write leaves the previous file. A file that
// cannot be read, decrypted, parsed or that holds an implausible record is reported as BAD and
// can be set aside (renamed beside it); nothing here changes the profile.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace km {

class TextCipher;

struct GameData {
    std::string PlayerId;
    int CurrentStage = 1;
    long long TotalScore = 0;
    int TotalStar = 0;
    std::string StageLevelInfo;
    std::string AchievementInfo;
    std::string PlayerName;
};

class SaveFile {
public:
    static constexpr const char* kFileName = "qm7save.dat";

    enum class Status { OK = 0, MISSING = 1, BAD = 2 };
    struct ReadResult {
        Status status = Status::MISSING;
        GameData data;
        std::string error; // BAD: what is wrong, for the log
    };

    static std::filesystem::path Path();

    // JSON with the members in the order of GameData.
    static std::string ToJson(const GameData& data);
    // Nothing (and `error` says why) unless the text is a JSON object with every member of the
    // right type.
    static std::optional<GameData> FromJson(const std::string& text, std::string* error = nullptr);
    // Why a record cannot be restored (empty id, stage outside 1..kMaxPlayableStage, negative totals, a
    // room table without its 200 fields, achievement info that does not parse); nothing if it can.
    static std::optional<std::string> Implausible(const GameData& data);

    static ReadResult Read(const TextCipher& cipher);
    // False (with `error`) when the file could not be replaced; the previous file is kept.
    static bool Write(const GameData& data, const TextCipher& cipher, std::string* error = nullptr);
    // Renames the file to a free "qm7save.dat.bad-<time>" name; the new name, or nothing.
    static std::optional<std::filesystem::path> SetAside();

    // Atomic replacement of any small file: temp beside it, fsync, rename, fsync of the folder.
    static bool WriteFileAtomically(const std::filesystem::path& file, const std::string& text,
                                    std::string* error);
};

} // namespace km
