#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/run_report.h"

namespace quillmere {

// How the run was asked for, as the report states it.
struct RunOptions {
    bool strict = false;
    bool skip_overlaps = false;
    double pdf_time_limit_seconds = 60;  // 0: no limit
    std::string output_dir;              // empty: the default folder
    bool password_given = false;
    std::vector<std::string> formats{"consolidated"};
    bool keep_going = false;  // a file that fails is skipped
    bool transfers = true;    // rows were matched as transfers between the person's accounts
};

// What the report says of itself besides the run.
struct ReportHeader {
    std::string program_name;
    std::string version;
    std::string started;  // ISO 8601, UTC
    RunOptions options;
};

// The layout's version, raised when a key changes its meaning or goes.
inline constexpr int kReportSchema = 1;

// The run report as JSON text (the README shows its layout). Each input's
// absolute path, size and SHA-256 are read from the file system now; null
// where the file cannot be read.
std::string report_json(const RunReport& report, const ReportHeader& header);

// The time now as 2026-12-15T10:15:00Z.
std::string utc_timestamp_now();

}  // namespace quillmere
