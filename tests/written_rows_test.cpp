#include "outputs/written_rows.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "outputs/consolidated_file.h"
#include "parsers/transaction_row.h"

namespace quillmere {
namespace {

using ::testing::ElementsAre;

TEST(WrittenRows, FindsTheRecordsOfTheWriterWithEitherLineEnd) {
    std::vector<TransactionRow> rows = {
        {"a.pdf", "12-3", "2024/03/01", "SALARY", std::nullopt, 500.0, 1500.0, "SGD"},
        {"b.csv", "9", "2024/03/02", "say \"hi\", then\nmore", 1.25, std::nullopt, 1498.75, "SGD"},
        {"b.csv", "9", "2024/03/03", "", 0.1, std::nullopt, -3.0, "USD"},
    };
    for (const std::string_view line_end : {"\n", "\r\n"}) {
        const std::string bytes = consolidated_csv(rows, line_end);
        const WrittenRows written(bytes);
        ASSERT_EQ(written.size(), 3u) << (line_end.size() == 2 ? "CR LF" : "LF");
        EXPECT_THAT(written.header(), ElementsAre("Source File Name", "Account Number", "Transaction Date",
                                                  "Description", "Withdrawal Amount", "Deposit Amount",
                                                  "Balance", "Currency"));
        EXPECT_THAT(written.cells(1), ElementsAre("b.csv", "9", "2024/03/02", "say \"hi\", then\nmore", "1.25", "",
                                                  "1498.75", "SGD"));
        EXPECT_THAT(written.cells(2), ElementsAre("b.csv", "9", "2024/03/03", "", "0.1", "", "-3.0", "USD"));
        EXPECT_TRUE(written.contains(0, "salary"));
        EXPECT_TRUE(written.contains(1, "SAY \"\"HI"));  // the record's own text, as written
        EXPECT_FALSE(written.contains(2, "salary"));
    }
}

TEST(WrittenRows, AFileWithoutRowsOrCutShortHasWhatIsThere) {
    EXPECT_EQ(WrittenRows("").size(), 0u);
    EXPECT_EQ(WrittenRows("Source File Name,Currency\n").size(), 0u);
    const WrittenRows cut("h1,h2\nx,1\ny,2");  // no line end after the last record
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_THAT(cut.cells(1), ElementsAre("y", "2"));
}

TEST(AmountForReading, TwoDecimalsAndThousandsSeparatorsFromTheCellsText) {
    const std::pair<const char*, const char*> cases[] = {
        {"0.0", "0.00"},          {"1500.0", "1,500.00"},      {"-1234567.5", "-1,234,567.50"},
        {"999.99", "999.99"},     {"1000", "1,000.00"},        {"", ""},
        {"abc", "abc"},           {"123456789012.34", "123,456,789,012.34"},
    };
    for (const auto& [cell, shown] : cases) EXPECT_EQ(amount_for_reading(cell, ",", "."), shown) << cell;
    EXPECT_EQ(amount_for_reading("-1234.5", ".", ","), "-1.234,50");
}

}  // namespace
}  // namespace quillmere
