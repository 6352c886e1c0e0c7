#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quillmere::fixtures {

// The CSV exports of the banks' other accounts and cards, made up from what
// their real ones are known to look like.
enum class BankExportForm { dbs_account_2016, dbs_account_2022, dbs_account_2025, dbs_card, ocbc_card };

struct ExportEntry {
    int year = 2026;
    int month = 1;
    int day = 1;
    // For DBS accounts, up to three references separated by '|'.
    std::string description;
    long long withdrawal_cents = 0;
    long long deposit_cents = 0;
    bool pending = false;
    int card = 0;  // OCBC card exports: the table it is in, 0 for the main card
};

struct BankExport {
    explicit BankExport(BankExportForm form);

    BankExportForm form;
    // Whole lines above the table, as the bank writes them.
    std::vector<std::string> preamble;
    // OCBC card exports: the line above each card's table.
    std::vector<std::string> card_lines;
    std::string header;
    std::vector<ExportEntry> entries;  // in file order

    std::string text() const;
};

// One transaction line of the form, without its line end.
std::string export_line(BankExportForm form, const ExportEntry& entry);

// An export of `row_count` rows, newest first, with the form's usual
// preamble: the same arguments give the same bytes.
void write_bank_export(std::ostream& out, BankExportForm form, long long row_count, unsigned seed = 1);

}  // namespace quillmere::fixtures
