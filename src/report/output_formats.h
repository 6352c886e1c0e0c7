#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// What a run can write: the consolidated CSV file, the same table as an
// Excel workbook, and the rows in the forms that accounting and budgeting
// programs import.
enum class OutputFormat { consolidated, ofx, qif, ynab, hledger, beancount, xlsx };

inline constexpr OutputFormat kAllOutputFormats[] = {
    OutputFormat::consolidated, OutputFormat::xlsx,    OutputFormat::ofx,       OutputFormat::qif,
    OutputFormat::ynab,         OutputFormat::hledger, OutputFormat::beancount,
};

// Whether it writes each account's rows in booking order (OFX, QIF, YNAB,
// hledger, beancount), as against the consolidated table's.
bool is_account_format(OutputFormat format);

// Its name on the command line and in the report: "ofx".
std::string_view output_format_name(OutputFormat format);

// Its name for people: "OFX", "YNAB CSV", "Excel workbook".
std::string_view output_format_title(OutputFormat format);

// A file a run wrote, in one of the formats.
struct WrittenOutput {
    OutputFormat format = OutputFormat::consolidated;
    std::filesystem::path path;
    std::size_t rows = 0;
};

// "consolidated,ofx" as the formats it names, in the order given, each once.
// Throws std::invalid_argument naming an unknown format and the known ones.
std::vector<OutputFormat> read_output_formats(std::string_view comma_list);

}  // namespace quillmere
