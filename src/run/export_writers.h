#pragma once

#include <ctime>
#include <filesystem>
#include <memory>

#include "run/export_rows.h"
#include "run/output_formats.h"

namespace quillmere {

// The writer of one of the formats beside the consolidated file, writing
// into `folder`; `now` stamps files that carry a time of their own (OFX).
std::unique_ptr<ExportWriter> make_export_writer(OutputFormat format, const std::filesystem::path& folder,
                                                 const std::tm& now);

// Texts the writers share, exposed for the tests.
// "2024-03-01" and the like for a date, with `separator` between the parts
// and in the order the form asks.
std::string iso_date_text(const CalendarDate& date);        // 2024-03-01
std::string compact_date_text(const CalendarDate& date);    // 20240301
std::string day_first_date_text(const CalendarDate& date);  // 01/03/2024
CalendarDate next_day(const CalendarDate& date);

// Text for XML content: & < > escaped, characters XML forbids made spaces.
std::string xml_text(std::string_view text);

// A piece of an account name: letters, digits and hyphens, the rest made
// hyphens; "unknown" when nothing is left.
std::string account_name_piece(std::string_view text);

// The last four digits of a card number, or its name piece when it has no
// four digits at its end.
std::string card_last_four(std::string_view number);

}  // namespace quillmere

namespace quillmere {

std::unique_ptr<ExportWriter> make_ofx_writer(const std::filesystem::path& folder, const std::tm& now);
std::unique_ptr<ExportWriter> make_qif_writer(const std::filesystem::path& folder);
std::unique_ptr<ExportWriter> make_ynab_writer(const std::filesystem::path& folder);
std::unique_ptr<ExportWriter> make_hledger_writer(const std::filesystem::path& folder);
std::unique_ptr<ExportWriter> make_beancount_writer(const std::filesystem::path& folder);

}  // namespace quillmere
