#include "report/output_formats.h"

#include <algorithm>
#include <stdexcept>

#include "core/text.h"

namespace quillmere {

std::string_view output_format_name(OutputFormat format) {
    switch (format) {
    case OutputFormat::consolidated: return "consolidated";
    case OutputFormat::ofx: return "ofx";
    case OutputFormat::qif: return "qif";
    case OutputFormat::ynab: return "ynab";
    case OutputFormat::hledger: return "hledger";
    case OutputFormat::beancount: return "beancount";
    case OutputFormat::xlsx: return "xlsx";
    }
    return {};
}

bool is_account_format(OutputFormat format) {
    return format != OutputFormat::consolidated && format != OutputFormat::xlsx;
}

std::string_view output_format_title(OutputFormat format) {
    switch (format) {
    case OutputFormat::consolidated: return "consolidated CSV";
    case OutputFormat::ofx: return "OFX";
    case OutputFormat::qif: return "QIF";
    case OutputFormat::ynab: return "YNAB CSV";
    case OutputFormat::hledger: return "hledger journal";
    case OutputFormat::beancount: return "beancount";
    case OutputFormat::xlsx: return "Excel workbook";
    }
    return {};
}

std::vector<OutputFormat> read_output_formats(std::string_view comma_list) {
    std::vector<OutputFormat> formats;
    std::size_t start = 0;
    while (start <= comma_list.size()) {
        const std::size_t comma = std::min(comma_list.find(',', start), comma_list.size());
        const std::string name = ascii_lower(trim(comma_list.substr(start, comma - start)));
        const auto* known = std::find_if(std::begin(kAllOutputFormats), std::end(kAllOutputFormats),
                                         [&](OutputFormat f) { return output_format_name(f) == name; });
        if (known == std::end(kAllOutputFormats)) {
            std::string names;
            for (OutputFormat f : kAllOutputFormats) {
                if (!names.empty()) names += ", ";
                names += output_format_name(f);
            }
            throw std::invalid_argument(
                (name.empty() ? std::string("an empty format name") : "unknown format \"" + name + "\"") +
                "; the formats are " + names);
        }
        if (std::find(formats.begin(), formats.end(), *known) == formats.end()) formats.push_back(*known);
        start = comma + 1;
    }
    return formats;
}

}  // namespace quillmere
