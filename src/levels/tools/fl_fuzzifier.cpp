/*
 * Parses the sample table into memberships: each line is a name, a difficulty and then
 * whole-number samples, separated by commas. Lines with the same name feed one membership, and the
 * new memberships are finalized together once the whole text is read.
 */
#include "levels/tools/fl_fuzzifier.h"

#include <charconv>

namespace km {

namespace {

// Drops the '\r' of Windows line ends as well. Quotes are stripped like blanks and have no other
// meaning, so a comma between quotes still splits the field.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '"')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '"')) {
        s.remove_suffix(1);
    }
    return s;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // Gives one field more than there are commas: an empty line yields one empty field, and "a,b,"
    // yields three, the last one empty.
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(Trim(
            line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

} // namespace

void FL_fuzzifier::Process(std::string_view text, std::vector<FL_membership>& memberships,
                           std::vector<std::string>* problems, std::string_view source) {
    // Memberships already in the vector are neither matched nor finalized again; a name found
    // among them gets a new entry of its own.
    const std::size_t firstNew = memberships.size();
    std::size_t lineStart = 0;
    int lineNumber = 0;
    while (lineStart < text.size()) {
        std::size_t end = text.find('\n', lineStart);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(lineStart, end - lineStart);
        lineStart = end + 1;
        // Skipped lines count too, so the number in a problem is the line's place in the text.
        ++lineNumber;
        const std::vector<std::string_view> fields = Fields(line);
        if (fields.size() < 3) {
            continue;
        }
        const std::string name(fields[0]);
        // Looked up again for each line, because emplace_back may move the elements and leave an
        // older pointer dangling.
        FL_membership* current = nullptr;
        for (std::size_t i = firstNew; i < memberships.size(); ++i) {
            if (memberships[i].isMemberName(name)) {
                current = &memberships[i];
                break;
            }
        }
        if (!current) {
            memberships.emplace_back();
            current = &memberships.back();
            current->name(name);
        }
        const FL_DIFFICULTIES diff = FLDifficultyOfName(std::string(fields[1]));
        for (std::size_t f = 2; f < fields.size(); ++f) {
            int value = 0;
            const std::string_view field = fields[f];
            const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
            // from_chars stops at the first character it cannot use, so "12x" and "3.5" would pass
            // as 12 and 3 without the end check. Only the field is dropped; the rest of the line
            // still counts.
            if (field.empty() || ec != std::errc{} || ptr != field.data() + field.size()) {
                if (problems) {
                    problems->push_back(std::string(source) + ":" + std::to_string(lineNumber) + ": field " +
                                        std::to_string(f + 1) + " \"" + std::string(field) +
                                        "\" is not a whole number; skipped");
                }
                continue;
            }
            current->addValue(diff, static_cast<float>(value));
        }
    }
    for (std::size_t i = firstNew; i < memberships.size(); ++i) {
        memberships[i].finalizeDatabase();
    }
}

} // namespace km
