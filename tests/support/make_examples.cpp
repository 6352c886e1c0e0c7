// Writes the example statements of the examples/ folder into the folder given.
#include <cstdio>
#include <fstream>
#include <string>

#include "bank_export_builder.h"
#include "dbs_statement_builder.h"
#include "ocbc_export_builder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-examples FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    using namespace quillmere::fixtures;
    const auto accounts = synthetic_accounts(36, {"SINGAPORE DOLLAR", "US DOLLAR"}, 2024);
    dbs_statement_pdf(accounts, 30).save(folder + "/dbs_statement.pdf");
    std::ofstream ocbc(folder + "/ocbc_export.csv", std::ios::binary);
    write_ocbc_export(ocbc, 24, 2024);
    std::ofstream card(folder + "/dbs_card_export.csv", std::ios::binary);
    write_bank_export(card, BankExportForm::dbs_card, 12, 2026);
    return ocbc.flush() && card.flush() ? 0 : 1;
}
