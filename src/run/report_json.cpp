/*
 * Turns a run's report into one JSON document, built from the inside out: sections and findings go
 * into their file's object, files and overlaps into the top one. Values that are not there are
 * written as null, so the keys stay the same from report to report. Texts that may come from
 * outside pass through text() first, because the JSON library throws on invalid UTF-8 when it
 * writes the document.
 */
#include "run/report_json.h"

#include <nlohmann/json.hpp>

#include "core/platform.h"
#include "core/text.h"

namespace quillmere {
namespace {

// Keys in the order the README shows them.
using json = nlohmann::ordered_json;

// Without a default, a compiler can warn when a new kind has no case here; a value outside the
// enum ends as "unsupported".
const char* kind_name(StatementKind kind) {
    switch (kind) {
        case StatementKind::dbs_pdf:
            return "dbs_pdf";
        case StatementKind::ocbc_csv:
            return "ocbc_csv";
        case StatementKind::unsupported:
            break;
    }
    return "unsupported";
}

// The names are part of the output, so a changed one reaches whoever reads the JSON. A value
// outside the enum ends as "failed".
const char* outcome_name(FileOutcome outcome) {
    switch (outcome) {
        case FileOutcome::ok:
            return "ok";
        case FileOutcome::no_rows:
            return "no_rows";
        case FileOutcome::skipped:
            return "skipped";
        case FileOutcome::failed:
            break;
    }
    return "failed";
}

// Texts from files and file names may hold bytes that are not UTF-8.
json text(std::string_view value) { return repair_utf8(value); }

// Keeps an unknown balance apart from a balance of 0. The library also writes a number that is not
// finite as null.
json optional_amount(const std::optional<double>& amount) {
    return amount ? json(*amount) : json(nullptr);
}

json section_json(const SectionReport& section) {
    // A braced list of pairs that each start with a string becomes an object, which is also how
    // `checks` gets its two inner keys.
    return {
        {"account", text(section.account)},
        {"currency", text(section.currency)},
        {"rows", section.rows},
        {"first_date", text(section.first_date)},
        {"last_date", text(section.last_date)},
        {"opening_balance", optional_amount(section.opening_balance)},
        {"closing_balance", optional_amount(section.closing_balance)},
        {"withdrawals", section.withdrawals},
        {"deposits", section.deposits},
        {"checks", {{"made", section.checks_made}, {"failed", section.checks_failed}}},
    };
}

json finding_json(const Finding& finding) {
    // Page and line use 0 for none, shown as null. A finding about a whole section, such as
    // "section_sum", has null for both.
    return {
        {"check", finding.check},
        {"page", finding.page != 0 ? json(finding.page) : json(nullptr)},
        {"line", finding.line != 0 ? json(finding.line) : json(nullptr)},
        {"text", text(finding.text)},
    };
}

json file_json(const FileReport& file) {
    // Made as an array from the start, so a file without sections gives [] and not null.
    json sections = json::array();
    for (const SectionReport& section : file.sections) sections.push_back(section_json(section));
    json findings = json::array();
    for (const Finding& finding : file.findings) findings.push_back(finding_json(finding));
    return {
        {"path", text(file.path)},
        {"kind", kind_name(file.kind)},
        {"outcome", outcome_name(file.outcome)},
        {"rows", file.rows},
        {"reason", file.reason.empty() ? json(nullptr) : text(file.reason)},
        {"sections", sections},
        {"findings", findings},
    };
}

}  // namespace

std::string report_json(const RunReport& report) {
    json files = json::array();
    for (const FileReport& file : report.files) files.push_back(file_json(file));
    json overlaps = json::array();
    // An overlap names its files by index, so `report.files` must be in the order in which the
    // overlap finder was given file numbers, and hold every index used; the lookup does not check
    // the range.
    for (const Overlap& overlap : report.overlaps) {
        overlaps.push_back({
            {"earlier_file", text(report.files[overlap.earlier_file].path)},
            {"later_file", text(report.files[overlap.later_file].path)},
            {"rows", overlap.rows},
            {"first_date", text(overlap.first_date)},
            {"last_date", text(overlap.last_date)},
            {"left_out", overlap.left_out},
        });
    }
    // Both branches of each choice must be json, hence json(nullptr) instead of a bare nullptr.
    const json document = {
        {"written_file", report.written_file ? text(platform::utf8_from_path(*report.written_file))
                                             : json(nullptr)},
        {"rows_written", report.rows_written},
        {"fallback_reason", report.fallback_reason ? text(*report.fallback_reason) : json(nullptr)},
        {"failure", report.run_failure.empty() ? json(nullptr) : text(report.run_failure)},
        {"files", files},
        {"overlaps", overlaps},
    };
    // Indented by two spaces, with a line end after the last brace.
    return document.dump(2) + "\n";
}

}  // namespace quillmere
