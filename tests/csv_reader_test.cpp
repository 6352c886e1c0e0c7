#include "sources/csv_reader.h"

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillmere {
namespace {

using Records = std::vector<std::vector<std::string>>;

Records read_all(const std::string& text, std::size_t chunk_size = std::size_t{1} << 20) {
    const CsvRecords records = CsvRecords::read(text, chunk_size);
    Records all;
    for (std::size_t i = 0; i < records.size(); ++i) all.push_back(records.cells(i));
    return all;
}

struct ReaderCase {
    const char* name;
    std::string text;
    Records expected;
};

TEST(CsvRecords, ReadsTheSpreadsheetDialect) {
    const ReaderCase cases[] = {
        {"commas separate cells", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"an empty file has no records", "", {}},
        {"a last line without a line break is a record", "a,b", {{"a", "b"}}},
        {"records end at LF, CR or CR LF", "a\rb\r\nc\nd", {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"a blank line is a record without cells", "a\n\nb\r\n\r\n", {{"a"}, {}, {"b"}, {}}},
        {"empty cells and a trailing comma", ",a,\n,\n", {{"", "a", ""}, {"", ""}}},
        {"cells are not trimmed", " a , b\t", {{" a ", " b\t"}}},
        {"quoted cells hold commas and doubled quotes", "\"x, y\",\"say \"\"hi\"\"\"\n",
         {{"x, y", "say \"hi\""}}},
        {"line breaks inside quotes stay as they are",
         "\"one\ntwo\",\"three\r\nfour\",\"five\rsix\"\nnext",
         {{"one\ntwo", "three\r\nfour", "five\rsix"}, {"next"}}},
        {"a quote inside an unquoted cell is ordinary", "ab\"c,d\"\"e\n", {{"ab\"c", "d\"\"e"}}},
        {"a quote after a space does not open a quoted cell", " \"a,b\"", {{" \"a", "b\""}}},
        {"text after the closing quote is appended", "\"ab\"cd,\"x\"\"y\"z\"w\n",
         {{"abcd", "x\"yz\"w"}}},
        {"a quoted cell after plain ones, between plain records", "a,b\nc,d,\"e,f\"\ng\n",
         {{"a", "b"}, {"c", "d", "e,f"}, {"g"}}},
        {"an empty quoted cell", "\"\",\"\"\"\"\n", {{"", "\""}}},
        {"an open quote at the end of the file ends the cell", "a,\"open\nstill",
         {{"a", "open\nstill"}}},
        {"a lone quote at the end of the file is an empty cell", "a,\"", {{"a", ""}}},
        {"a leading byte-order mark is dropped", "\xEF\xBB\xBF" "a,b\n", {{"a", "b"}}},
        {"a byte-order mark elsewhere is kept", "a,\xEF\xBB\xBF" "b", {{"a", "\xEF\xBB\xBF" "b"}}},
        {"UTF-8 text passes unchanged", "caf\xC3\xA9,\xE2\x82\xAC" "5\n", {{"caf\xC3\xA9", "\xE2\x82\xAC" "5"}}},
    };
    for (const ReaderCase& c : cases) {
        EXPECT_EQ(read_all(c.text), c.expected) << c.name;
        // The reader holds one record at a time and reads on in chunks: a
        // record, a quote, a line end or a character split between two
        // chunks reads the same.
        for (std::size_t chunk = 1; chunk <= 5; ++chunk)
            EXPECT_EQ(read_all(c.text, chunk), c.expected) << c.name << ", chunks of " << chunk;
    }
}

TEST(CsvRecords, NumbersRecordsByTheLineTheyStartOn) {
    const CsvRecords records = CsvRecords::read("a\n\"b\nc\"\r\n\r\nd\re");
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records.line_number(0), 1u);
    EXPECT_EQ(records.line_number(1), 2u);
    EXPECT_EQ(records.line_number(2), 4u);
    EXPECT_EQ(records.line_number(3), 5u);
    EXPECT_EQ(records.line_number(4), 6u);
    // Every kind of line break inside quotes counts, whole records read or
    // cut between chunks.
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}, std::size_t{4}}) {
        const CsvRecords quoted = CsvRecords::read("\"1\r2\r\n3\n4\",a\r\nb,\"\"\nc\n", chunk);
        ASSERT_EQ(quoted.size(), 3u);
        EXPECT_EQ(quoted.line_number(1), 5u) << "chunks of " << chunk;
        EXPECT_EQ(quoted.line_number(2), 6u) << "chunks of " << chunk;
    }
}

void expect_failure(const std::string& text, const std::string& message) {
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}, std::size_t{3}}) {
        try {
            CsvRecords::read(text, chunk);
            ADD_FAILURE() << "read without failure; expected " << message;
        } catch (const std::runtime_error& failure) {
            EXPECT_EQ(failure.what(), message) << "chunks of " << chunk;
        }
    }
}

TEST(CsvRecords, RejectsBytesThatAreNotUtf8) {
    expect_failure("a,b\nc,\xFF", "invalid UTF-8 at byte 6");
    expect_failure(std::string("\xFF\xFE" "a\0,\0", 6), "invalid UTF-8 at byte 0");  // UTF-16
    expect_failure("ok\xC3", "invalid UTF-8 at byte 2");                 // cut short
    expect_failure("\xED\xA0\x80", "invalid UTF-8 at byte 0");           // a surrogate
    // Found after the records went wrong further up, it is still the reason.
    expect_failure("a\n" + std::string(kMaxCsvCellLength + 1, 'x') + "\n\xFF", "invalid UTF-8 at byte " +
                   std::to_string(kMaxCsvCellLength + 4));
}

TEST(CsvRecords, RejectsACellLongerThanTheLimitInCharacters) {
    const std::string longest(kMaxCsvCellLength, 'x');
    EXPECT_EQ(read_all("a\n" + longest + ",b").at(1).at(0).size(), kMaxCsvCellLength);
    expect_failure("a\n" + longest + "x,b", "line 2: a cell is longer than 131,072 characters");
    expect_failure("a\n\"" + longest + "\"\"\"", "line 2: a cell is longer than 131,072 characters");
    // Two-byte characters: the limit counts characters, not bytes.
    std::string accented;
    for (std::size_t i = 0; i < kMaxCsvCellLength; ++i) accented += "\xC3\xA9";
    EXPECT_EQ(read_all(accented).at(0).at(0).size(), 2 * kMaxCsvCellLength);
}

}  // namespace
}  // namespace quillmere
