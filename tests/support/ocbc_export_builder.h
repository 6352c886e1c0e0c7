#pragma once

#include <ostream>
#include <string>

namespace quillmere::fixtures {

// Writes a made-up OCBC transaction export of `row_count` rows, newest first,
// with the preamble OCBC puts above its table (account details, available and
// ledger balance), amounts with thousands separators and some descriptions of
// two lines. The same arguments give the same bytes.
void write_ocbc_export(std::ostream& out, long long row_count, unsigned seed = 1);

std::string ocbc_export(long long row_count, unsigned seed = 1);

}  // namespace quillmere::fixtures
