// Any bytes as an .xlsx: a workbook's sheets or WorkbookUnreadable, never a
// crash or a hang; every sheet's text is UTF-8 that the CSV reader takes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sources/csv_reader.h"
#include "core/text.h"
#include "sources/workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quillmere::WorkbookLimits limits;
    limits.max_unpacked_bytes = std::uint64_t{64} << 20;
    try {
        const auto sheets = quillmere::read_xlsx(std::string_view(reinterpret_cast<const char*>(data), size), limits);
        for (const quillmere::WorkbookSheet& sheet : sheets) {
            if (quillmere::find_invalid_utf8(sheet.csv) != std::string_view::npos) std::abort();
            quillmere::CsvRecords::read(sheet.csv);
        }
    } catch (const quillmere::WorkbookUnreadable&) {
    }
    return 0;
}
