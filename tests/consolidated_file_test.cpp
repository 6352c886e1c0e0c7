/*
 * Pins down the CSV text first and the file on disk second. The string tests spell out the
 * expected bytes for quoting, amounts, line ends and the time-stamped name. The fixture then
 * writes into temporary folders and compares each result with consolidated_csv of the same rows,
 * so a change of format shows up in the string tests and not in the disk tests. A fixed std::tm
 * keeps the names predictable, which is what lets the tests set up collisions beforehand.
 */
#include "outputs/consolidated_file.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/csv_writer.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using testing::read_file;
using ::testing::HasSubstr;

constexpr const char* kHeader =
    "Source File Name,Account Number,Transaction Date,Description,Withdrawal Amount,"
    "Deposit Amount,Balance,Currency";

TransactionRow dbs_row() {
    return {"dbs_jan.pdf", "123-456789-0", "2024/01/05", "SALARY JAN", 0.0, 100.0, 1234.5, "SGD"};
}

// The deposit is std::nullopt here, while dbs_row has a withdrawal of 0.0. Between them the two
// rows cover an absent amount and a zero one, which are written differently.
TransactionRow ocbc_row() {
    return {"ocbc_jan.csv", "123-456789-012", "2024/01/06", "CARD PAYMENT", 12.3, std::nullopt,
            500.25, "SGD"};
}

TEST(CsvField, QuotesOnlyFieldsWithCommasQuotesOrLineBreaks) {
    const std::pair<const char*, const char*> cases[] = {
        {"SALARY, JAN", "\"SALARY, JAN\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"car\rreturn", "\"car\rreturn\""},
        {" padded ", " padded "},
        {"", ""},
        {"caf\xC3\xA9;tab\t", "caf\xC3\xA9;tab\t"},
    };
    for (const auto& [text, expected] : cases) {
        // Starting from text that is already there shows that append_csv_field adds to the string
        // and that earlier content plays no part in the quoting.
        std::string field = "before,";
        append_csv_field(field, text);
        EXPECT_EQ(field, std::string("before,") + expected) << text;
    }
}

TEST(ConsolidatedCsv, WritesHeaderAndOneRecordPerRowEachWithTheLineEnd) {
    // A zero amount is written as 0.0, but an absent one leaves nothing between its commas, as in
    // 12.3,,500.25.
    EXPECT_EQ(consolidated_csv({dbs_row(), ocbc_row()}, "\n"),
              std::string(kHeader) + "\n" +
                  "dbs_jan.pdf,123-456789-0,2024/01/05,SALARY JAN,0.0,100.0,1234.5,SGD\n"
                  "ocbc_jan.csv,123-456789-012,2024/01/06,CARD PAYMENT,12.3,,500.25,SGD\n");
    EXPECT_EQ(consolidated_csv({}, "\r\n"), std::string(kHeader) + "\r\n");
}

TEST(ConsolidatedCsv, QuotesTextFieldsAndWritesNotANumberAsEmpty) {
    TransactionRow row = dbs_row();
    row.description = "SALARY, \"JAN\"";
    // This amount is present but not a number, and it must come out as empty as an absent one. The
    // negative zero below keeps its sign.
    row.withdrawal_amount = std::nan("");
    row.balance = -0.0;
    EXPECT_EQ(consolidated_csv({row}, "\n"),
              std::string(kHeader) +
                  "\ndbs_jan.pdf,123-456789-0,2024/01/05,\"SALARY, \"\"JAN\"\"\",,100.0,-0.0,SGD\n");
}

TEST(ConsolidatedFileName, StampsTheLocalTime) {
    std::tm time{};
    // std::tm counts years from 1900 and months from 0, so 124 and 0 give 202401 in the name.
    time.tm_year = 2024 - 1900;
    time.tm_mon = 0;
    time.tm_mday = 31;
    time.tm_hour = 23;
    time.tm_min = 59;
    time.tm_sec = 59;
    EXPECT_EQ(consolidated_file_name(time), "consolidated_statement_20240131_235959.csv");
}

class WriteConsolidatedFileTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    // These values give 20240301_090507: month 2 is March, and single digits are padded to two
    // places.
    std::tm time = [] {
        std::tm t{};
        t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 1, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7;
        return t;
    }();
    // Lists bare names without descending into subfolders. The order of directory_iterator is
    // unspecified, so the names are sorted before they can be compared.
    std::vector<std::filesystem::path> entries(const std::filesystem::path& dir) const {
        std::vector<std::filesystem::path> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(WriteConsolidatedFileTest, CreatesTheFolderWithParentsAndWritesTheFile) {
    const auto dir = folder.path() / "a" / "b" / "Output";
    const auto written = write_consolidated_file(dir, {dbs_row()}, time);
    EXPECT_EQ(written, dir / "consolidated_statement_20240301_090507.csv");
    EXPECT_EQ(read_file(written), consolidated_csv({dbs_row()}));
    // The result is the sole entry, so no temporary file may remain after a successful write.
    EXPECT_EQ(entries(dir), std::vector<std::filesystem::path>{written.filename()});
}

TEST_F(WriteConsolidatedFileTest, ATakenNameGetsTheNextNumberAndNothingIsReplaced) {
    const std::string name = "consolidated_statement_20240301_090507";
    struct Case {
        std::vector<std::string> files_there;
        std::vector<std::string> folders_there;
        std::string written;
    };
    // The number chosen is the lowest free one from 2 up: with the plain name and _3 taken, the
    // result is _2. A folder holding the name counts as taken too.
    const Case cases[] = {
        {{}, {}, name + ".csv"},
        {{name + ".csv"}, {}, name + "_2.csv"},
        {{name + ".csv", name + "_2.csv"}, {}, name + "_3.csv"},
        {{name + ".csv", name + "_3.csv"}, {}, name + "_2.csv"},
        {{}, {name + ".csv"}, name + "_2.csv"},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, since the fixed time would make results of earlier cases
        // collide with later ones.
        const testing::TempDir output;
        for (const std::string& file : c.files_there) output.write(file, "keep " + file);
        for (const std::string& dir : c.folders_there) std::filesystem::create_directory(output.path() / dir);
        const auto written = write_consolidated_file(output.path(), {dbs_row()}, time);
        EXPECT_EQ(written, output.path() / c.written);
        EXPECT_EQ(read_file(written), consolidated_csv({dbs_row()}));
        for (const std::string& file : c.files_there) EXPECT_EQ(read_file(output.path() / file), "keep " + file);
        EXPECT_EQ(entries(output.path()).size(), c.files_there.size() + c.folders_there.size() + 1);
    }
}

TEST_F(WriteConsolidatedFileTest, TemporaryFilesOfKilledRunsGoAfterAnHour) {
    const auto dir = folder.path() / "Output";
    std::filesystem::create_directory(dir);
    const std::string partial = "consolidated_statement_20240301_090507.csv.0123456789abcdef.partial";
    const std::string kept[] = {
        "consolidated_statement_20240301_090507.csv.fedcba9876543210.partial",  // a run under way
        "consolidated_statement_20240301_090507.csv",                             // a result
        "my.csv.0123456789abcdef.partial",                                        // not ours
        "consolidated_statement_x.partial",                                        // not ours
    };
    const auto two_hours_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    // Everything here is two hours old, so age alone cannot decide what is removed. The result and
    // the two foreign names must survive by their shape.
    for (const std::string& name : {partial, kept[2], kept[3], kept[1]}) {
        folder.write("Output/" + name, "x");
        std::filesystem::last_write_time(dir / name, two_hours_ago);
    }
    // Same shape as the partial file that must go, but with a fresh modification time, so its age
    // is what saves it.
    folder.write("Output/" + kept[0], "x");
    // The plain name is held by kept[1], so the new file gets a numbered name; the expected list
    // therefore takes the name from the returned path.
    const auto written = write_consolidated_file(dir, {dbs_row()}, time);
    auto expected = std::vector<std::filesystem::path>(std::begin(kept), std::end(kept));
    expected.push_back(written.filename());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(dir), expected);
}

TEST_F(WriteConsolidatedFileTest, AFileInPlaceOfTheFolderIsAFailure) {
    const std::string in_the_way = folder.write("Output", "not a folder");
    try {
        write_consolidated_file(in_the_way, {dbs_row()}, time);
        FAIL() << "expected a failure";
    } catch (const std::runtime_error& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("cannot create the folder " + in_the_way +
                                              ": a file of that name is in the way"));
    }
    // The failed call must also leave the file in the way unchanged.
    EXPECT_EQ(read_file(in_the_way), "not a folder");
}

}  // namespace
}  // namespace quillmere
