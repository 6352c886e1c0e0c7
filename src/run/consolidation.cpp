#include "run/consolidation.h"

#include <ctime>
#include <stdexcept>

#include "core/failure_text.h"
#include "core/platform.h"
#include "core/text.h"
#include "parsers/dbs_parser.h"
#include "parsers/ocbc_parser.h"
#include "run/consolidated_file.h"

namespace quillmere {

std::string file_extension(std::string_view path) {
    const std::string_view name = base_name(path);
    const std::size_t point = name.rfind('.');
    if (point == std::string_view::npos) return {};
    if (name.find_first_not_of('.') >= point) return {};
    return ascii_lower(name.substr(point));
}

StatementKind statement_kind(std::string_view path) {
    const std::string extension = file_extension(path);
    if (extension == ".pdf") return StatementKind::dbs_pdf;
    if (extension == ".csv") return StatementKind::ocbc_csv;
    return StatementKind::unsupported;
}

GatheredTransactions gather_transactions(const std::vector<std::string>& file_paths) {
    GatheredTransactions gathered;
    for (const std::string& path : file_paths) {
        const StatementKind kind = statement_kind(path);
        std::vector<TransactionRow> rows;
        try {
            switch (kind) {
                case StatementKind::dbs_pdf:
                    rows = DBSParser().parse(path);
                    break;
                case StatementKind::ocbc_csv:
                    rows = OCBCParser().parse(path);
                    break;
                case StatementKind::unsupported:
                    break;
            }
        } catch (const std::exception& failure) {
            // The parsers' own failures name the file; the library's do not.
            if (!is_library_failure(failure)) throw;
            throw std::runtime_error("cannot read " + path + ": " + failure_text(failure));
        }
        gathered.files.push_back({path, kind, rows.size()});
        gathered.transactions.insert(gathered.transactions.end(),
                                     std::make_move_iterator(rows.begin()),
                                     std::make_move_iterator(rows.end()));
    }
    return gathered;
}

std::filesystem::path default_output_dir() { return platform::executable_directory() / "Output"; }

ConsolidationOutcome consolidate(const std::vector<std::string>& file_paths,
                                 const std::filesystem::path& output_dir) {
    ConsolidationOutcome outcome{gather_transactions(file_paths), std::nullopt};
    if (!outcome.gathered.transactions.empty()) {
        outcome.written_file = write_consolidated_file(
            output_dir, outcome.gathered.transactions, platform::local_time(std::time(nullptr)));
    }
    return outcome;
}

}  // namespace quillmere
