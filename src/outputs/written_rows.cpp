#include "outputs/written_rows.h"

#include <algorithm>
#include <cctype>

#include "core/number_text.h"
#include "sources/csv_reader.h"

namespace quillmere {

WrittenRows::WrittenRows(std::string_view bytes) : bytes_(bytes), header_end_(bytes.size()) {
    // Records end at a line break outside quotes; quoted cells may hold them.
    // The first row starts where the header ends, and each row ends where
    // the next starts.
    bool quoted = false;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\n' && !quoted) {
            if (starts_.empty()) header_end_ = at + 1;
            starts_.push_back(at + 1);
        }
    }
    if (!starts_.empty() && starts_.back() != bytes.size()) starts_.push_back(bytes.size());
}

std::string_view WrittenRows::record(std::size_t first_byte, std::size_t end) const {
    return bytes_.substr(first_byte, end - first_byte);
}

std::vector<std::string> WrittenRows::cells_of(std::string_view record) {
    const CsvRecords records = CsvRecords::read(record, record.size() + 1);
    return records.size() == 0 ? std::vector<std::string>() : records.cells(0);
}

std::vector<std::string> WrittenRows::header() const { return cells_of(record(0, header_end_)); }

std::vector<std::string> WrittenRows::cells(std::size_t row) const {
    return cells_of(record(starts_[row], starts_[row + 1]));
}

bool WrittenRows::contains(std::size_t row, std::string_view needle) const {
    const std::string_view text = record(starts_[row], starts_[row + 1]);
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    return std::search(text.begin(), text.end(), needle.begin(), needle.end(), same) != text.end();
}

std::string amount_for_reading(std::string_view cell, std::string_view group, std::string_view point) {
    if (cell.empty()) return {};
    const std::optional<long long> cents = read_cents(cell);
    if (!cents) return std::string(cell);
    const unsigned long long magnitude =
        *cents < 0 ? 0ULL - static_cast<unsigned long long>(*cents) : static_cast<unsigned long long>(*cents);
    const std::string whole = std::to_string(magnitude / 100);
    std::string text = *cents < 0 ? "-" : "";
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i != 0 && (whole.size() - i) % 3 == 0) text += group;
        text += whole[i];
    }
    const unsigned long long fraction = magnitude % 100;
    text += point;
    text += static_cast<char>('0' + fraction / 10);
    text += static_cast<char>('0' + fraction % 10);
    return text;
}

}  // namespace quillmere
