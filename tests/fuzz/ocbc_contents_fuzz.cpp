// Any file contents: the OCBC reader gives rows or a failure, never a crash,
// and its rows come newest first with their balances rounded to cents.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/number_text.h"
#include "parsers/ocbc/account_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto rows = quillmere::OCBCParser::parse_contents(
            "fuzz.csv", std::string(reinterpret_cast<const char*>(data), size));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& row = rows[i];
            if (i > 0 && rows[i - 1].transaction_date < row.transaction_date) std::abort();
            if (std::isfinite(row.balance) && quillmere::round_to_cents(row.balance) != row.balance)
                std::abort();
            if (row.withdrawal_amount && !(*row.withdrawal_amount > 0)) std::abort();
            if (row.deposit_amount && !(*row.deposit_amount > 0)) std::abort();
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
