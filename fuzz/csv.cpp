// The CSV reader (sample tables, authoring exports): every row it accepts has the header's width.
#include "engine/core/csv_reader.h"
#include "fuzz/fuzz_target.h"

KEYMAZE_FUZZ_TARGET(csv) {
    using namespace km;
    CsvReader reader;
    const auto table = reader.Read(fuzz::Text(data, size), "fuzz.csv");
    if (!table) {
        fuzz::Check(!reader.error().empty(), "a refused table without a reason");
        return 0;
    }
    fuzz::Check(table->rows.size() == table->rowLines.size(), "rows without their line numbers");
    for (std::size_t row = 0; row < table->rows.size(); ++row) {
        fuzz::Check(table->rows[row].size() == table->header.size(), "a row of another width was accepted");
        if (!table->header.empty()) {
            table->Number(row, table->header.front());
        }
    }
    return 0;
}
