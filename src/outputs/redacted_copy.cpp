#include "outputs/redacted_copy.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/csv_writer.h"
#include "core/file_bytes.h"
#include "core/file_signature.h"
#include "core/platform.h"
#include "core/text.h"
#include "outputs/redaction.h"
#include "outputs/staged_file.h"
#include "sources/csv_reader.h"
#include "sources/pdf_text.h"

namespace quillmere {
namespace {

bool is_pdf(std::string_view bytes) { return bytes.substr(0, 1024).find("%PDF-") != std::string_view::npos; }

std::string redacted_csv(std::string_view bytes) {
    const bool byte_order_mark = bytes.starts_with("\xEF\xBB\xBF");
    const CsvRecords records = CsvRecords::read(bytes);
    const std::size_t first_line_end = bytes.find('\n');
    const std::string_view line_end =
        first_line_end != std::string_view::npos && first_line_end > 0 && bytes[first_line_end - 1] == '\r' ? "\r\n"
                                                                                                           : "\n";
    // An export that quotes its cells keeps quoting them; readers do not
    // mind either way, but a person comparing the two would.
    const bool quotes_cells = bytes.substr(byte_order_mark ? 3 : 0).starts_with("\"");
    Redactor redactor;
    std::string out = byte_order_mark ? "\xEF\xBB\xBF" : "";
    for (std::size_t record = 0; record < records.size(); ++record) {
        for (std::size_t cell = 0; cell < records.cell_count(record); ++cell) {
            if (cell != 0) out += ',';
            const std::string redacted = redactor.cell(records.cell(record, cell));
            if (quotes_cells && !redacted.empty()) {
                append_quoted_csv_field(out, redacted);
            } else {
                append_csv_field(out, redacted);
            }
        }
        if (record + 1 < records.size() || bytes.ends_with('\n') || bytes.ends_with('\r')) out += line_end;
    }
    return out;
}

std::string redacted_pdf_lines(const std::string& path, std::string bytes,
                               const std::optional<std::string>& password) {
    const PdfTextLines document(path, std::move(bytes), password);
    Redactor redactor;
    std::string out = "# The words of " + repair_utf8(base_name(path)) +
                      " as Quillmere reads them, redacted. \"page N\" starts a page; each word is "
                      "\"<left> <top> <text>\", in points from the page's top left.\n";
    for (int page = 0; page < document.page_count(); ++page) {
        out += "page " + std::to_string(page + 1) + '\n';
        for (const std::vector<PlacedWord>& line : placed_lines(document.placed_words(page))) {
            std::vector<std::string_view> words;
            for (const PlacedWord& word : line) words.push_back(word.text);
            const std::vector<std::string> redacted = redactor.words(words);
            for (std::size_t i = 0; i < line.size(); ++i) {
                char place[64];
                std::snprintf(place, sizeof place, "%.2f %.2f ", line[i].left, line[i].top);
                out += place;
                out += redacted[i];
                out += '\n';
            }
        }
    }
    return out;
}

}  // namespace

std::string redacted_copy_name(const std::string& path) {
    const std::string name(base_name(path));
    const std::size_t point = name.rfind('.');
    const std::string stem = point == std::string::npos || point == 0 ? name : name.substr(0, point);
    std::string first_bytes(1024, '\0');
    try {
        FileByteSource source(path, kMaxCsvFileSize);
        first_bytes.resize(source.read(first_bytes.data(), first_bytes.size()));
    } catch (const std::exception&) {
        first_bytes.clear();  // the copy, when asked for, says why it cannot be made
    }
    return stem + (is_pdf(first_bytes) ? "-redacted-lines.txt" : "-redacted.csv");
}

std::filesystem::path save_redacted_copy(const std::string& path, const std::filesystem::path& out,
                                         const std::optional<std::string>& password) {
    std::string bytes;
    try {
        bytes = read_file_bytes(path, kMaxCsvFileSize);
    } catch (const platform::FileTooLarge&) {
        throw std::runtime_error("cannot redact " + path + ": the file is too large for a statement");
    } catch (const std::system_error& failure) {
        throw std::runtime_error("cannot redact " + path + ": " + failure.code().message());
    }
    std::string redacted;
    if (is_pdf(bytes)) {
        redacted = redacted_pdf_lines(path, std::move(bytes), password);
    } else if (const auto signature = file_signature(bytes)) {
        throw std::runtime_error("cannot redact " + path + ": it is " + std::string(signature->kind) +
                                 ", not a CSV or PDF file");
    } else {
        try {
            redacted = redacted_csv(bytes);
        } catch (const std::runtime_error& failure) {
            throw std::runtime_error("cannot redact " + path + ": " + failure.what());
        }
    }
    const std::filesystem::path folder = out.has_parent_path() ? out.parent_path() : std::filesystem::path(".");
    StagedFile copy(folder, platform::utf8_from_path(out.filename()));
    copy.text() = std::move(redacted);
    copy.complete();
    return copy.claim(platform::utf8_from_path(out.stem()), platform::utf8_from_path(out.extension()));
}

}  // namespace quillmere
