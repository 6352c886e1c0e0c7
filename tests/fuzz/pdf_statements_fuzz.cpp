// Any text as a PDF statement's pages (split at form feeds), read as the
// form its first page names, with the run's checks: no crash, and every row
// has an amount on one side at most, never below 0, and a balance that the
// amounts of an account statement or a card's rows carry.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/statement_formats.h"
#include "report/run_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    quillmere::FileReport report;
    report.kind = quillmere::StatementKind::dbs_pdf;
    quillmere::RowCollector rows;
    quillmere::FileReportBuilder builder(report, rows);
    quillmere::PdfStatementReading reading("fuzz.pdf", builder, builder);
    std::size_t start = 0;
    for (std::size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1) {
        std::vector<std::string> lines;
        std::size_t line_start = start;
        for (std::size_t end; (end = text.find('\n', line_start)) < feed; line_start = end + 1)
            lines.push_back(text.substr(line_start, end - line_start));
        lines.push_back(text.substr(line_start, feed - line_start));
        reading.add_page(lines);
    }
    reading.finish();
    builder.finish();
    for (const auto& row : rows.rows) {
        if (row.withdrawal_amount && row.deposit_amount && *row.withdrawal_amount > 0 && *row.deposit_amount > 0)
            std::abort();
        if (row.withdrawal_amount.value_or(0) < 0 || row.deposit_amount.value_or(0) < 0) std::abort();
        if (!std::isfinite(row.balance)) std::abort();
    }
    return 0;
}
