#include "core/csv_writer.h"

#include <cstdio>
#include <random>
#include <stdexcept>
#include <system_error>

#include "core/number_text.h"

namespace quillmere {

std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

namespace {

void append_amount(std::string& record, const std::optional<double>& amount) {
    if (amount) record += format_number(*amount);
}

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

std::string temporary_name_for(const std::string& final_name) {
    std::random_device entropy;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x.partial", entropy(), entropy());
    return final_name + suffix;
}

void create_output_folder(const std::filesystem::path& output_dir) {
    const auto fail = [&](const std::string& reason) {
        throw std::runtime_error("cannot create the folder " + platform::utf8_from_path(output_dir) +
                                 ": " + reason);
    };
    std::error_code error;
    std::filesystem::create_directories(output_dir, error);
    if (std::filesystem::is_directory(output_dir)) return;
    if (std::filesystem::exists(output_dir)) fail("a file of that name is in the way");
    fail(error.message());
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
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local_time);
    return std::string("consolidated_statement_") + stamp + ".csv";
}

std::filesystem::path write_consolidated_file(const std::filesystem::path& output_dir,
                                              const std::vector<TransactionRow>& rows,
                                              const std::tm& local_time) {
    create_output_folder(output_dir);
    const std::string final_name = consolidated_file_name(local_time);
    const std::filesystem::path final_path = output_dir / final_name;
    const std::filesystem::path temporary_path = output_dir / temporary_name_for(final_name);
    try {
        platform::write_new_file_durably(temporary_path, consolidated_csv(rows));
        std::filesystem::rename(temporary_path, final_path);
    } catch (const std::system_error& failure) {
        std::error_code ignored;
        std::filesystem::remove(temporary_path, ignored);
        throw std::runtime_error("cannot write " + platform::utf8_from_path(final_path) + ": " +
                                 failure.code().message());
    }
    return final_path;
}

}  // namespace quillmere
