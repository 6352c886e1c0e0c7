// Office Open XML workbooks: a zip (read with libzip) of XML parts (read
// with expat as they unpack). The parts read are the workbook (its sheets
// and date system), its relationships, the shared strings, the styles (which
// cells are dates) and each sheet.
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>
#include <unordered_map>

#include "core/text.h"
#include "sources/workbook.h"

namespace quillmere {
namespace {

constexpr std::uint32_t kLastRow = 1'048'576;
constexpr std::uint32_t kLastColumn = 16'384;
// Excel's own limit is 32,767 characters; four bytes each at most in UTF-8.
constexpr std::size_t kLongestCell = 4 * 32'767;

struct ZipArchive {
    zip_t* archive = nullptr;
    ~ZipArchive() {
        if (archive != nullptr) zip_discard(archive);
    }
};

// Unpacks the parts of one archive, counting every byte against the limits.
class PartReader {
public:
    PartReader(std::string_view bytes, const WorkbookLimits& limits)
        : allowed_(std::min<std::uint64_t>(limits.max_unpacked_bytes,
                                           std::max<std::uint64_t>(bytes.size(), 1) * limits.max_unpack_ratio)) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source != nullptr) {
            zip_.archive = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (zip_.archive == nullptr) zip_source_free(source);
        }
        zip_error_fini(&error);
        if (zip_.archive == nullptr) throw WorkbookUnreadable("the workbook is damaged: its zip archive does not open");
    }

    bool has(const std::string& name) const { return zip_name_locate(zip_.archive, name.c_str(), 0) >= 0; }

    // Hands the part's bytes to `take` a piece at a time, until it says it
    // wants no more; false when there is no such part.
    bool read(const std::string& name, const std::function<bool(const char*, std::size_t, bool last)>& take) {
        const zip_int64_t index = zip_name_locate(zip_.archive, name.c_str(), 0);
        if (index < 0) return false;
        zip_file_t* file = zip_fopen_index(zip_.archive, static_cast<zip_uint64_t>(index), 0);
        if (file == nullptr)
            throw WorkbookUnreadable("the workbook is damaged: its part " + name + " does not unpack (" +
                                     zip_strerror(zip_.archive) + ")");
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closing(file, zip_fclose);
        std::string chunk(64 * 1024, '\0');
        for (;;) {
            const zip_int64_t got = zip_fread(file, chunk.data(), chunk.size());
            if (got < 0)
                throw WorkbookUnreadable("the workbook is damaged: its part " + name + " does not unpack (" +
                                         zip_file_strerror(file) + ")");
            unpacked_ += static_cast<std::uint64_t>(got);
            if (unpacked_ > allowed_)
                throw WorkbookUnreadable("the workbook unpacks to more than " + std::to_string(allowed_ >> 20) +
                                         " MiB, far more than a statement holds: it is damaged or not a real export");
            if (!take(chunk.data(), static_cast<std::size_t>(got), got == 0) || got == 0) return true;
        }
    }

private:
    ZipArchive zip_;
    std::uint64_t allowed_;
    std::uint64_t unpacked_ = 0;
};

// An XML part read with expat: the handlers see local names (no prefix).
// Handlers must not throw through expat, which is C: a handler's failure is
// kept, every later handler returns at once, and the reading ends with it
// after the piece being parsed.
class XmlPart {
public:
    using Attributes = const XML_Char**;
    std::function<void(std::string_view name, Attributes attributes)> on_start;
    std::function<void(std::string_view name)> on_end;
    std::function<void(std::string_view text)> on_text;
    // Asked after each piece: whether the rest of the part is wanted.
    std::function<bool()> wanted = [] { return true; };

    void read(PartReader& parts, const std::string& name, bool required) {
        const std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(
            XML_ParserCreate("UTF-8"), XML_ParserFree);
        if (!parser) throw std::bad_alloc();
        XML_SetUserData(parser.get(), this);
        XML_SetElementHandler(parser.get(), &XmlPart::started, &XmlPart::ended);
        XML_SetCharacterDataHandler(parser.get(), &XmlPart::text);
        const bool found = parts.read(name, [&](const char* bytes, std::size_t size, bool last) {
            const bool parsed = XML_Parse(parser.get(), bytes, static_cast<int>(size), last ? 1 : 0) != XML_STATUS_ERROR;
            if (!failure_.empty()) throw WorkbookUnreadable(failure_);
            if (!parsed)
                throw WorkbookUnreadable("the workbook is damaged: " + name + " line " +
                                         std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                                         XML_ErrorString(XML_GetErrorCode(parser.get())));
            return wanted();
        });
        if (!found && required) throw WorkbookUnreadable("the workbook is damaged: it has no part " + name);
    }

    static std::string_view local_name(const XML_Char* name) {
        const std::string_view whole(name);
        const std::size_t colon = whole.rfind(':');
        return colon == std::string_view::npos ? whole : whole.substr(colon + 1);
    }

    static std::optional<std::string_view> attribute(Attributes attributes, std::string_view wanted) {
        for (std::size_t i = 0; attributes[i] != nullptr; i += 2)
            if (local_name(attributes[i]) == wanted) return std::string_view(attributes[i + 1]);
        return std::nullopt;
    }

private:
    static void XMLCALL started(void* self, const XML_Char* name, const XML_Char** attributes) {
        auto& part = *static_cast<XmlPart*>(self);
        if (!part.failure_.empty() || !part.on_start) return;
        try {
            part.on_start(local_name(name), attributes);
        } catch (const std::exception& failure) {
            part.failure_ = failure.what();
        }
    }
    static void XMLCALL ended(void* self, const XML_Char* name) {
        auto& part = *static_cast<XmlPart*>(self);
        if (!part.failure_.empty() || !part.on_end) return;
        try {
            part.on_end(local_name(name));
        } catch (const std::exception& failure) {
            part.failure_ = failure.what();
        }
    }
    static void XMLCALL text(void* self, const XML_Char* text, int length) {
        auto& part = *static_cast<XmlPart*>(self);
        if (!part.failure_.empty() || !part.on_text) return;
        try {
            part.on_text(std::string_view(text, static_cast<std::size_t>(length)));
        } catch (const std::exception& failure) {
            part.failure_ = failure.what();
        }
    }

    std::string failure_;
};

std::optional<std::uint32_t> whole_number(std::string_view text) {
    std::uint32_t value = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec != std::errc{} || read.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// A cell reference "BC12" as its column and row, both from 1.
std::optional<std::pair<std::uint32_t, std::uint32_t>> cell_reference(std::string_view reference) {
    std::uint32_t column = 0;
    std::size_t at = 0;
    while (at < reference.size() && reference[at] >= 'A' && reference[at] <= 'Z' && at < 3)
        column = column * 26 + static_cast<std::uint32_t>(reference[at++] - 'A' + 1);
    const auto row = whole_number(reference.substr(at));
    if (at == 0 || !row || *row == 0 || *row > kLastRow || column > kLastColumn) return std::nullopt;
    return std::pair{column, *row};
}

struct Sheet {
    std::string name;
    std::string part;
};

// The workbook part's sheets, with their parts found through its
// relationships, and whether it counts days from 1904.
struct WorkbookParts {
    std::vector<Sheet> sheets;
    bool system_1904 = false;
    std::string shared_strings = "xl/sharedStrings.xml";
    std::string styles = "xl/styles.xml";
};

// A relationship's target, relative to xl/ or absolute from the zip's root.
std::string part_path(std::string_view target) {
    if (target.starts_with('/')) return std::string(target.substr(1));
    std::string path = "xl/";
    while (target.starts_with("../")) target.remove_prefix(3);
    return path + std::string(target);
}

WorkbookParts read_workbook_parts(PartReader& parts) {
    WorkbookParts workbook;
    std::vector<std::pair<std::string, std::string>> sheet_ids;  // name, relationship id
    XmlPart book;
    book.on_start = [&](std::string_view name, XmlPart::Attributes attributes) {
        if (name == "workbookPr") {
            const auto flag = XmlPart::attribute(attributes, "date1904");
            workbook.system_1904 = flag && (*flag == "1" || *flag == "true");
        } else if (name == "sheet") {
            sheet_ids.emplace_back(std::string(XmlPart::attribute(attributes, "name").value_or("")),
                                   std::string(XmlPart::attribute(attributes, "id").value_or("")));
        }
    };
    book.read(parts, "xl/workbook.xml", true);

    std::unordered_map<std::string, std::string> targets;
    XmlPart relationships;
    relationships.on_start = [&](std::string_view name, XmlPart::Attributes attributes) {
        if (name != "Relationship") return;
        const auto id = XmlPart::attribute(attributes, "Id");
        const auto target = XmlPart::attribute(attributes, "Target");
        const auto type = XmlPart::attribute(attributes, "Type");
        if (!id || !target) return;
        targets[std::string(*id)] = part_path(*target);
        if (type && type->ends_with("/sharedStrings")) workbook.shared_strings = part_path(*target);
        if (type && type->ends_with("/styles")) workbook.styles = part_path(*target);
    };
    relationships.read(parts, "xl/_rels/workbook.xml.rels", false);

    for (std::size_t i = 0; i < sheet_ids.size(); ++i) {
        const auto target = targets.find(sheet_ids[i].second);
        std::string part = target != targets.end() ? target->second
                                                   : "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
        workbook.sheets.push_back({sheet_ids[i].first, std::move(part)});
    }
    return workbook;
}

std::vector<std::string> read_shared_strings(PartReader& parts, const std::string& name,
                                             const WorkbookLimits& limits) {
    std::vector<std::string> strings;
    std::uint64_t bytes = 0;
    bool in_item = false;
    bool in_text = false;
    int phonetic = 0;  // a reading guide above East Asian text is not its text
    XmlPart part;
    part.on_start = [&](std::string_view element, XmlPart::Attributes) {
        if (element == "si") {
            in_item = true;
            strings.emplace_back();
        } else if (element == "rPh") {
            ++phonetic;
        } else if (element == "t") {
            in_text = in_item && phonetic == 0;
        }
    };
    part.on_end = [&](std::string_view element) {
        if (element == "si") in_item = false;
        if (element == "rPh") --phonetic;
        if (element == "t") in_text = false;
    };
    part.on_text = [&](std::string_view text) {
        if (!in_text) return;
        bytes += text.size();
        if (bytes > limits.max_text_bytes) throw WorkbookUnreadable("the workbook's shared strings are too large");
        strings.back().append(text);
    };
    part.read(parts, name, false);
    return strings;
}

// Which cell formats (by index) show dates.
std::vector<bool> read_date_styles(PartReader& parts, const std::string& name) {
    std::unordered_map<std::uint32_t, std::string> codes;
    std::vector<bool> dates;
    bool in_cell_formats = false;
    XmlPart part;
    part.on_start = [&](std::string_view element, XmlPart::Attributes attributes) {
        if (element == "numFmt") {
            const auto id = whole_number(XmlPart::attribute(attributes, "numFmtId").value_or(""));
            if (id) codes[*id] = std::string(XmlPart::attribute(attributes, "formatCode").value_or(""));
        } else if (element == "cellXfs") {
            in_cell_formats = true;
        } else if (element == "xf" && in_cell_formats) {
            const std::uint32_t id = whole_number(XmlPart::attribute(attributes, "numFmtId").value_or("0")).value_or(0);
            const auto code = codes.find(id);
            dates.push_back(is_date_number_format(id, code != codes.end() ? std::string_view(code->second) : ""));
        }
    };
    part.on_end = [&](std::string_view element) {
        if (element == "cellXfs") in_cell_formats = false;
    };
    part.read(parts, name, false);
    return dates;
}

// One sheet's cells as CSV text.
class SheetReader {
public:
    SheetReader(const std::vector<std::string>& strings, const std::vector<bool>& date_styles, bool system_1904,
                std::uint64_t max_bytes, std::uint64_t head_bytes)
        : strings_(strings), date_styles_(date_styles), system_1904_(system_1904), text_(max_bytes, head_bytes) {}

    std::string read(PartReader& parts, const Sheet& sheet) {
        sheet_ = &sheet;
        XmlPart part;
        part.on_start = [this](std::string_view element, XmlPart::Attributes attributes) {
            start(element, attributes);
        };
        part.on_end = [this](std::string_view element) { end(element); };
        part.on_text = [this](std::string_view text) {
            if (!collecting_) return;
            if (value_.size() + text.size() > kLongestCell)
                fail("cell " + reference_ + " holds more text than a cell can (32,767 characters)");
            value_.append(text);
        };
        part.wanted = [this] { return !text_.full(); };
        part.read(parts, sheet.part, true);
        return text_.finish();
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw WorkbookUnreadable("the workbook is damaged: sheet \"" + sheet_->name + "\", " + what);
    }

    void start(std::string_view element, XmlPart::Attributes attributes) {
        if (element == "row") {
            const auto number = XmlPart::attribute(attributes, "r");
            const auto row = number ? whole_number(*number) : std::optional(row_ + 1);
            if (!row || *row == 0 || *row > kLastRow || *row <= row_) fail("a row number is out of place");
            row_ = *row;
            column_ = 0;
        } else if (element == "c") {
            const auto reference = XmlPart::attribute(attributes, "r");
            if (reference) {
                const auto place = cell_reference(*reference);
                if (!place || place->second != row_) fail("cell " + std::string(*reference) + " is out of place");
                column_ = place->first;
            } else {
                ++column_;
            }
            if (column_ > kLastColumn) fail("a cell lies beyond the last column");
            type_ = std::string(XmlPart::attribute(attributes, "t").value_or("n"));
            style_ = whole_number(XmlPart::attribute(attributes, "s").value_or("0")).value_or(0);
            value_.clear();
            reference_ = std::string(reference.value_or(""));
        } else if (element == "v" || (element == "t" && type_ == "inlineStr")) {
            collecting_ = true;
        }
    }

    void end(std::string_view element) {
        if (element == "v" || element == "t") {
            collecting_ = false;
        } else if (element == "c") {
            text_.add(row_, column_, cell_text());
        }
    }

    std::string cell_text() const {
        if (type_ == "s") {
            const auto index = whole_number(trim(value_));
            if (!index || *index >= strings_.size())
                fail("cell " + reference_ + " refers to shared string " + std::string(trim(value_)) + " of " +
                     std::to_string(strings_.size()));
            return strings_[*index];
        }
        if (type_ == "b") return trim(value_) == "1" ? "TRUE" : "FALSE";
        if (type_ == "d") return value_.substr(0, 10);  // an ISO date and time
        if (type_ == "n") {
            if (trim(value_).empty()) return {};
            double number = 0;
            const std::string_view text = trim(value_);
            const auto read = std::from_chars(text.data(), text.data() + text.size(), number);
            if (read.ec != std::errc{} || read.ptr != text.data() + text.size()) return value_;
            if (style_ < date_styles_.size() && date_styles_[style_]) {
                if (const auto date = spreadsheet_date(number, system_1904_)) {
                    const std::string digits = std::to_string(*date);
                    return digits.substr(0, 4) + '-' + digits.substr(4, 2) + '-' + digits.substr(6, 2);
                }
            }
            return spreadsheet_number_text(number);
        }
        return value_;  // "str", "inlineStr", "e" (an error such as #N/A)
    }

    const std::vector<std::string>& strings_;
    const std::vector<bool>& date_styles_;
    bool system_1904_;
    SheetText text_;
    const Sheet* sheet_ = nullptr;
    std::uint32_t row_ = 0;
    std::uint32_t column_ = 0;
    std::string type_;
    std::uint32_t style_ = 0;
    std::string value_;
    std::string reference_;
    bool collecting_ = false;
};

}  // namespace

std::vector<WorkbookSheet> read_xlsx(std::string_view bytes, const WorkbookLimits& limits) {
    PartReader parts(bytes, limits);
    const WorkbookParts workbook = read_workbook_parts(parts);
    const std::vector<std::string> strings = read_shared_strings(parts, workbook.shared_strings, limits);
    const std::vector<bool> date_styles = read_date_styles(parts, workbook.styles);
    std::vector<WorkbookSheet> sheets;
    std::uint64_t text_bytes = 0;
    for (const Sheet& sheet : workbook.sheets) {
        // A chart sheet or a missing part holds no table.
        if (!parts.has(sheet.part)) continue;
        SheetReader reader(strings, date_styles, workbook.system_1904, limits.max_text_bytes - text_bytes,
                           limits.head_bytes);
        sheets.push_back({sheet.name, reader.read(parts, sheet)});
        text_bytes += sheets.back().csv.size();
    }
    if (std::all_of(sheets.begin(), sheets.end(), [](const WorkbookSheet& sheet) { return sheet.csv.empty(); }))
        throw WorkbookUnreadable("the workbook has no cells with anything in them");
    return sheets;
}

}  // namespace quillmere
