#pragma once

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "outputs/export_rows.h"
#include "report/output_formats.h"

namespace quillmere {

// The writer of one of the formats beside the consolidated file, writing
// into `folder` files that are to be named from `stem` (until they get their
// names, for messages); `now` stamps files that carry a time of their own
// (OFX).
std::unique_ptr<ExportWriter> make_export_writer(OutputFormat format, const std::filesystem::path& folder,
                                                 const std::string& stem, const std::tm& now);

// Texts the writers share, exposed for the tests: a date in each form's
// own way.
std::string iso_date_text(const CalendarDate& date);        // 2024-03-01
std::string compact_date_text(const CalendarDate& date);    // 20240301
std::string day_first_date_text(const CalendarDate& date);  // 01/03/2024
CalendarDate next_day(const CalendarDate& date);

// Appends `text`, each character for which `instead` gives a text put as
// that text; characters for which it gives no text (a null view) are kept.
template <typename Instead>
void append_escaped(std::string& out, std::string_view text, Instead instead) {
    std::size_t kept_from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view replacement = instead(text[i]);
        if (replacement.data() == nullptr) continue;
        out.append(text.data() + kept_from, i - kept_from);
        out += replacement;
        kept_from = i + 1;
    }
    out.append(text.data() + kept_from, text.size() - kept_from);
}

// A control character, which no format keeps within a line.
inline bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// Text for XML content: & < > escaped, characters XML forbids made spaces.
std::string xml_text(std::string_view text);
void append_xml_text(std::string& out, std::string_view text);

// Whole cents as cents_text() writes them, appended.
void append_cents(std::string& out, long long cents);

// A piece of an account name: letters, digits and hyphens, the rest made
// hyphens; "unknown" when nothing is left.
std::string account_name_piece(std::string_view text);

// An account as the formats that name accounts name it: "DBS 123-456789-0 SGD".
std::string export_account_name(const ExportAccount& account);

// The last four digits of a card number, or its name piece when it has no
// four digits at its end.
std::string card_last_four(std::string_view number);

}  // namespace quillmere

namespace quillmere {

std::unique_ptr<ExportWriter> make_ofx_writer(const std::filesystem::path& folder, const std::string& stem,
                                              const std::tm& now);
std::unique_ptr<ExportWriter> make_qif_writer(const std::filesystem::path& folder, const std::string& stem);
std::unique_ptr<ExportWriter> make_ynab_writer(const std::filesystem::path& folder, const std::string& stem);
std::unique_ptr<ExportWriter> make_hledger_writer(const std::filesystem::path& folder, const std::string& stem);
std::unique_ptr<ExportWriter> make_beancount_writer(const std::filesystem::path& folder, const std::string& stem);

}  // namespace quillmere
