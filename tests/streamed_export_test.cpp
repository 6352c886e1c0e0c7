// An OCBC export's rows are handed on as they are read, on another thread,
// when the sink can take them back; anything that reading as they come cannot
// give as reading whole gives makes it take them back and read the file
// whole. Either way the rows, the report and the consolidated file must be
// the same to the byte.
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "bank_export_builder.h"
#include "ocbc_export_builder.h"
#include "outputs/consolidated_file.h"
#include "parsers/dbs/account_csv.h"
#include "parsers/dbs/card_csv.h"
#include "parsers/ocbc/account_csv.h"
#include "report/report_json.h"
#include "report/run_report.h"
#include "report/category_rules.h"
#include "run/consolidation.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

constexpr const char* kHeader = "Transaction date,Value date,Description,Withdrawals (SGD),Deposits (SGD)\n";

std::string preamble(const char* available) {
    return std::string("Account details for:,Statement Savings Account 601-123456-001\n\nAvailable Balance,") +
           available + "\n\n";
}

// Keeps the rows it is given and can forget them, noting which thread gave them.
class TakingBackSink : public RowSink {
public:
    void add(const TransactionRowView& row) override {
        std::lock_guard lock(mutex_);
        rows_.add(row);
        on_another_thread_ = on_another_thread_ || std::this_thread::get_id() != reader_;
    }
    bool can_take_back() const override { return true; }
    void take_back() override {
        rows_.rows.clear();
        ++taken_back_;
    }

    const std::vector<TransactionRow>& rows() const { return rows_.rows; }
    int taken_back() const { return taken_back_; }
    bool on_another_thread() const { return on_another_thread_; }

private:
    std::mutex mutex_;
    RowCollector rows_;
    std::thread::id reader_ = std::this_thread::get_id();
    bool on_another_thread_ = false;
    int taken_back_ = 0;
};

// Where two texts part, with a little of each from there: empty when they
// are the same. Files of a megabyte are not printed whole.
std::string first_difference(const std::string& got, const std::string& wanted) {
    if (got == wanted) return {};
    std::size_t at = 0;
    while (at < got.size() && at < wanted.size() && got[at] == wanted[at]) ++at;
    return "at byte " + std::to_string(at) + " of " + std::to_string(wanted.size()) + ": \"" + got.substr(at, 60) +
           "\" where reading whole gives \"" + wanted.substr(at, 60) + "\"";
}

std::string files_json(const std::string& path, const FileReport& file) {
    RunReport run;
    run.files.push_back(file);
    run.files.back().path = path;
    return report_json(run, {"quillmere-cli", "test", "2026-12-17T00:00:00Z", {}});
}

class StreamedExportTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    testing::WorkingDirectory in_folder{folder.path()};
    // Rows over several batches and more than the consolidated file's buffer,
    // newest first, the oldest in the 2000s.
    const std::string many = fixtures::ocbc_export(20'000, 7);
};

TEST_F(StreamedExportTest, GivesWhatReadingWholeGivesWhateverStopsIt) {
    const std::string small = preamble("\"1,000.00\"") + kHeader +
                              "03/03/2026,03/03/2026,\"FAST PAYMENT\nto JOHN\",50.00,\n"
                              ",,more about it,,\n"
                              "02/03/2026,02/03/2026,SALARY,,\"2,000.10\"\n"
                              "Total,,,,\n"
                              "02/03/2026,02/03/2026,NETS,12.3O,\n"
                              "01/03/2026,01/03/2026,  ATM  ,100.00,0.50\n";
    struct Case {
        const char* name;
        std::string text;
        bool read_again;
    };
    const Case cases[] = {
        {"many rows", many, false},
        {"details, a dropped record, an unreadable amount", small, false},
        {"a quote open at the end", small + "01/03/2026,01/03/2026,\"OPEN,1.00,\n", false},
        {"no available balance", std::string(kHeader) + "02/03/2026,02/03/2026,A,1.00,\n01/03/2026,01/03/2026,B,,2.00\n",
         false},
        // The older balance is 0.70: (0.70 + 0.10) - 0.80 is a hair below 0.
        {"a balance that comes to nought", preamble("0.00") + kHeader +
                                               "02/03/2026,02/03/2026,BOTH,0.80,0.10\n01/03/2026,01/03/2026,IN,,0.70\n",
         false},
        {"an empty table", preamble("5.00") + kHeader, false},
        {"no header", "just,some,cells\n", true},
        {"listed oldest first", preamble("10.00") + kHeader +
                                    "01/03/2026,01/03/2026,A,1.00,\n02/03/2026,02/03/2026,B,2.00,\n",
         true},
        {"a row out of order late", many + "01/01/2030,01/01/2030,LATE,1.00,\n", true},
        {"a second header late", many + kHeader + "01/01/1990,01/01/1990,AFTER,1.00,\n", true},
        {"an amount beyond cents late", many + "01/01/1990,01/01/1990,ODD,1.005,\n", true},
        {"a record wider than the header late", many + "01/01/1990,01/01/1990,WIDE,1.00,,x\n", true},
        {"bytes that are not UTF-8 late", many + "01/01/1990,01/01/1990,\xff,1.00,\n", true},
        {"an available balance beyond cents", preamble("10.005") + kHeader + "01/03/2026,01/03/2026,A,1.00,\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write("export.csv", c.text);

        FileReport whole_report;
        RowCollector whole_rows;
        FileReportBuilder whole(whole_report, whole_rows);
        OCBCParser().parse(path, whole, &whole);
        whole.finish();

        FileReport streamed_report;
        TakingBackSink streamed_rows;
        FileReportBuilder streamed(streamed_report, streamed_rows);
        OCBCParser().parse(path, streamed, &streamed);
        streamed.finish();

        EXPECT_EQ(first_difference(consolidated_csv(streamed_rows.rows()), consolidated_csv(whole_rows.rows)), "");
        EXPECT_EQ(first_difference(files_json(path, streamed_report), files_json(path, whole_report)), "");
        EXPECT_EQ(streamed_rows.taken_back(), c.read_again ? 1 : 0);
        if (!c.read_again && !whole_rows.rows.empty()) {
            EXPECT_TRUE(streamed_rows.on_another_thread());
        }
    }
}

TEST_F(StreamedExportTest, ASinkThatFailsStopsTheReadingWithItsFailure) {
    class FailingSink : public RowSink {
    public:
        void add(const TransactionRowView&) override {
            if (++rows_ > 10'000) throw std::runtime_error("cannot write the consolidated file: the disk is full");
        }
        bool can_take_back() const override { return true; }
        void take_back() override { ADD_FAILURE() << "a failed sink is not asked to take rows back"; }

    private:
        int rows_ = 0;
    };
    const std::string path = folder.write("export.csv", many);
    FailingSink sink;
    try {
        OCBCParser().parse(path, sink);
        FAIL() << "the sink's failure did not reach the reader's caller";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "cannot write the consolidated file: the disk is full");
    }
}

// The outputs keep the rows of the files before, and of a file read again
// only its rows as reading whole gives them, though the first rows handed on
// had long gone out to the disk; so do the rows counted per category.
TEST_F(StreamedExportTest, TheOutputsAreTheSameWhenAFileIsReadAgain) {
    const std::string first = folder.write("first.csv", preamble("1.00") + kHeader + "01/03/2026,01/03/2026,FIRST,1.00,\n");
    const std::string good = folder.write("good.csv", many);
    const std::string late_fault = folder.write("late.csv", many + "01/01/2030,01/01/2030,LATE,1.00,\n");
    const std::vector<OutputFormat> formats = {OutputFormat::consolidated, OutputFormat::ofx,      OutputFormat::qif,
                                               OutputFormat::ynab,         OutputFormat::hledger, OutputFormat::beancount};
    for (const std::vector<std::string>& files :
         {std::vector{good}, std::vector{late_fault}, std::vector{late_fault, first}, std::vector{first, good}}) {
        SCOPED_TRACE(files.front() + ", " + std::to_string(files.size()) + " files");
        // Each output's text by its format, the time it was written left
        // out, and the rows per category.
        struct Written {
            std::map<OutputFormat, std::string> texts;
            std::vector<CategoryCount> categories;
        };
        const auto written = [&](std::vector<OutputFormat> asked) {
            const std::filesystem::path output = folder.path() / "out";
            RunSettings settings;
            settings.formats = std::move(asked);
            settings.categories = std::make_shared<const CategoryRules>(
                CategoryRules::from_text(starter_rules_text(), "rules.toml"));
            RunReport run;
            consolidate(files, output, settings, run);
            Written result{{}, run.category_counts};
            std::map<OutputFormat, std::string>& texts = result.texts;
            for (const WrittenOutput& file : run.written) {
                std::string text = testing::read_file(file.path);
                if (const std::size_t stamp = text.find("<DTSERVER>"); stamp != std::string::npos)
                    text.erase(stamp, text.find("</DTSERVER>") - stamp);
                if (file.format != OutputFormat::xlsx) texts[file.format] = text;
            }
            std::filesystem::remove_all(output);
            return result;
        };
        // With a workbook, the rows cannot be taken back and each file is read whole.
        const auto as_they_come = written(formats);
        std::vector<OutputFormat> with_workbook = formats;
        with_workbook.push_back(OutputFormat::xlsx);
        const auto whole = written(with_workbook);
        ASSERT_EQ(as_they_come.texts.size(), formats.size());
        for (const auto& [format, text] : whole.texts) {
            SCOPED_TRACE(static_cast<int>(format));
            EXPECT_EQ(first_difference(as_they_come.texts.at(format), text), "");
        }
        EXPECT_FALSE(whole.categories.empty());
        EXPECT_EQ(as_they_come.categories, whole.categories);
    }
}


// The DBS/POSB account and card exports are handed on as they are read too,
// and give what reading them whole gives. (A card export in a table per card,
// as OCBC's, most often starts the second card's table at the newest day
// again: it is read whole.)
TEST_F(StreamedExportTest, OtherExportsGiveWhatReadingWholeGives) {
    using fixtures::BankExportForm;
    // `rows` entries of the form, newest first over several batches, a few
    // of them pending, and `extra` lines after them.
    const auto export_of = [](BankExportForm form, int rows, const std::string& extra, bool drop_balance = false) {
        fixtures::BankExport file(form);
        for (int i = 0; i < rows; ++i) {
            fixtures::ExportEntry entry;
            entry.year = 2026 - i / 4000;
            entry.month = 12 - (i / 400) % 10;
            entry.day = 28 - (i / 20) % 20;
            entry.description = i % 3 == 0 ? "SALARY|ACME|PAYROLL" : "NETS SHOP " + std::to_string(i % 97);
            (i % 3 == 0 ? entry.deposit_cents : entry.withdrawal_cents) = 100 + (i * 7919LL) % 90'000;
            entry.pending = i % 1000 == 0;
            file.entries.push_back(entry);
        }
        if (drop_balance)
            std::erase_if(file.preamble, [](const std::string& line) {
                return line.find("Available") != std::string::npos;
            });
        return file.text() + extra;
    };
    const auto line_of = [](BankExportForm form, int year, const char* description, long long cents) {
        fixtures::ExportEntry entry;
        entry.year = year;
        entry.description = description;
        entry.withdrawal_cents = cents;
        return fixtures::export_line(form, entry) + "\n";
    };
    struct Case {
        std::string name;
        BankExportForm form;
        std::string text;
        bool read_again;
    };
    std::vector<Case> cases;
    for (const BankExportForm form : {BankExportForm::dbs_account_2016, BankExportForm::dbs_account_2022,
                                      BankExportForm::dbs_account_2025, BankExportForm::dbs_card}) {
        const std::string form_name = std::to_string(static_cast<int>(form));
        cases.push_back({form_name + ": as written", form, export_of(form, 20'000, ""), false});
        cases.push_back({form_name + ": notes along the way", form,
                         export_of(form, 20'000,
                                   "Total,,,,\n" + line_of(form, 2001, "ODD", 5) + line_of(form, 2000, "WIDE", 7)
                                       .insert(line_of(form, 2000, "WIDE", 7).size() - 1, ",1.005,x,y")),
                         false});
        cases.push_back({form_name + ": no balance above the table", form, export_of(form, 300, "", true), false});
        cases.push_back({form_name + ": an empty table", form, export_of(form, 0, ""), false});
        cases.push_back({form_name + ": a row out of order late", form,
                         export_of(form, 20'000, line_of(form, 2030, "LATE", 100)), true});
        // Past the first megabyte that the reading checks before any row.
        cases.push_back({form_name + ": bytes that are not UTF-8 late", form,
                         export_of(form, 40'000, line_of(form, 1990, "\xff", 100)), true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write("export.csv", c.text);
        const auto read = [&](RowSink& rows, FileReportBuilder& builder) {
            StatementSource source(path);
            if (c.form == BankExportForm::dbs_card) {
                DBSCardExportParser().parse(source, rows, &builder);
            } else {
                DBSAccountExportParser().parse(source, rows, &builder);
            }
            builder.finish();
        };
        FileReport whole_report;
        RowCollector whole_rows;
        FileReportBuilder whole(whole_report, whole_rows);
        read(whole, whole);

        FileReport streamed_report;
        TakingBackSink streamed_rows;
        FileReportBuilder streamed(streamed_report, streamed_rows);
        read(streamed, streamed);

        EXPECT_EQ(first_difference(consolidated_csv(streamed_rows.rows()), consolidated_csv(whole_rows.rows)), "");
        EXPECT_EQ(first_difference(files_json(path, streamed_report), files_json(path, whole_report)), "");
        EXPECT_EQ(streamed_rows.taken_back(), c.read_again ? 1 : 0);
        if (!c.read_again && !whole_rows.rows.empty()) {
            EXPECT_TRUE(streamed_rows.on_another_thread());
        }
    }
}

}  // namespace
}  // namespace quillmere
