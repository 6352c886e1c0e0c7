#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// A file's bank and type; its exact form is a StatementFormat.
// A PDF file is taken for a DBS one until its first page says otherwise.
enum class StatementKind {
    dbs_pdf, ocbc_csv, dbs_csv, ocbc_pdf, uob_xls, hsbc_csv, citibank_csv, mapped, uob_pdf, citibank_pdf, scb_pdf, hsbc_pdf, trust_pdf, unsupported };
// `mapped`: read through a layout a person mapped.

// Whether files of `kind` are PDF statements (of any bank), not exports.
bool is_pdf_statement_kind(StatementKind kind);

// The extension of the path's final component, lower-cased, with its point:
// empty when the component has no point or only points before its last one.
std::string file_extension(std::string_view path);

// Only the path's text decides; the file is not opened.
StatementKind statement_kind(std::string_view path);

}  // namespace quillmere
