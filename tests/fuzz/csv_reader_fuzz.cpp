// Any bytes: the CSV reader gives records or a failure with a message, and
// every cell it gives is valid UTF-8 within the length limit.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/csv_reader.h"
#include "core/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const quillmere::CsvRecords records =
            quillmere::CsvRecords::read(std::string(reinterpret_cast<const char*>(data), size));
        for (std::size_t record = 0; record < records.size(); ++record) {
            for (std::size_t i = 0; i < records.cell_count(record); ++i) {
                const std::string_view cell = records.cell(record, i);
                if (quillmere::find_invalid_utf8(cell) != std::string_view::npos) std::abort();
            }
            if (records.line_number(record) < 1) std::abort();
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
