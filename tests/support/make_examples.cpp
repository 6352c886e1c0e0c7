// Writes the example statements of the examples/ folder into the folder given.
#include <cstdio>
#include <fstream>
#include <string>

#include "bank_export_builder.h"
#include "dbs_statement_builder.h"
#include "ocbc_export_builder.h"
#include "picture_pdf.h"
#include "statement_pdf_builder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-examples FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    using namespace quillmere::fixtures;
    // The seeds are fixed numbers, so a new run draws from the same starting points.
    const auto accounts = synthetic_accounts(36, {"SINGAPORE DOLLAR", "US DOLLAR"}, 2024);
    dbs_statement_pdf(accounts, 30).save(folder + "/dbs_statement.pdf");
    // Binary mode keeps the line ends as written; text mode on Windows would turn each \n into
    // \r\n.
    std::ofstream ocbc(folder + "/ocbc_export.csv", std::ios::binary);
    write_ocbc_export(ocbc, 24, 2024);
    std::ofstream card(folder + "/dbs_card_export.csv", std::ios::binary);
    write_bank_export(card, BankExportForm::dbs_card, 12, 2026);
    const PrintedAccount savings{"120-34567-8", 1234500, synthetic_entries(30, 10, false, false, 2024)};
    pdf_of_pages(dbs_account_statement({savings}, {"01 Oct 2024", "31 Oct 2024", 30, true}))
        .save(folder + "/dbs_account_statement.pdf");
    std::vector<PrintedEntry> charges = synthetic_entries(16, 12, true, false, 2025);
    // Replaces the first drawn row with a payment of 412.16, the same figure that the card's
    // record below is given.
    charges.front() = {"01/12", "PAYMENT BY INTERNET", 41216, true, {}, {}, true};
    const SimplePdf card_statement = pdf_of_pages(
        ocbc_card_statement({{"DJ PARANCA", "5488-2926-6730-9473", 41216, charges, 0}}, {"", "05 JAN 2025", 30, true}));
    card_statement.save(folder + "/ocbc_card_statement.pdf");
    // The same statement as a scan: a picture a page, a little askew.
    ScanFlaws askew;
    askew.slant_degrees = 0.3;
    std::ofstream scan(folder + "/ocbc_card_statement_scan.pdf", std::ios::binary);
    // Built from the bytes of the PDF saved above, so the scan and the text version show the same
    // statement.
    scan << picture_pdf_of(card_statement.bytes(), 200, askew);
    // Flushing brings out write errors still waiting in the buffers. A stream that failed to open
    // or to write makes the exit status 1.
    return ocbc.flush() && card.flush() && scan.flush() ? 0 : 1;
}
