/*
 * Turns separated text into a table in one forward pass, then answers lookups by column name on
 * the result. An inner loop gathers the fields of a record, and the outer loop skips it as blank,
 * keeps it as the header or stores it as a row. The first error stops the parse, leaves its
 * message in the reader and yields no partial table. Numbers are parsed only when a caller asks,
 * so a non-numeric field is no reading error.
 */
#include "engine/core/csv_reader.h"

#include "engine/core/resources.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace km {

namespace {

// The casts matter because isspace is undefined for negative values, which bytes above 127 become
// where char is signed.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

} // namespace

std::optional<std::size_t> CsvTable::ColumnIndex(std::string_view name) const {
    // The match is exact, including case and blanks; with duplicate column names the first one
    // wins.
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (header[i] == name) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<double> CsvTable::Number(std::size_t row, std::string_view column) const {
    const auto col = ColumnIndex(column);
    // Tested left to right: the row must be known to exist before its width is read.
    if (!col || row >= rows.size() || *col >= rows[row].size()) {
        return std::nullopt;
    }
    const std::string_view text = Trim(rows[row][*col]);
    // from_chars: the decimal point is "." whatever the process locale says.
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed field must be consumed: "12abc" stops at "a" and is refused. "1e999" fails
    // as out of range, and "nan" parses but is turned away by isfinite.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<CsvTable> CsvReader::Read(std::string_view text, std::string_view sourceName) {
    error_.clear();
    // Left in place, the mark would become part of the first header name and ColumnIndex would
    // miss that column.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    auto fail = [&](int line, const std::string& what) {
        error_ = std::string(sourceName) + ":" + std::to_string(line) + ": " + what;
        return std::nullopt;
    };

    CsvTable table;
    bool haveHeader = false;
    int line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        // One record; it may span lines inside quotes.
        const int recordLine = line;
        std::vector<std::string> fields;
        std::string field;
        bool blank = true;
        bool endOfRecord = false;
        while (!endOfRecord) {
            if (i < text.size() && text[i] == '"') {
                blank = false;
                ++i;
                for (;;) {
                    if (i >= text.size()) {
                        return fail(recordLine, "unterminated quoted field");
                    }
                    const char ch = text[i++];
                    if (ch == '"') {
                        // A doubled quote stands for one literal quote. In "a""b" the second and
                        // third quotes give a"b, and the fourth ends the field.
                        if (i < text.size() && text[i] == '"') {
                            field.push_back('"');
                            ++i;
                            continue;
                        }
                        break;
                    }
                    if (ch == '\n') {
                        ++line;
                    }
                    field.push_back(ch);
                }
                // After the closing quote only a separator or the line end may follow.
                while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
                    ++i;
                }
                if (i < text.size() && text[i] != separator_ && text[i] != '\n' && text[i] != '\r') {
                    return fail(line, "unexpected text after a closing quote");
                }
            } else {
                // A quote opens a field only as its very first character, so a blank before it
                // leads here and ends in the error below.
                while (i < text.size() && text[i] != separator_ && text[i] != '\n' && text[i] != '\r') {
                    if (text[i] == '"') {
                        return fail(line, "quote inside an unquoted field");
                    }
                    field.push_back(text[i++]);
                }
                if (!field.empty()) {
                    blank = false;
                }
            }
            fields.push_back(std::move(field));
            field.clear();
            if (i < text.size() && text[i] == separator_) {
                // A separator promises another field, even an empty one: with a comma, "a," at the
                // end of the text goes round once more and yields "a" and "".
                blank = false;
                ++i;
                continue;
            }
            // Line end (CRLF, LF or a lone CR) or the end of the text.
            if (i < text.size() && text[i] == '\r') {
                ++i;
            }
            if (i < text.size() && text[i] == '\n') {
                ++i;
            }
            ++line;
            endOfRecord = true;
        }
        // A line of spaces or an empty pair of quotes isn't blank here; it counts as a record.
        if (blank) {
            continue;
        }
        if (!haveHeader) {
            table.header = std::move(fields);
            haveHeader = true;
            continue;
        }
        if (fields.size() != table.header.size()) {
            return fail(recordLine, "expected " + std::to_string(table.header.size()) + " fields, found " +
                                        std::to_string(fields.size()));
        }
        table.rows.push_back(std::move(fields));
        table.rowLines.push_back(recordLine);
    }
    if (!haveHeader) {
        return fail(1, "no header row");
    }
    return table;
}

std::optional<CsvTable> CsvReader::ReadFile(const std::filesystem::path& file) {
    const auto text = ReadFileText(file);
    if (!text) {
        error_ = file.string() + ": cannot be read";
        return std::nullopt;
    }
    return Read(*text, file.string());
}

} // namespace km
