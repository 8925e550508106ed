/*
 * Turns the room table into one flat bar-separated string and back. Format writes score then stars
 * room by room, and both readers split the text with the same helper and map field i to room i /
 * 2. The strict reader rejects the whole text at the first bad field, while the lenient one
 * repairs each field and carries on.
 */
#include "progress/stage_room_table.h"

#include "foundation/tq_storage.h"

#include <algorithm>
#include <vector>

namespace km {

namespace {

// A closing bar adds no empty field: "0|12|" and "0|12" both give two fields, while "0||5" gives
// three with an empty middle one.
std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const auto bar = text.find('|', start);
        if (bar == std::string::npos) {
            fields.push_back(text.substr(start));
            break;
        }
        fields.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    return fields;
}

} // namespace

std::string StageRoomTable::Format() const {
    std::string text;
    text.reserve(kFields * 3);
    for (int room = 0; room < kRooms; ++room) {
        text += std::to_string(score[room]) + "|" + std::to_string(star[room]) + "|";
    }
    return text;
}

std::string StageRoomTable::Empty() {
    return StageRoomTable().Format();
}

std::optional<StageRoomTable> StageRoomTable::Parse(const std::string& text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<StageRoomTable> {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    // Fields cannot tell a cut-off last field from a complete one, so the closing bar is checked
    // here.
    if (text.empty() || text.back() != '|') {
        return fail("the room table does not end with \"|\"");
    }
    const std::vector<std::string> fields = Fields(text);
    if (static_cast<int>(fields.size()) != kFields) {
        return fail("the room table has " + std::to_string(fields.size()) + " fields, not " +
                    std::to_string(kFields));
    }
    StageRoomTable table;
    for (int i = 0; i < kFields; ++i) {
        const auto value = TQStorage::ParseInt(fields[i]);
        // Odd fields are stars: field 7 is the star count of room 3.
        const bool isStar = i % 2 == 1;
        if (!value || *value < 0 || (isStar && *value > kMaxStars)) {
            return fail("room table field " + std::to_string(i) + " (\"" + fields[i].substr(0, 16) +
                        "\") is not a " + (isStar ? "star count 0..3" : "score of 0 or more"));
        }
        (isStar ? table.star : table.score)[i / 2] = *value;
    }
    return table;
}

StageRoomTable StageRoomTable::ParseLenient(const std::string& text) {
    StageRoomTable table;
    const std::vector<std::string> fields = Fields(text);
    const int count = std::min(static_cast<int>(fields.size()), kFields);
    for (int i = 0; i < count; ++i) {
        // An unreadable or negative field becomes 0 but keeps its place, so later fields still
        // reach their own rooms.
        const int value = std::max(0, TQStorage::ParseInt(fields[i]).value_or(0));
        if (i % 2 == 1) {
            table.star[i / 2] = std::min(value, kMaxStars);
        } else {
            table.score[i / 2] = value;
        }
    }
    return table;
}

} // namespace km
