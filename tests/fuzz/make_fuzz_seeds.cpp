// Writes the fuzzers' seed corpora from the examples and small fixtures like
// the tests' ones: make-fuzz-seeds EXAMPLES_DIR OUT_DIR
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bank_export_builder.h"
#include "dbs_statement_builder.h"
#include "ocbc_export_builder.h"
#include "statement_pdf_builder.h"
#include "workbook_builder.h"

namespace fs = std::filesystem;

namespace {

// The folder is made on demand, so callers need not prepare one. Opening for output truncates, so
// a second run replaces seeds of the same name but leaves behind those no longer written. Binary
// mode matters: in text mode Windows would turn each \n into \r\n and so change the seed.
void write(const fs::path& folder, const std::string& name, const std::string& bytes) {
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

// Stream buffer iterators take the bytes unformatted, so white space and NULs come through. A path
// that does not open gives an empty string, not an exception.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The program's own name counts in argc, so 3 means exactly two arguments; any other number ends
// with status 2 before anything is written.
int main(int argc, char** argv) {
    if (argc != 3) return 2;
    // Must hold ocbc_export.csv, dbs_statement.pdf and the layouts folder under the names used
    // below.
    const fs::path examples = argv[1];
    const fs::path out = argv[2];
    using namespace quillmere::fixtures;

    // Beside regular exports these hold the awkward cases: a byte order mark, a line break inside
    // quotes, mixed line endings, an impossible date (31/02/2024), a doubled quote, text after a
    // closing quote and a quote that never closes.
    const std::vector<std::string> csv_seeds = {
        read(examples / "ocbc_export.csv"),
        ocbc_export(5, 7),
        "\xEF\xBB\xBF" "Transaction date,Description,Withdrawals (SGD),Deposits (SGD)\r\n"
        "1/2/2024,\"two\r\nlines\",\"1,234.50\",\r\n31/02/2024,x,,1\n",
        "a,\"b\"\"c\",\"open\nquote\"tail,\r\n\r\n,\n\"never closed",
        "Account details for,1234-5678901-2345\nAvailable Balance,\"12.00\",99.99\n"
        "x,Transaction Date,DESCRIPTION\n01/03/2024,a\n",
    };
    for (std::size_t i = 0; i < csv_seeds.size(); ++i) {
        write(out / "csv", "seed" + std::to_string(i), csv_seeds[i]);
        write(out / "ocbc", "seed" + std::to_string(i), csv_seeds[i]);
    }

    // The first byte picks the export's form: DBS account, DBS card, OCBC cards.
    const struct {
        // Must agree with the order of the forms table in bank_exports_fuzz.cpp, which takes this
        // byte modulo 3. The account layouts share 0 because one parser reads them all.
        char form;
        BankExportForm layout;
    } bank_seeds[] = {
        {0, BankExportForm::dbs_account_2016}, {0, BankExportForm::dbs_account_2022},
        {0, BankExportForm::dbs_account_2025}, {1, BankExportForm::dbs_card},
        {2, BankExportForm::ocbc_card},
    };
    for (std::size_t i = 0; i < std::size(bank_seeds); ++i) {
        std::ostringstream text;
        write_bank_export(text, bank_seeds[i].layout, 6, static_cast<unsigned>(i));
        // The count-and-character constructor keeps a form of 0 as a real NUL byte. The fuzzer
        // takes this byte off again before it parses the rest.
        write(out / "bank", "seed" + std::to_string(i), std::string(1, bank_seeds[i].form) + text.str());
    }

    // The first seed is a plausible page with a description running on to a second line. The
    // second has a form feed, so dbs_lines_fuzz.cpp cuts it into two pages, and it brings an
    // impossible date, a change of currency and amounts near the limit of a double.
    const std::vector<std::string> line_seeds = {
        "Transaction Details\nAccount No. 12-345-6\nCURRENCY: SINGAPORE DOLLAR\n"
        "Date Description Withdrawal Deposit Balance\nBalance Brought Forward 1,234.56\n"
        "01/03/2024 FAST PAYMENT 50.00 1,184.56\nto PAYEE REF 778\n"
        "02/03/2024 SALARY 2,000.00 3,184.56\n03/03/2024 POS 60.00 3,134.56\n"
        "Balance Carried Forward 3,134.56\nPage 1 of 2",
        "Transaction Details\n31/02/2024 A 0.10\n02/03/2024 B 0.20 0.30\fCurrency: Euro\n"
        "4 4 4 4 4\n01/01/2024 1e308\n02/01/2024 -1e308",
    };
    for (std::size_t i = 0; i < line_seeds.size(); ++i)
        write(out / "dbs_lines", "seed" + std::to_string(i), line_seeds[i]);

    // The other statement forms, their pages apart at form feeds.
    const auto joined_pages = [](const PrintedPages& pages) {
        // A form feed goes in only once there is text, so none leads: pages of one line each, a
        // and b, give "a\n\fb\n". Pages without lines at the start therefore add nothing.
        std::string text;
        for (const auto& page : pages) {
            if (!text.empty()) text += '\f';
            for (const std::string& line : page) text += line + "\n";
        }
        return text;
    };
    const PrintedStatementLayout layout{"01 Oct 2024", "31 Oct 2024", 8, true};
    const PrintedAccount account{"120-34567-8", 100000, synthetic_entries(12, 10, false, false, 3)};
    const PrintedCard card{"JOHN TAN", "4119 1100 2233 0001", 50000, synthetic_entries(12, 10, false, true, 4), 2};
    const PrintedCard ocbc_card{"DJ PARANCA", "5488-2926-6730-9473", 50000, synthetic_entries(12, 10, true, false, 5),
                                0};
    // Not const, as the loop below appends to it.
    std::vector<std::string> statement_seeds = {
        joined_pages(dbs_account_statement({account}, layout)),
        joined_pages(ocbc_account_statement({account}, layout)),
        joined_pages(dbs_card_statement({card}, layout)),
        joined_pages(ocbc_card_statement({ocbc_card}, layout)),
    };
    // The other banks' forms, each of its generated entries.
    for (const PrintedForm form : {PrintedForm::uob_account, PrintedForm::uob_card, PrintedForm::citibank_card,
                                   PrintedForm::scb_account, PrintedForm::hsbc_card, PrintedForm::trust_card})
        statement_seeds.push_back(joined_pages(one_listing_statement(form, synthetic_entries_of(form, 12, 10, 6), layout)));
    // The numbers run on through both groups: seed0 to seed3 are the statements listed first,
    // seed4 to seed9 the forms of the loop.
    for (std::size_t i = 0; i < statement_seeds.size(); ++i)
        write(out / "pdf_statements", "seed" + std::to_string(i), statement_seeds[i]);

    write(out / "pdf", "example", read(examples / "dbs_statement.pdf"));
    write(out / "pdf", "small",
          dbs_statement_pdf(synthetic_accounts(3, {"US DOLLAR"}, 5), 6).bytes());

    // Values where printing a double tends to go wrong: negative zero, a sum that is not quite
    // 0.3, halves at the third decimal, and the smallest and largest positive finite doubles.
    const double numbers[] = {0.0, -0.0, 0.1 + 0.2, 1e16, 1e-5, 1234.5, 0.125, 2.675, 5e-324, 1.7976931348623157e308};
    for (std::size_t i = 0; i < sizeof numbers / sizeof numbers[0]; ++i) {
        // Sized beforehand because memcpy does not grow a string. The bytes are in this machine's
        // order.
        std::string bytes(sizeof(double), '\0');
        std::memcpy(bytes.data(), &numbers[i], sizeof(double));
        write(out / "number", "seed" + std::to_string(i), bytes);
    }

    // Small workbooks of every kind of cell, in both date systems.
    const std::vector<SheetOfCells> sheets = {
        {"Statement",
         {{SheetCell::of_text("Account Number:"), SheetCell::of_text("123-456-789-0"), SheetCell::of_text("SGD")},
          {},
          {SheetCell::of_date(45078), SheetCell::of_text("Zo\xC3\xAB, \"caf\xC3\xA9\"\nSG"), SheetCell::of_number(0.3),
           SheetCell{}, SheetCell::of_number(-1238.5)}}},
        {"Second", {{SheetCell::of_number(1)}}},
    };
    // The 1904 system starts counting days 1,462 later than the 1900 one, so the same sheets are
    // written under each.
    for (const bool system_1904 : {false, true}) {
        const std::string name = system_1904 ? "seed1904" : "seed1900";
        write(out / "xls", name, xls_workbook(sheets, system_1904));
        write(out / "xlsx", name, xlsx_workbook(sheets, system_1904));
    }

    // Sheets' and shared strings' XML for the plain reader, each after the
    // byte that says where its input is cut in two.
    const char* const xml_parts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet><sheetData><row r=\"1\">"
        "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>45078</v></c></row></sheetData></worksheet>",
        "<x:sst count='2'><x:si><x:t xml:space='preserve'>Caf&#233; &amp; Bar</x:t></x:si><x:si><x:r><x:t>two</x:t></x:r>"
        "<x:rPh><x:t>reading</x:t></x:rPh></x:si></x:sst>",
        "<c t=\"inlineStr\"><is><t>a &lt; b, \"c\"\n</t></is></c>",
    };
    // The leading bytes are 17, 34 and 51, a different one for each part.
    for (std::size_t i = 0; i < std::size(xml_parts); ++i)
        write(out / "plain_xml", "seed" + std::to_string(i), std::string(1, static_cast<char>(17 * (i + 1))) + xml_parts[i]);

    // Each example layout file, a NUL, and an export of the kind it reads.
    const std::vector<std::pair<std::string, std::string>> layouts = {
        {"bank-with-header.toml", "Maybank Singapore\nAccount No:,04123456789\n"
                                  "Posting Date,Description,Reference,Debit,Credit,Balance\n"
                                  "07 Mar 2026,GRAB,,10.00,,1069.50\n05 Mar 2026,SALARY,GIRO,,\"1,000.00\",1079.50\n"},
        {"bank-without-header.toml", "2026-01-02 10:15,Pocket top up,500.00\n2026-01-02 18:00,Coffee,-4.50\n"},
        {"card-signed-amount.toml", "Date,Merchant,Amount (SGD),Card\n03/02/2026,SHOPEE,25.90,4111 1111 1111 1234\n"}};
    // layout_fuzz.cpp splits at the first NUL, so the layout file itself must contain none. The
    // NUL is built by count because a "\0" literal would be appended as an empty string.
    for (const auto& [layout, csv] : layouts)
        write(out / "layout", layout, read(examples / "layouts" / layout) + std::string(1, '\0') + csv);
    return 0;
}
