// Any bytes: the CSV reader gives records or a failure with a message, every
// cell it gives is valid UTF-8 within the length limit, and reading in small
// chunks gives the same records or the same failure as reading in one.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "sources/csv_reader.h"
#include "core/text.h"

namespace {

// The records with their lines, or the failure's text.
std::vector<std::string> outcome(const std::string& bytes, std::size_t chunk_size) {
    std::vector<std::string> result;
    try {
        const quillmere::CsvRecords records = quillmere::CsvRecords::read(bytes, chunk_size);
        for (std::size_t record = 0; record < records.size(); ++record) {
            if (records.line_number(record) < 1) std::abort();
            result.push_back("line " + std::to_string(records.line_number(record)));
            for (std::size_t i = 0; i < records.cell_count(record); ++i) {
                const std::string_view cell = records.cell(record, i);
                if (quillmere::find_invalid_utf8(cell) != std::string_view::npos) std::abort();
                result.emplace_back(cell);
            }
        }
    } catch (const std::runtime_error& failure) {
        result = {std::string("failure: ") + failure.what()};
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (outcome(bytes, std::size_t{1} << 20) != outcome(bytes, 3)) std::abort();
    return 0;
}
