/*
 * Lays rows out as CSV text and writes it to a file named after the local time. The whole text is
 * built in memory before it is handed over for writing, so memory use grows with the number of
 * rows.
 */
#include "run/consolidated_file.h"

#include "core/csv_writer.h"
#include "core/number_text.h"
#include "core/output_file.h"

namespace quillmere {
namespace {

// Also picks out the temporary files to remove, so names and clean-up must share it.
constexpr std::string_view kFileNamePrefix = "consolidated_statement_";
constexpr std::string_view kFileExtension = ".csv";

// An absent amount leaves its field empty, which keeps it apart from an amount of zero.
void append_amount(std::string& record, const std::optional<double>& amount) {
    if (amount) record += format_number(*amount);
}

// The order of fields must match kColumnTitles, which heads the file.
void append_record(std::string& out, const TransactionRow& row, std::string_view line_end) {
    out += csv_field(row.source_file_name);
    out += ',';
    out += csv_field(row.account_number);
    out += ',';
    out += csv_field(row.transaction_date);
    out += ',';
    out += csv_field(row.description);
    out += ',';
    append_amount(out, row.withdrawal_amount);
    out += ',';
    append_amount(out, row.deposit_amount);
    out += ',';
    out += format_number(row.balance);
    out += ',';
    out += csv_field(row.currency);
    out += line_end;
}

std::string file_name_stem(const std::tm& local_time) {
    // A four-digit year needs 16 bytes with the terminator, as in 20240305_140509.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local_time);
    return std::string(kFileNamePrefix) + stamp;
}

}  // namespace

std::string consolidated_csv(const std::vector<TransactionRow>& rows, std::string_view line_end) {
    std::string out;
    for (std::size_t i = 0; i < kColumnTitles.size(); ++i) {
        if (i != 0) out += ',';
        out += kColumnTitles[i];
    }
    out += line_end;
    for (const TransactionRow& row : rows) append_record(out, row, line_end);
    return out;
}

std::string consolidated_file_name(const std::tm& local_time) {
    return file_name_stem(local_time) + std::string(kFileExtension);
}

std::filesystem::path write_consolidated_file(const std::filesystem::path& output_dir,
                                              const std::vector<TransactionRow>& rows,
                                              const std::tm& local_time) {
    // The folder has to exist before the next two calls work in it.
    create_output_folder(output_dir);
    remove_abandoned_temporary_files(output_dir, kFileNamePrefix);
    return write_new_file_under_free_name(output_dir, file_name_stem(local_time), kFileExtension,
                                          consolidated_csv(rows));
}

}  // namespace quillmere
