// Office Open XML workbooks: a zip (read with libzip) of XML parts, read as
// they unpack: the sheets and the shared strings by the plain XML reader
// (expat where it declines), the workbook (its sheets and date system), its
// relationships and the styles (which cells are dates) by expat.
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>
#include <unordered_map>

#include "core/text.h"
#include "sources/plain_xml.h"
#include "sources/workbook.h"

namespace quillmere {
namespace {

// Rows and columns count from 1, so both limits are themselves valid: column 16,384 is XFD (24 *
// 676 + 6 * 26 + 4).
constexpr std::uint32_t kLastRow = 1'048'576;
constexpr std::uint32_t kLastColumn = 16'384;
// Excel's own limit is 32,767 characters; four bytes each at most in UTF-8.
constexpr std::size_t kLongestCell = 4 * 32'767;

// Owns the open archive and lets go of it without writing anything back. The null check matters
// when opening failed and PartReader's constructor throws. A copy would discard the same archive
// twice, so pass the reader by reference.
struct ZipArchive {
    zip_t* archive = nullptr;
    ~ZipArchive() {
        if (archive != nullptr) zip_discard(archive);
    }
};

// Unpacks the parts of one archive, counting every byte against the limits.
class PartReader {
public:
    // The allowance is the smaller of a fixed cap and a multiple of the zipped size: with a ratio
    // of 100, a file of 10,000 bytes may unpack to 1,000,000 unless the cap is lower. An empty
    // file counts as one byte. libzip reads `bytes` in place (the 0 below means it neither owns
    // nor frees them), so they must outlive this reader.
    PartReader(std::string_view bytes, const WorkbookLimits& limits)
        : allowed_(std::min<std::uint64_t>(limits.max_unpacked_bytes,
                                           std::max<std::uint64_t>(bytes.size(), 1) * limits.max_unpack_ratio)) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source != nullptr) {
            zip_.archive = zip_open_from_source(source, ZIP_RDONLY, &error);
            // An opened archive takes over the source and frees it when discarded. After a failed
            // open the source is still ours, so it is freed here and nowhere else.
            if (zip_.archive == nullptr) zip_source_free(source);
        }
        zip_error_fini(&error);
        if (zip_.archive == nullptr) throw WorkbookUnreadable("the workbook is damaged: its zip archive does not open");
    }

    bool has(const std::string& name) const { return zip_name_locate(zip_.archive, name.c_str(), 0) >= 0; }
    // How many bytes the part says it unpacks to (0 when it does not say),
    // no more than may be unpacked: what to make room for.
    std::uint64_t unpacked_size(const std::string& name) const {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The size is what the zip's directory states, which may be absent; the valid bits tell
        // whether the field was filled in at all.
        if (zip_stat(zip_.archive, name.c_str(), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) return 0;
        // Capped at what is left of the allowance, so a false size cannot make a caller reserve
        // more than could ever be read. The inner min keeps the subtraction from wrapping below
        // zero.
        return std::min<std::uint64_t>(stat.size, allowed_ - std::min(allowed_, unpacked_));
    }
    // How many bytes were unpacked so far, and going back to that count for
    // a part that is read again.
    std::uint64_t unpacked() const { return unpacked_; }
    // Without this, a large part that the plain reader gives up on would count twice and could
    // break the limit on its own.
    void recount_from(std::uint64_t unpacked) { unpacked_ = unpacked; }

    // Hands the part's bytes to `take` a piece at a time, until it says it
    // wants no more; false when there is no such part.
    bool read(const std::string& name, const std::function<bool(const char*, std::size_t, bool last)>& take) {
        const zip_int64_t index = zip_name_locate(zip_.archive, name.c_str(), 0);
        if (index < 0) return false;
        zip_file_t* file = zip_fopen_index(zip_.archive, static_cast<zip_uint64_t>(index), 0);
        if (file == nullptr)
            throw WorkbookUnreadable("the workbook is damaged: its part " + name + " does not unpack (" +
                                     zip_strerror(zip_.archive) + ")");
        // Closes the part on each way out, including the throws below and any thrown by `take`.
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closing(file, zip_fclose);
        std::string chunk(64 * 1024, '\0');
        for (;;) {
            // libzip gives 0 at the end of the part and a negative number on failure. The empty
            // last piece is still handed to `take` with `last` set, which is how a parser learns
            // that the document is complete.
            const zip_int64_t got = zip_fread(file, chunk.data(), chunk.size());
            if (got < 0)
                throw WorkbookUnreadable("the workbook is damaged: its part " + name + " does not unpack (" +
                                         zip_file_strerror(file) + ")");
            unpacked_ += static_cast<std::uint64_t>(got);
            // Checked before the piece is handed on, so what is over the limit never reaches a
            // parser. The count runs across all parts of the archive, not per part. The message
            // shows whole MiB: 268,435,456 >> 20 is 256.
            if (unpacked_ > allowed_)
                throw WorkbookUnreadable("the workbook unpacks to more than " + std::to_string(allowed_ >> 20) +
                                         " MiB, far more than a statement holds: it is damaged or not a real export");
            // A part abandoned early still counts as found, so false keeps its one meaning of a
            // missing part.
            if (!take(chunk.data(), static_cast<std::size_t>(got), got == 0) || got == 0) return true;
        }
    }

private:
    ZipArchive zip_;
    std::uint64_t allowed_;
    std::uint64_t unpacked_ = 0;
};

// An XML part read with expat, or with the plain reader first where a part
// is large and plain (a sheet, the shared strings). The handlers see local
// names (no prefix). Handlers must not throw through expat, which is C: a
// handler's failure is kept, every later handler returns at once, and the
// reading ends with it after the piece being parsed.
class XmlPart : public XmlEvents {
public:
    // A handler left unset means those events are ignored. Set the handlers before calling either
    // read function.
    std::function<void(std::string_view name, XmlAttributes attributes)> on_start;
    std::function<void(std::string_view name)> on_end;
    std::function<void(std::string_view text)> on_text;
    // Asked after each piece: whether the rest of the part is wanted.
    std::function<bool()> wanted = [] { return true; };

    // Feeds the part to expat piece by piece. Naming UTF-8 here overrides whatever encoding the
    // part declares. The parser is freed on each way out, also when the lambda throws.
    void read(PartReader& parts, const std::string& name, bool required) {
        const std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(
            XML_ParserCreate("UTF-8"), XML_ParserFree);
        if (!parser) throw std::bad_alloc();
        XML_SetUserData(parser.get(), this);
        XML_SetElementHandler(parser.get(), &XmlPart::started, &XmlPart::ended);
        XML_SetCharacterDataHandler(parser.get(), &XmlPart::texted);
        const bool found = parts.read(name, [&](const char* bytes, std::size_t size, bool last) {
            // The size fits an int because pieces are at most 64 KiB. Passing `last` makes expat
            // report elements left open; when `wanted` ends the reading early that final call
            // never comes, so a part cut short on purpose is no error.
            const bool parsed = XML_Parse(parser.get(), bytes, static_cast<int>(size), last ? 1 : 0) != XML_STATUS_ERROR;
            // A handler's failure goes before a parse error in the same piece: it happened first,
            // and the handlers have been silent since.
            if (!failure_.empty()) throw WorkbookUnreadable(failure_);
            if (!parsed)
                throw WorkbookUnreadable("the workbook is damaged: " + name + " line " +
                                         std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                                         XML_ErrorString(XML_GetErrorCode(parser.get())));
            return wanted();
        });
        if (!found && required) throw WorkbookUnreadable("the workbook is damaged: it has no part " + name);
    }

    // Reads the part with the plain reader; where that declines, `forget`
    // undoes what the handlers kept and expat reads the part from its start.
    void read_plain_first(PartReader& parts, const std::string& name, bool required,
                          const std::function<void()>& forget) {
        // The count is taken before any byte is read, so that a second reading starts from the
        // same allowance.
        const std::uint64_t unpacked = parts.unpacked();
        PlainXmlReader plain(*this);
        bool declined = false;
        const bool found = parts.read(name, [&](const char* bytes, std::size_t size, bool last) {
            // Declining stops the reading at once, and `wanted` is then not asked. `finish` is
            // called only after the last piece, so a part can be declined at its very end, with
            // its handlers already run.
            declined = !plain.feed(std::string_view(bytes, size)) || (last && !plain.finish());
            return !declined && wanted();
        });
        if (!found && required) throw WorkbookUnreadable("the workbook is damaged: it has no part " + name);
        if (!declined) return;
        // The order matters: the handlers are about to see the part again from its first element,
        // so whatever they kept must be gone before expat starts.
        forget();
        parts.recount_from(unpacked);
        read(parts, name, required);
    }

    // These three are the plain reader's way in. Unlike expat's callbacks they let exceptions
    // pass, since no C code lies between the handler and the caller.
    void start(std::string_view name, XmlAttributes attributes) override {
        if (on_start) on_start(name, attributes);
    }
    void end(std::string_view name) override {
        if (on_end) on_end(name);
    }
    void text(std::string_view text) override {
        if (on_text) on_text(text);
    }

private:
    // "x:row" becomes "row" and "r:id" becomes "id", so the handlers work whatever prefix the
    // writer of the part chose.
    static std::string_view local_name(const XML_Char* name) {
        const std::string_view whole(name);
        const std::size_t colon = whole.rfind(':');
        return colon == std::string_view::npos ? whole : whole.substr(colon + 1);
    }

    static void XMLCALL started(void* self, const XML_Char* name, const XML_Char** attributes) {
        auto& part = *static_cast<XmlPart*>(self);
        if (!part.failure_.empty() || !part.on_start) return;
        try {
            part.attributes_.clear();
            // Expat gives names and values in turn, ended by a null name. The views point into
            // expat's memory and last only for this call, so handlers copy what they keep.
            for (std::size_t i = 0; attributes[i] != nullptr; i += 2)
                part.attributes_.push_back({local_name(attributes[i]), attributes[i + 1]});
            part.on_start(local_name(name), part.attributes_);
        } catch (const std::exception& failure) {
            // Only the first failure is stored, because each callback returns early once this is
            // set.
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
    // The text is not null-terminated, and expat may split one run of text over several calls, so
    // text handlers must append rather than assign.
    static void XMLCALL texted(void* self, const XML_Char* text, int length) {
        auto& part = *static_cast<XmlPart*>(self);
        if (!part.failure_.empty() || !part.on_text) return;
        try {
            part.on_text(std::string_view(text, static_cast<std::size_t>(length)));
        } catch (const std::exception& failure) {
            part.failure_ = failure.what();
        }
    }

    std::string failure_;
    // Reused from one element to the next to save allocations; the previous element's attributes
    // are gone once the next one starts.
    std::vector<XmlAttribute> attributes_;
};

// Accepts a text only when the whole of it is a number that fits 32 bits. Empty text, "12a", "-1",
// " 7" and "4294967296" all give nullopt, so callers never see a partly read value.
std::optional<std::uint32_t> whole_number(std::string_view text) {
    std::uint32_t value = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec != std::errc{} || read.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// A cell reference "BC12" as its column and row, both from 1.
std::optional<std::pair<std::uint32_t, std::uint32_t>> cell_reference(std::string_view reference) {
    // Letters are digits in base 26 that run from 1 to 26: in "BC12", B is 2 and C is 3, so the
    // column is 2 * 26 + 3 = 55 and the row 12.
    std::uint32_t column = 0;
    std::size_t at = 0;
    while (at < reference.size() && reference[at] >= 'A' && reference[at] <= 'Z' && at < 3)
        column = column * 26 + static_cast<std::uint32_t>(reference[at++] - 'A' + 1);
    const auto row = whole_number(reference.substr(at));
    // At most three letters are taken, so the column cannot exceed 18,278 nor overflow; a fourth
    // letter, a lower-case one or a "$" is left for whole_number, which refuses it. "XFD1" passes
    // and "XFE1" does not.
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
    // In the order the workbook lists them, which is also the order of the result.
    std::vector<Sheet> sheets;
    bool system_1904 = false;
    // The usual names, kept where no relationship names the part.
    std::string shared_strings = "xl/sharedStrings.xml";
    std::string styles = "xl/styles.xml";
};

// A relationship's target, relative to xl/ or absolute from the zip's root.
std::string part_path(std::string_view target) {
    // "/xl/worksheets/sheet1.xml" loses its slash, as names in a zip have none;
    // "worksheets/sheet1.xml" gains "xl/" below. Both then name the same part.
    if (target.starts_with('/')) return std::string(target.substr(1));
    std::string path = "xl/";
    while (target.starts_with("../")) target.remove_prefix(3);
    return path + std::string(target);
}

// Reads the sheet list first and the relationships second, then joins them by id. The workbook
// part is required; without the relationships the usual part names are used.
WorkbookParts read_workbook_parts(PartReader& parts) {
    WorkbookParts workbook;
    std::vector<std::pair<std::string, std::string>> sheet_ids;  // name, relationship id
    XmlPart book;
    book.on_start = [&](std::string_view name, XmlAttributes attributes) {
        if (name == "workbookPr") {
            const auto flag = xml_attribute(attributes, "date1904");
            workbook.system_1904 = flag && (*flag == "1" || *flag == "true");
        } else if (name == "sheet") {
            // The id is written with a prefix, as r:id, and arrives here as "id"; the sheet's own
            // sheetId keeps its full name and is not mistaken for it. A missing attribute becomes
            // empty text, so the sheet keeps its place in the list.
            sheet_ids.emplace_back(std::string(xml_attribute(attributes, "name").value_or("")),
                                   std::string(xml_attribute(attributes, "id").value_or("")));
        }
    };
    book.read(parts, "xl/workbook.xml", true);

    std::unordered_map<std::string, std::string> targets;
    XmlPart relationships;
    relationships.on_start = [&](std::string_view name, XmlAttributes attributes) {
        if (name != "Relationship") return;
        const auto id = xml_attribute(attributes, "Id");
        const auto target = xml_attribute(attributes, "Target");
        const auto type = xml_attribute(attributes, "Type");
        if (!id || !target) return;
        targets[std::string(*id)] = part_path(*target);
        // Only the end of the type is compared, so differing namespaces before it do not matter.
        if (type && type->ends_with("/sharedStrings")) workbook.shared_strings = part_path(*target);
        if (type && type->ends_with("/styles")) workbook.styles = part_path(*target);
    };
    relationships.read(parts, "xl/_rels/workbook.xml.rels", false);

    for (std::size_t i = 0; i < sheet_ids.size(); ++i) {
        const auto target = targets.find(sheet_ids[i].second);
        // A sheet whose id finds no target gets a name by position: the third sheet becomes
        // "xl/worksheets/sheet3.xml". Whether that part exists is asked later, in read_xlsx.
        std::string part = target != targets.end() ? target->second
                                                   : "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
        workbook.sheets.push_back({sheet_ids[i].first, std::move(part)});
    }
    return workbook;
}

// The shared strings, one after another in one text.
class SharedStrings {
public:
    void clear() {
        text_.clear();
        starts_.clear();
    }
    void reserve(std::uint64_t bytes) { text_.reserve(static_cast<std::size_t>(bytes)); }
    // Called for an empty string too, since cells refer to strings by position and a skipped one
    // would shift those after it.
    void start_next() { starts_.push_back(text_.size()); }
    void append(std::string_view text) { text_.append(text); }
    std::size_t size() const { return starts_.size(); }
    std::size_t bytes() const { return text_.size(); }
    // A string runs to the start of the next one, or to the end of the text for the last. "ab", ""
    // and "cde" are kept as "abcde" with starts 0, 2 and 2, so string 1 is empty. The index must
    // be below size(), and the view lasts until the text next changes.
    std::string_view operator[](std::size_t index) const {
        const std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] : text_.size();
        return std::string_view(text_).substr(starts_[index], end - starts_[index]);
    }

private:
    std::string text_;
    std::vector<std::size_t> starts_;
};

SharedStrings read_shared_strings(PartReader& parts, const std::string& name, const WorkbookLimits& limits) {
    SharedStrings strings;
    // The strings are a little less than their part: room for them at once
    // (pages left untouched cost nothing).
    strings.reserve(std::min<std::uint64_t>(parts.unpacked_size(name), limits.max_text_bytes));
    bool in_item = false;
    bool in_text = false;
    int phonetic = 0;  // a reading guide above East Asian text is not its text
    XmlPart part;
    part.on_start = [&](std::string_view element, XmlAttributes) {
        if (element == "si") {
            in_item = true;
            strings.start_next();
        } else if (element == "rPh") {
            ++phonetic;
        } else if (element == "t") {
            // Text counts only inside an item and outside a reading guide. A string in several
            // formats has several t elements, whose texts join into one because start_next runs
            // per item, not per t.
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
        // Checked before appending, so the text never grows past the limit, not even by one piece.
        if (strings.bytes() + text.size() > limits.max_text_bytes)
            throw WorkbookUnreadable("the workbook's shared strings are too large");
        strings.append(text);
    };
    // The part is optional: a workbook without one yields no strings, and a cell that refers to
    // one then fails in cell_text. The states are reset along with the strings, as the plain
    // reader may have stopped inside an item.
    part.read_plain_first(parts, name, false, [&] {
        strings.clear();
        in_item = in_text = false;
        phonetic = 0;
    });
    return strings;
}

// Which cell formats (by index) show dates.
std::vector<bool> read_date_styles(PartReader& parts, const std::string& name) {
    // Custom format codes by id. They must come before the cell formats in the part, as they do in
    // a styles part, because each xf is looked up as soon as it is met.
    std::unordered_map<std::uint32_t, std::string> codes;
    std::vector<bool> dates;
    bool in_cell_formats = false;
    XmlPart part;
    part.on_start = [&](std::string_view element, XmlAttributes attributes) {
        if (element == "numFmt") {
            const auto id = whole_number(xml_attribute(attributes, "numFmtId").value_or(""));
            if (id) codes[*id] = std::string(xml_attribute(attributes, "formatCode").value_or(""));
        } else if (element == "cellXfs") {
            in_cell_formats = true;
        } else if (element == "xf" && in_cell_formats) {
            // Each xf inside cellXfs adds exactly one entry, so an entry's index is what a cell's
            // s attribute refers to. The xf elements elsewhere, such as those in cellStyleXfs,
            // would shift the indexes and are passed over. A missing or unreadable id counts as 0.
            const std::uint32_t id = whole_number(xml_attribute(attributes, "numFmtId").value_or("0")).value_or(0);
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
    // The strings and the styles are held by reference and must outlive the reader.
    SheetReader(const SharedStrings& strings, const std::vector<bool>& date_styles, bool system_1904,
                std::uint64_t max_bytes, std::uint64_t head_bytes)
        : strings_(strings), date_styles_(date_styles), system_1904_(system_1904), max_bytes_(max_bytes),
          head_bytes_(head_bytes), text_(max_bytes, head_bytes) {}

    std::string read(PartReader& parts, const Sheet& sheet) {
        sheet_ = &sheet;
        XmlPart part;
        part.on_start = [this](std::string_view element, XmlAttributes attributes) { start(element, attributes); };
        part.on_end = [this](std::string_view element) { end(element); };
        part.on_text = [this](std::string_view text) {
            if (!collecting_) return;
            // Compared in bytes and before appending, so a cell's text is bounded however many
            // pieces it comes in.
            if (value_.size() + text.size() > kLongestCell)
                fail("cell " + reference_ + " holds more text than a cell can (32,767 characters)");
            value_.append(text);
        };
        // Once the text reports that it is full, the rest of the sheet is neither unpacked nor
        // parsed.
        part.wanted = [this] { return !text_.full(); };
        // The sheet's text is less than its part: room for it at once.
        if (head_bytes_ == 0) text_.reserve(std::min<std::uint64_t>(parts.unpacked_size(sheet.part), max_bytes_));
        part.read_plain_first(parts, sheet.part, true, [this] {
            // The row must go back to 0, or the second reading would find row 1 out of place after
            // the rows already seen. The cell's own fields need no reset, as each c element sets
            // them anew.
            text_ = SheetText(max_bytes_, head_bytes_);
            row_ = column_ = 0;
            collecting_ = false;
        });
        return text_.finish();
    }

private:
    // A cell's type, as its t attribute names it.
    enum class Type { number, shared_string, boolean, date, inline_string, other };

    [[noreturn]] void fail(const std::string& what) const {
        throw WorkbookUnreadable("the workbook is damaged: sheet \"" + sheet_->name + "\", " + what);
    }

    static Type type_named(std::string_view name) {
        if (name == "n") return Type::number;
        if (name == "s") return Type::shared_string;
        if (name == "b") return Type::boolean;
        if (name == "d") return Type::date;
        if (name == "inlineStr") return Type::inline_string;
        return Type::other;  // "str", "e" (an error such as #N/A)
    }

    void start(std::string_view element, XmlAttributes attributes) {
        if (element == "c") {
            const auto reference = xml_attribute(attributes, "r");
            if (reference) {
                const auto place = cell_reference(*reference);
                // The reference must agree with the row element around it. A cell outside any row
                // finds row_ at 0, which no reference can match.
                if (!place || place->second != row_) fail("cell " + std::string(*reference) + " is out of place");
                column_ = place->first;
            } else {
                // A cell without a reference follows the one before it: after column 3 comes 4,
                // and the first in a row is 1. This can run past the last column, which the check
                // below catches.
                ++column_;
            }
            if (column_ > kLastColumn) fail("a cell lies beyond the last column");
            const auto type = xml_attribute(attributes, "t");
            type_ = type ? type_named(*type) : Type::number;
            style_ = whole_number(xml_attribute(attributes, "s").value_or("0")).value_or(0);
            value_.clear();
            reference_.assign(reference.value_or(""));
        } else if (element == "row") {
            const auto number = xml_attribute(attributes, "r");
            const auto row = number ? whole_number(*number) : std::optional(row_ + 1);
            // Rows may leave gaps but must rise: 7 may follow 3, while a second 3 or a 2 is
            // refused. A row without a number is the one after the last.
            if (!row || *row == 0 || *row > kLastRow || *row <= row_) fail("a row number is out of place");
            row_ = *row;
            column_ = 0;
        } else if (element == "v" || (element == "t" && type_ == Type::inline_string)) {
            collecting_ = true;
        }
    }

    void end(std::string_view element) {
        if (element == "v" || element == "t") {
            collecting_ = false;
        } else if (element == "c") {
            // The cell is added when it closes, as its value is complete only then.
            text_.add(row_, column_, cell_text());
        }
    }

    // The view points into the shared strings, value_, shown_ or a literal, so it must be used
    // before the next cell is read.
    std::string_view cell_text() {
        switch (type_) {
            case Type::shared_string: {
                const auto index = whole_number(trim(value_));
                // A bad index stops the reading rather than leaving the cell blank, since a lost
                // description or amount would go unnoticed.
                if (!index || *index >= strings_.size())
                    fail("cell " + reference_ + " refers to shared string " + std::string(trim(value_)) + " of " +
                         std::to_string(strings_.size()));
                return strings_[*index];
            }
            case Type::boolean:
                return trim(value_) == "1" ? "TRUE" : "FALSE";
            case Type::date:
                return std::string_view(value_).substr(0, 10);  // an ISO date and time
            case Type::number: {
                const std::string_view text = trim(value_);
                if (text.empty()) return {};
                double number = 0;
                const auto read = std::from_chars(text.data(), text.data() + text.size(), number);
                // A value that is not wholly a number is passed on as it was written.
                if (read.ec != std::errc{} || read.ptr != text.data() + text.size()) return value_;
                // A style index beyond the list counts as no date. Where spreadsheet_date gives
                // nothing, the cell falls through to being shown as a number.
                if (style_ < date_styles_.size() && date_styles_[style_]) {
                    if (const auto date = spreadsheet_date(number, system_1904_)) {
                        const std::string digits = std::to_string(*date);
                        // The date comes as eight digits, year first: 20240305 becomes 2024-03-05.
                        shown_ = digits.substr(0, 4) + '-' + digits.substr(4, 2) + '-' + digits.substr(6, 2);
                        return shown_;
                    }
                }
                shown_ = spreadsheet_number_text(number);
                return shown_;
            }
            case Type::inline_string:
            case Type::other:
                break;
        }
        return value_;
    }

    const SharedStrings& strings_;
    const std::vector<bool>& date_styles_;
    bool system_1904_;
    std::uint64_t max_bytes_;
    std::uint64_t head_bytes_;
    SheetText text_;
    const Sheet* sheet_ = nullptr;
    std::uint32_t row_ = 0;
    std::uint32_t column_ = 0;
    Type type_ = Type::number;
    std::uint32_t style_ = 0;
    std::string value_;
    // Keeps the text made for a date or a number alive after cell_text returns a view of it.
    std::string shown_;
    std::string reference_;
    bool collecting_ = false;
};

}  // namespace

// The strings and styles are read before any sheet because cells refer to both by index.
std::vector<WorkbookSheet> read_xlsx(std::string_view bytes, const WorkbookLimits& limits) {
    PartReader parts(bytes, limits);
    const WorkbookParts workbook = read_workbook_parts(parts);
    const SharedStrings strings = read_shared_strings(parts, workbook.shared_strings, limits);
    const std::vector<bool> date_styles = read_date_styles(parts, workbook.styles);
    std::vector<WorkbookSheet> sheets;
    std::uint64_t text_bytes = 0;
    for (const Sheet& sheet : workbook.sheets) {
        // A chart sheet or a missing part holds no table.
        if (!parts.has(sheet.part)) continue;
        // The text limit covers the whole workbook: each sheet may use what the sheets before it
        // left over.
        SheetReader reader(strings, date_styles, workbook.system_1904, limits.max_text_bytes - text_bytes,
                           limits.head_bytes);
        sheets.push_back({sheet.name, reader.read(parts, sheet)});
        text_bytes += sheets.back().csv.size();
    }
    // True for an empty list as well, so a workbook in which no sheet's part was found ends here
    // too.
    if (std::all_of(sheets.begin(), sheets.end(), [](const WorkbookSheet& sheet) { return sheet.csv.empty(); }))
        throw WorkbookUnreadable("the workbook has no cells with anything in them");
    return sheets;
}

}  // namespace quillmere
