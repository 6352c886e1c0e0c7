#pragma once

#include <string>

#include "parsers/csv_export.h"
#include "parsers/mapped/mapped_layout.h"
#include "parsers/statement_facts.h"
#include "parsers/transaction_row.h"

namespace quillmere {

// Whether a file's first records are laid out as `layout` says: its header
// titles (or, without a header, the number and kinds of its records' cells)
// and its marker texts above the table.
Recognition recognise_mapped_export(const MappedLayout& layout, const CsvHead& head);

// The table of a file laid out as `layout`. Throws LayoutError when the
// header lacks a column the layout names, or the layout's date format does
// not read the first row's date; ExportLayoutMismatch when no header or no
// record of the layout is found; std::runtime_error for bytes that are not
// CSV text.
ExportListing read_mapped_listing(ByteSource& source, const MappedLayout& layout);

// The account, currency and balance of a file read as `layout`.
ExportSummary summarise_mapped_export(const MappedLayout& layout, const ExportListing& listing);

// Reads a file as `layout` says, as the built-in exports are read: a file
// that does not fit gives no rows and its reason to `facts`.
void parse_mapped_export(StatementSource& source, const MappedLayout& layout, RowSink& sink,
                         StatementFacts* facts);

}  // namespace quillmere
