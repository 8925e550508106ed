/*
 * Checks the small text conversions: grouped numbers, splitting, hex colours and CSV tables. They
 * are mostly tables of inputs with the exact expected result, including the empty and malformed
 * ones. Failure is returned, not thrown: colours and file text come back as empty optionals, and
 * the CSV reader also keeps a message that names source and line.
 */
#include "engine/core/color.h"
#include "engine/core/csv_reader.h"
#include "engine/core/number_format.h"
#include "engine/core/resources.h"
#include "engine/core/text_split.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>

namespace km {
namespace {

TEST(NumberFormatTest, ThousandsSeparatorByLanguage) {
    // The no-break space as its two UTF-8 bytes, used as the separator for French and Russian so
    // that a number cannot wrap in the middle.
    const std::string nbsp = "\xC2\xA0";
    struct Case {
        std::int64_t value;
        const char* language;
        std::string expected;
    };
    const Case cases[] = {
        {0, "en", "0"},
        {999, "en", "999"},
        {1000, "en", "1,000"},
        {1234567, "en", "1,234,567"},
        {-1234567, "en", "-1,234,567"},
        {1234567, "de", "1.234.567"},
        {1234567, "pt-BR", "1.234.567"},
        {1234567, "TR", "1.234.567"},
        {1234567, "fr", "1" + nbsp + "234" + nbsp + "567"},
        {100000, "ru", "100" + nbsp + "000"},
        {1234567, "ja", "1,234,567"},
        {1234567, "", "1,234,567"},
        {std::numeric_limits<std::int64_t>::min(), "en", "-9,223,372,036,854,775,808"},
    };
    // The table also fixes that language codes ignore case and region ("TR", "pt-BR"), that an
    // empty code groups with commas, and that the smallest 64-bit value works although its
    // magnitude does not fit the type.
    for (const Case& tc : cases) {
        EXPECT_EQ(FormatNumber(tc.value, tc.language), tc.expected) << tc.value << " " << tc.language;
    }
}

TEST(SplitTextTest, KeepsEveryPartSoStoredFieldsKeepTheirPlaces) {
    struct Case {
        const char* text;
        char separator;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", ',', {""}},
        {"a", ',', {"a"}},
        {"a,b,c", ',', {"a", "b", "c"}},
        {"a,,c", ',', {"a", "", "c"}},
        {",a,", ',', {"", "a", ""}},
        {"1.2;3", ';', {"1.2", "3"}},
        {"x|y", ',', {"x|y"}},
    };
    // The result has one part more than the text has separators: ",a," holds two commas and gives
    // three parts, and the empty text gives one empty part.
    for (const Case& c : cases) {
        EXPECT_EQ(SplitText(c.text, c.separator), c.expected) << '"' << c.text << '"';
    }
}

TEST(ColorTest, HexParsing) {
    EXPECT_EQ(Color::FromHex("#FF0000"), Color::kRed);
    EXPECT_EQ(Color::FromHex("00ff00"), Color::kGreen);
    EXPECT_EQ(Color::FromHex("#fff"), Color::kWhite);
    EXPECT_EQ(Color::FromHex("#00000000"), Color::kClear);
    // Only 3, 6 or 8 hex digits are accepted. "red" has the right length for the short form but
    // fails because "r" is not a hex digit.
    for (const char* bad : {"", "#", "#12345", "#GG0000", "#1234567", "red"}) {
        EXPECT_FALSE(Color::FromHex(bad).has_value()) << bad;
    }
    // Channels are clamped to 0..1 and rounded: 0.5 * 255 = 127.5 becomes 128, which is 80 in hex,
    // 2.0 becomes FF and -1.0 becomes 00.
    EXPECT_EQ(Color(0.5f, 2.0f, -1.0f, 1.0f).ToHex(), "#80FF00FF");
    EXPECT_EQ(Color::FromHex(Color::FromBytes(12, 34, 56, 78).ToHex()), Color::FromBytes(12, 34, 56, 78));
}

TEST(CsvReaderTest, ReadsQuotedFieldsAndLineEnds) {
    const std::string text = "\xEF\xBB\xBF"
                             "name,score,note\r\n"
                             "\"Smith, J\",12.5,\"said \"\"hi\"\"\"\r\n"
                             "\n"
                             "plain,7,\"two\nlines\"\n"
                             "empty,,\n"
                             "last,3,x";
    CsvReader reader;
    auto table = reader.Read(text, "FL_data.csv");
    ASSERT_TRUE(table) << reader.error();
    // The first name matches only if the byte order mark ahead of it was skipped.
    EXPECT_EQ(table->header, (std::vector<std::string>{"name", "score", "note"}));
    ASSERT_EQ(table->rows.size(), 4u);
    EXPECT_EQ(table->rows[0], (std::vector<std::string>{"Smith, J", "12.5", "said \"hi\""}));
    EXPECT_EQ(table->rows[1][2], "two\nlines");
    EXPECT_EQ(table->rows[2], (std::vector<std::string>{"empty", "", ""}));
    EXPECT_EQ(table->rows[3][0], "last");
    EXPECT_EQ(table->rowLines, (std::vector<int>{2, 4, 6, 7}));
    EXPECT_EQ(table->Number(0, "score"), 12.5);
    EXPECT_EQ(table->Number(2, "score"), std::nullopt);
    EXPECT_EQ(table->Number(0, "name"), std::nullopt);
    EXPECT_EQ(table->Number(0, "missing"), std::nullopt);
}

TEST(CsvReaderTest, ErrorsNameTheSourceAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"a,b\n1,2\n3\n", "t.csv:3: expected 2 fields, found 1"},
        {"a,b\n1,2,3\n", "t.csv:2: expected 2 fields, found 3"},
        {"a,b\n\"open,2\n\n", "t.csv:2: unterminated quoted field"},
        {"a,b\n\"x\"y,2\n", "t.csv:2: unexpected text after a closing quote"},
        {"a,b\nx\"y,2\n", "t.csv:2: quote inside an unquoted field"},
        {"", "t.csv:1: no header row"},
        {"\n\n", "t.csv:1: no header row"},
    };
    for (const Case& tc : cases) {
        CsvReader reader;
        EXPECT_FALSE(reader.Read(tc.text, "t.csv")) << tc.text;
        EXPECT_EQ(reader.error(), tc.error) << tc.text;
    }
}

TEST(CsvReaderTest, ReadsFilesAndReportsMissingOnes) {
    const auto file = std::filesystem::temp_directory_path() / "keymaze_csv_test.csv";
    {
        // The inner block closes the stream, so the text is on disk before the reader opens the
        // file.
        std::ofstream out(file, std::ios::binary);
        out << "a;b\n1;2\n";
    }
    CsvReader reader(';');
    auto table = reader.ReadFile(file);
    ASSERT_TRUE(table) << reader.error();
    EXPECT_EQ(table->rows[0], (std::vector<std::string>{"1", "2"}));
    std::filesystem::remove(file);
    EXPECT_FALSE(reader.ReadFile(file));
    EXPECT_NE(reader.error().find("cannot be read"), std::string::npos);
    // A folder is not an empty file.
    EXPECT_FALSE(reader.ReadFile(std::filesystem::temp_directory_path()));
    EXPECT_FALSE(ReadFileText(std::filesystem::temp_directory_path()));
    std::ofstream(file, std::ios::binary).flush();
    // An empty file gives an empty string, whereas the folder above gave no value at all. Callers
    // can tell the two apart.
    EXPECT_EQ(ReadFileText(file), "");
    std::filesystem::remove(file);
}

} // namespace
} // namespace km
