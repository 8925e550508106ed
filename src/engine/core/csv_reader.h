// Reads comma-separated tables (sample tables, authoring exports): a header row, then rows of
// the same width. Fields may be quoted ("a, b", "say ""hi"""), quoted fields may span lines;
// CRLF or LF line ends, a leading UTF-8 byte order mark and blank lines are accepted.
// Errors name the source and the line: "FL_data.csv:12: expected 4 fields, found 3".
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace km {

struct CsvTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    // The source line each row starts on (1-based), for error messages of the caller.
    std::vector<int> rowLines;

    // Index of a header column, or nothing.
    std::optional<std::size_t> ColumnIndex(std::string_view name) const;
    // The field parsed as a number (surrounding blanks allowed), or nothing when the column
    // is unknown or the field is not a whole number text.
    std::optional<double> Number(std::size_t row, std::string_view column) const;
};

class CsvReader {
public:
    explicit CsvReader(char separator = ',') : separator_(separator) {}

    // Nothing on error; error() then says what and where.
    std::optional<CsvTable> Read(std::string_view text, std::string_view sourceName = "csv");
    std::optional<CsvTable> ReadFile(const std::filesystem::path& file);
    const std::string& error() const { return error_; }

private:
    char separator_;
    std::string error_;
};

} // namespace km
