/*
 * Turns a finished run report into the text of one JSON document, and makes the UTC time stamp for
 * its header. Small helpers each build the value for one struct, and report_json calls them, joins
 * their values in a fixed key order and prints the whole. Nothing is kept between calls, but the
 * result depends on more than the arguments: input_json asks the file system about each input
 * while the document is built. A value that is absent is mostly written as null, so its key stays;
 * a transfer row's page and the categories of the run are left out instead.
 */
#include "report/report_json.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/number_text.h"
#include "core/platform.h"
#include "core/sha256.h"
#include "core/text.h"

namespace quillmere {
namespace {

// Keys in the order the README shows them.
using json = nlohmann::ordered_json;

// The words are what readers of the report compare with, so they do not follow a renamed
// enumerator by themselves; mapped already differs and is written as "layout". Without a default
// case a compiler can warn when a new kind has no word here; until it gets one it reads as
// "unsupported".
const char* kind_name(StatementKind kind) {
    switch (kind) {
        case StatementKind::dbs_pdf:
            return "dbs_pdf";
        case StatementKind::ocbc_csv:
            return "ocbc_csv";
        case StatementKind::ocbc_pdf:
            return "ocbc_pdf";
        case StatementKind::dbs_csv:
            return "dbs_csv";
        case StatementKind::uob_xls:
            return "uob_xls";
        case StatementKind::hsbc_csv:
            return "hsbc_csv";
        case StatementKind::citibank_csv:
            return "citibank_csv";
        case StatementKind::mapped:
            return "layout";
        case StatementKind::uob_pdf:
            return "uob_pdf";
        case StatementKind::citibank_pdf:
            return "citibank_pdf";
        case StatementKind::scb_pdf:
            return "scb_pdf";
        case StatementKind::hsbc_pdf:
            return "hsbc_pdf";
        case StatementKind::trust_pdf:
            return "trust_pdf";
        case StatementKind::unsupported:
            break;
    }
    return "unsupported";
}

// The failed case shares the return after the switch, so a value with no case of its own reads as
// "failed" and not as "ok".
const char* outcome_name(FileOutcome outcome) {
    switch (outcome) {
        case FileOutcome::ok:
            return "ok";
        case FileOutcome::no_rows:
            return "no_rows";
        case FileOutcome::skipped:
            return "skipped";
        case FileOutcome::not_read:
            return "not read";
        case FileOutcome::failed:
            break;
    }
    return "failed";
}

// Texts from files and file names may hold bytes that are not UTF-8.
json text(std::string_view value) { return repair_utf8(value); }

// Empty stands for "not known" here and becomes null. Where an empty text should stay a text,
// text() is used directly, as for a section's account.
json optional_text(std::string_view value) { return value.empty() ? json(nullptr) : text(value); }

// Money exactly, as the statements print it: "303651.60".
json money(const std::optional<long long>& cents) {
    // Asks whether there is an amount, not whether it differs from zero: a balance of 0 cents is
    // still written as money, and null is kept for an amount nobody could read or work out.
    return cents ? json(cents_text(*cents)) : json(nullptr);
}

// Page 0 means that no page is known and becomes null. The withdrawals and deposits are plain
// sums, so they are written as money even when nothing was added to them; the two balances may be
// null.
json section_json(const SectionReport& section) {
    return {
        {"account", text(section.account)},
        {"currency", text(section.currency)},
        {"first_page", section.first_page != 0 ? json(section.first_page) : json(nullptr)},
        {"rows", section.rows},
        {"first_date", optional_text(section.first_date)},
        {"last_date", optional_text(section.last_date)},
        {"opening_balance", money(section.opening_balance_cents)},
        {"closing_balance", money(section.closing_balance_cents)},
        {"withdrawals", money(section.withdrawal_cents)},
        {"deposits", money(section.deposit_cents)},
        {"checks", {{"made", section.checks_made}, {"failed", section.checks_failed}}},
    };
}

// Section, page and line are counted from 1, so 0 is free to mean "none" and becomes null. Section
// 2 is the second entry of the same file's "sections" array, which is why that array has to keep
// the report's order.
json finding_json(const Finding& finding) {
    return {
        {"check", finding.check},
        {"account", optional_text(finding.account)},
        {"currency", optional_text(finding.currency)},
        {"section", finding.section != 0 ? json(finding.section) : json(nullptr)},
        {"page", finding.page != 0 ? json(finding.page) : json(nullptr)},
        {"line", finding.line != 0 ? json(finding.line) : json(nullptr)},
        {"text", text(finding.text)},
    };
}

// Which file exactly was read: where it is, its size and its digest.
json input_json(const std::string& path) {
    // The three keys are there from the start, so whichever step below fails, its key stays in
    // place with null.
    json input = {{"absolute_path", nullptr}, {"size", nullptr}, {"sha256", nullptr}};
    const std::filesystem::path file = platform::path_from_utf8(path);
    std::error_code failure;
    // The overloads that take an error_code report a failure instead of throwing, so an input that
    // has gone does not cost the run its report.
    const std::filesystem::path absolute = std::filesystem::absolute(file, failure);
    if (!failure) input["absolute_path"] = text(platform::utf8_from_path(absolute.lexically_normal()));
    // A folder, a pipe or a missing file stops here with its absolute path but no size or digest;
    // reading a pipe to its end could block.
    if (!std::filesystem::is_regular_file(file, failure)) return input;
    const auto size = std::filesystem::file_size(file, failure);
    // On failure file_size returns the largest value of its type, which must not reach the report
    // as a size.
    if (!failure) input["size"] = size;
    try {
        input["sha256"] = sha256_of_file(file);
    } catch (const std::exception&) {
        // Unreadable now: the report says so with null.
    }
    return input;
}

json file_json(const FileReport& file) {
    // Made as an array outright: a default json value is null, and a file without sections would
    // then show null instead of [].
    json sections = json::array();
    for (const SectionReport& section : file.sections) sections.push_back(section_json(section));
    json findings = json::array();
    for (const Finding& finding : file.findings) findings.push_back(finding_json(finding));
    json entry = {{"path", text(file.path)}};
    // update() appends keys that are not there yet, so the file system's facts come right after
    // the path and the keys below follow them.
    entry.update(input_json(file.path));
    entry.update(json{
        {"kind", kind_name(file.kind)},
        {"format", optional_text(file.format)},
        {"layout_file", optional_text(file.layout_file)},
        {"outcome", outcome_name(file.outcome)},
        {"rows", file.rows},
        {"pending_rows", file.pending_rows},
        {"read_from_pictures", file.pages_read_from_pictures},
        {"reason", optional_text(file.reason)},
        {"checks", {{"made", file.checks_made}, {"failed", file.findings.size()}}},
        {"sections", sections},
        {"findings", findings},
    });
    return entry;
}

// The half's file is an index into report.files and must be within it. The entry is built in steps
// because the page key, when there is one, stands between "file" and "line"; the line is written
// either way, as null when it is 0.
json half_json(const RunReport& report, const TransferHalf& half) {
    json entry = {{"file", text(report.files[half.file].path)}};
    if (half.place.page != 0) entry["page"] = half.place.page;
    entry.update(json{
        {"line", half.place.line != 0 ? json(half.place.line) : json(nullptr)},
        {"account", text(half.account)},
        {"date", text(half.date)},
    });
    return entry;
}

json transfers_json(const RunReport& report) {
    json pairs = json::array();
    for (const TransferPair& pair : report.transfers) {
        pairs.push_back({
            {"out", half_json(report, pair.out)},
            {"in", half_json(report, pair.in)},
            {"amount", cents_text(pair.amount_cents)},
            {"currency", text(pair.currency)},
            {"days", pair.days},
        });
    }
    return pairs;
}

// Unlike a matched pair, a group can hold several rows on one side, so its rows go into one array
// and each says which side it is on.
json possible_transfers_json(const RunReport& report) {
    json groups = json::array();
    for (const PossibleTransfer& possible : report.possible_transfers) {
        json rows = json::array();
        for (const TransferHalf& half : possible.rows) {
            json row = half_json(report, half);
            row["side"] = half.side == TransferSide::out ? "out" : "in";
            rows.push_back(std::move(row));
        }
        // The library takes a list of two items as a key and its value when it is pushed to an
        // object. Here the target is an array, so the list becomes one object with two keys.
        groups.push_back({{"rows", rows}, {"why", text(possible.why)}});
    }
    return groups;
}

// Of a password the report tells only whether one was given; RunOptions does not carry the
// password itself.
json options_json(const RunOptions& options) {
    return {
        {"strict", options.strict},
        {"skip_overlaps", options.skip_overlaps},
        {"pdf_time_limit_seconds", options.pdf_time_limit_seconds},
        {"output_dir", optional_text(options.output_dir)},
        {"password_given", options.password_given},
        {"formats", options.formats},
        {"keep_going", options.keep_going},
        {"transfers", options.transfers},
    };
}

}  // namespace

// The overlaps' file numbers must be valid indexes into report.files, since the paths are looked
// up through them.
std::string report_json(const RunReport& report, const ReportHeader& header) {
    json files = json::array();
    for (const FileReport& file : report.files) files.push_back(file_json(file));
    json overlaps = json::array();
    for (const Overlap& overlap : report.overlaps) {
        // The offset is the later balance less the earlier one: 100.00 in the earlier file and
        // 125.00 in the later one give 2500 cents, written as "25.00". An offset of 0 means the
        // rows match exactly and is written as null.
        overlaps.push_back({
            {"earlier_file", text(report.files[overlap.earlier_file].path)},
            {"later_file", text(report.files[overlap.later_file].path)},
            {"rows", overlap.rows},
            {"first_date", text(overlap.first_date)},
            {"last_date", text(overlap.last_date)},
            {"balance_offset", overlap.balance_offset_cents != 0
                                   ? json(cents_text(overlap.balance_offset_cents))
                                   : json(nullptr)},
            {"left_out", overlap.left_out},
        });
    }
    json written = json::array();
    for (const WrittenOutput& output : report.written) {
        written.push_back({
            {"format", std::string(output_format_name(output.format))},
            {"path", text(platform::utf8_from_path(output.path))},
            {"rows", output.rows},
        });
    }
    json document = {
        {"program", {{"name", header.program_name}, {"version", header.version}}},
        {"schema", kReportSchema},
        {"started", header.started},
        {"options", options_json(header.options)},
        {"written_file", report.written_file ? text(platform::utf8_from_path(*report.written_file))
                                             : json(nullptr)},
        {"rows_written", report.rows_written},
        {"written", written},
        {"fallback_reason", report.fallback_reason ? text(*report.fallback_reason) : json(nullptr)},
        {"failure", optional_text(report.run_failure)},
        {"files", files},
        {"overlaps", overlaps},
        {"transfers", transfers_json(report)},
        {"possible_transfers", possible_transfers_json(report)},
    };
    // Only a run that gave its rows categories has them.
    if (!report.category_counts.empty()) {
        json categories = json::array();
        for (const CategoryCount& count : report.category_counts)
            categories.push_back({{"category", text(count.category)}, {"rows", count.rows}});
        // Added after the fixed keys, so their order is the same with and without it.
        document["categories"] = categories;
    }
    // dump() throws on a string that is not UTF-8, so a new key whose text comes from a file or a
    // path has to go through text() first.
    return document.dump(2) + "\n";
}

std::string utc_timestamp_now() {
    using namespace std::chrono;
    // system_clock counts from 1970 in UTC, so the local time zone plays no part.
    const auto now = floor<seconds>(system_clock::now());
    // Midnight of the same day; what is left of now is the time of day. At 10:15:00 that is 36900
    // seconds, which hh_mm_ss splits into 10, 15 and 0.
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char text[32];
    // The calendar types are classes and the counts may be wider than int, so each is cast to
    // exactly what its format letter reads. With a four-digit year the text takes 20 characters
    // and its closing zero.
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

}  // namespace quillmere
