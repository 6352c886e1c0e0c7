#pragma once

#include <string>

#include "run/run_report.h"

namespace quillmere {

// The run report as JSON text (the README shows its layout).
std::string report_json(const RunReport& report);

}  // namespace quillmere
