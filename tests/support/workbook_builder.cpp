#include "workbook_builder.h"

#include <zip.h>

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace quillmere::fixtures {
namespace {

void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void put_double(std::string& out, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put32(out, static_cast<std::uint32_t>(bits));
    put32(out, static_cast<std::uint32_t>(bits >> 32));
}

void record(std::string& out, std::uint16_t type, const std::string& body) {
    put16(out, type);
    put16(out, static_cast<std::uint32_t>(body.size()));
    out += body;
}

// UTF-8 as UTF-16 code units (the texts here are all in the BMP).
std::u16string utf16(const std::string& text) {
    std::u16string units;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::uint32_t code = byte;
        std::size_t length = 1;
        if (byte >= 0xE0) {
            code = byte & 0x0F;
            length = 3;
        } else if (byte >= 0xC0) {
            code = byte & 0x1F;
            length = 2;
        }
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        units += static_cast<char16_t>(code);
        i += length;
    }
    return units;
}

// A BIFF8 string: its length, whether its characters take two bytes, and
// the characters.
std::string biff_string(const std::string& text, bool short_length) {
    const std::u16string units = utf16(text);
    const bool wide = units.size() != text.size();
    std::string out;
    if (short_length) {
        out += static_cast<char>(units.size());
    } else {
        put16(out, static_cast<std::uint32_t>(units.size()));
    }
    out += static_cast<char>(wide ? 1 : 0);
    for (const char16_t unit : units) {
        if (wide) {
            put16(out, unit);
        } else {
            out += static_cast<char>(unit);
        }
    }
    return out;
}

constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::size_t kSector = 512;

std::string directory_entry(const std::string& name, int type, std::uint32_t child, std::uint32_t start,
                            std::uint32_t size) {
    std::string entry;
    for (const char c : name) put16(entry, static_cast<unsigned char>(c));
    entry.resize(64, '\0');
    put16(entry, name.empty() ? 0 : static_cast<std::uint32_t>((name.size() + 1) * 2));
    entry += static_cast<char>(type);
    entry += static_cast<char>(1);  // black
    put32(entry, kFreeSector);      // left
    put32(entry, kFreeSector);      // right
    put32(entry, child);
    entry.append(16 + 4 + 8 + 8, '\0');  // class, state, times
    put32(entry, start);
    put32(entry, size);
    put32(entry, 0);
    return entry;
}

// An OLE compound file holding one stream, "Workbook", of at least 4096
// bytes (so that it lies in whole sectors rather than the mini stream).
std::string compound_file(const std::string& stream) {
    const std::size_t stream_sectors = (stream.size() + kSector - 1) / kSector;
    std::size_t fat_sectors = 1;
    std::size_t difat_sectors = 0;
    for (;;) {
        difat_sectors = fat_sectors > 109 ? (fat_sectors - 109 + 126) / 127 : 0;
        const std::size_t total = fat_sectors + difat_sectors + 1 + stream_sectors;
        if (fat_sectors * (kSector / 4) >= total) break;
        ++fat_sectors;
    }
    const auto directory_sector = static_cast<std::uint32_t>(fat_sectors + difat_sectors);
    const std::uint32_t first_stream_sector = directory_sector + 1;

    std::string fat;
    for (std::size_t i = 0; i < fat_sectors; ++i) put32(fat, kFatSector);
    for (std::size_t i = 0; i < difat_sectors; ++i) put32(fat, kDifatSector);
    put32(fat, kEndOfChain);  // the directory
    for (std::size_t i = 0; i < stream_sectors; ++i)
        put32(fat, i + 1 == stream_sectors ? kEndOfChain : first_stream_sector + static_cast<std::uint32_t>(i) + 1);
    while (fat.size() < fat_sectors * kSector) put32(fat, kFreeSector);

    std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(16, '\0');
    put16(header, 0x003E);
    put16(header, 0x0003);
    put16(header, 0xFFFE);
    put16(header, 9);
    put16(header, 6);
    header.append(6, '\0');
    put32(header, 0);
    put32(header, static_cast<std::uint32_t>(fat_sectors));
    put32(header, directory_sector);
    put32(header, 0);
    put32(header, 4096);
    put32(header, kEndOfChain);
    put32(header, 0);
    put32(header, difat_sectors != 0 ? static_cast<std::uint32_t>(fat_sectors) : kEndOfChain);
    put32(header, static_cast<std::uint32_t>(difat_sectors));
    for (std::size_t i = 0; i < 109; ++i) put32(header, i < fat_sectors ? static_cast<std::uint32_t>(i) : kFreeSector);

    std::string difat;
    for (std::size_t d = 0; d < difat_sectors; ++d) {
        for (std::size_t k = 0; k < 127; ++k) {
            const std::size_t fat_index = 109 + d * 127 + k;
            put32(difat, fat_index < fat_sectors ? static_cast<std::uint32_t>(fat_index) : kFreeSector);
        }
        put32(difat, d + 1 < difat_sectors ? static_cast<std::uint32_t>(fat_sectors + d + 1) : kEndOfChain);
    }

    std::string directory = directory_entry("Root Entry", 5, 1, kEndOfChain, 0) +
                            directory_entry("Workbook", 2, kFreeSector, first_stream_sector,
                                            static_cast<std::uint32_t>(stream.size())) +
                            directory_entry("", 0, kFreeSector, 0, 0) + directory_entry("", 0, kFreeSector, 0, 0);

    std::string body = stream;
    body.resize(stream_sectors * kSector, '\0');
    return header + fat + difat + directory + body;
}

std::string bof(std::uint16_t kind) {
    std::string body;
    put16(body, 0x0600);
    put16(body, kind);
    put16(body, 0x0DBB);
    put16(body, 0x07CC);
    put32(body, 0);
    put32(body, 6);
    return body;
}

std::string xml_text(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string column_name(std::size_t column) {
    std::string name;
    for (++column; column > 0; column = (column - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
    return name;
}

std::string number_xml(double value) {
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, written.ptr);
}

}  // namespace

SheetOfCells sheet_of_records(std::string name, const std::vector<std::vector<std::string>>& records) {
    SheetOfCells sheet{std::move(name), {}};
    for (const auto& record : records) {
        auto& row = sheet.rows.emplace_back();
        for (const std::string& cell : record) {
            double number = 0;
            const auto read = std::from_chars(cell.data(), cell.data() + cell.size(), number);
            const bool plain_number = !cell.empty() && read.ec == std::errc{} && read.ptr == cell.data() + cell.size() &&
                                      cell.find_first_of("eE") == std::string::npos;
            row.push_back(cell.empty() ? SheetCell{} : plain_number ? SheetCell::of_number(number)
                                                                    : SheetCell::of_text(cell));
        }
    }
    return sheet;
}

namespace {

// The shared string table as an SST record and the CONTINUE records after
// it, each at most 8224 bytes; a text that does not fit goes on in the next,
// which starts again with the flag of its characters' width.
std::string shared_string_records(const std::vector<std::string>& strings) {
    constexpr std::size_t kLimit = 8224;
    std::vector<std::string> bodies(1);
    put32(bodies[0], static_cast<std::uint32_t>(strings.size()));
    put32(bodies[0], static_cast<std::uint32_t>(strings.size()));
    for (const std::string& text : strings) {
        const std::u16string units = utf16(text);
        const bool wide = units.size() != text.size();
        if (bodies.back().size() + 3 > kLimit) bodies.emplace_back();
        put16(bodies.back(), static_cast<std::uint32_t>(units.size()));
        bodies.back() += static_cast<char>(wide ? 1 : 0);
        for (const char16_t unit : units) {
            if (bodies.back().size() + (wide ? 2 : 1) > kLimit) {
                bodies.emplace_back();
                bodies.back() += static_cast<char>(wide ? 1 : 0);
            }
            if (wide) {
                put16(bodies.back(), unit);
            } else {
                bodies.back() += static_cast<char>(unit);
            }
        }
    }
    std::string out;
    for (std::size_t i = 0; i < bodies.size(); ++i) record(out, i == 0 ? 0x00FC : 0x003C, bodies[i]);
    return out;
}

}  // namespace

std::string xls_workbook(const std::vector<SheetOfCells>& sheets, bool system_1904, XlsCells cells) {
    constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kCodePage = 0x0042, kDateMode = 0x0022, kXf = 0x00E0,
                            kBoundSheet = 0x0085, kDimensions = 0x0200, kLabel = 0x0204, kNumber = 0x0203,
                            kWriteAccess = 0x005C, kLabelSst = 0x00FD, kRk = 0x027E;
    std::vector<std::string> strings;
    std::string globals;
    record(globals, kBof, bof(0x0005));
    std::string body;
    put16(body, 1200);
    record(globals, kCodePage, body);
    body.clear();
    put16(body, system_1904 ? 1 : 0);
    record(globals, kDateMode, body);
    for (const std::uint16_t format : {0, 14}) {  // cell styles 0 (General) and 1 (a date)
        body.clear();
        put16(body, 0);
        put16(body, format);
        put16(body, 0x0001);
        body.resize(20, '\0');
        record(globals, kXf, body);
    }
    std::vector<std::size_t> offset_places;
    for (const SheetOfCells& sheet : sheets) {
        body.clear();
        put32(body, 0);  // the sheet's offset, set below
        body += '\0';
        body += '\0';
        body += biff_string(sheet.name, true);
        offset_places.push_back(globals.size() + 4);
        record(globals, kBoundSheet, body);
    }

    std::vector<std::string> substreams;
    for (const SheetOfCells& sheet : sheets) {
        std::string out;
        record(out, kBof, bof(0x0010));
        std::size_t columns = 0;
        for (const auto& row : sheet.rows) columns = std::max(columns, row.size());
        body.clear();
        put32(body, 0);
        put32(body, static_cast<std::uint32_t>(sheet.rows.size()));
        put16(body, 0);
        put16(body, static_cast<std::uint32_t>(columns));
        put16(body, 0);
        record(out, kDimensions, body);
        for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
            for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
                const SheetCell& cell = sheet.rows[r][c];
                if (cell.kind == SheetCell::Kind::empty) continue;
                body.clear();
                put16(body, static_cast<std::uint32_t>(r));
                put16(body, static_cast<std::uint32_t>(c));
                put16(body, cell.kind == SheetCell::Kind::date ? 1 : 0);
                const double hundredths = cell.number * 100;
                if (cell.kind == SheetCell::Kind::text && cells == XlsCells::as_excel) {
                    put32(body, static_cast<std::uint32_t>(strings.size()));
                    strings.push_back(cell.text);
                    record(out, kLabelSst, body);
                } else if (cell.kind == SheetCell::Kind::text) {
                    body += biff_string(cell.text, false);
                    record(out, kLabel, body);
                } else if (cells == XlsCells::as_excel && hundredths == std::round(hundredths) &&
                           std::fabs(hundredths) < (1 << 29)) {
                    // An integer of hundredths, flagged as such.
                    put32(body, (static_cast<std::uint32_t>(static_cast<std::int32_t>(std::round(hundredths))) << 2) | 0x03);
                    record(out, kRk, body);
                } else {
                    put_double(body, cell.number);
                    record(out, kNumber, body);
                }
            }
        }
        record(out, kEof, {});
        substreams.push_back(std::move(out));
    }
    if (!strings.empty()) globals += shared_string_records(strings);
    // A compound file keeps a stream under 4096 bytes elsewhere: a record
    // no reader needs fills the workbook up to that size.
    std::size_t size = globals.size() + 4;
    for (const std::string& substream : substreams) size += substream.size();
    if (size < 4096 + 4) record(globals, kWriteAccess, std::string(4096 + 4 - size, ' '));
    record(globals, kEof, {});

    std::string stream = globals;
    for (std::size_t i = 0; i < substreams.size(); ++i) {
        const auto offset = static_cast<std::uint32_t>(stream.size());
        for (int b = 0; b < 4; ++b) stream[offset_places[i] + static_cast<std::size_t>(b)] = static_cast<char>((offset >> (8 * b)) & 0xFF);
        stream += substreams[i];
    }
    return compound_file(stream);
}

std::string xlsx_workbook(const std::vector<SheetOfCells>& sheets, bool system_1904) {
    std::vector<std::string> strings;
    std::vector<std::pair<std::string, std::string>> parts;
    std::string content_types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    if (system_1904) book += "<workbookPr date1904=\"1\"/>";
    book += "<sheets>";
    std::string relationships =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::vector<std::pair<std::string, std::string>> sheet_parts;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string id = "rId" + std::to_string(i + 1);
        book += "<sheet name=\"" + xml_text(sheets[i].name) + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" +
                id + "\"/>";
        relationships += "<Relationship Id=\"" + id +
                         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                         "Target=\"worksheets/sheet" + std::to_string(i + 1) + ".xml\"/>";
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        for (std::size_t r = 0; r < sheets[i].rows.size(); ++r) {
            xml += "<row r=\"" + std::to_string(r + 1) + "\">";
            for (std::size_t c = 0; c < sheets[i].rows[r].size(); ++c) {
                const SheetCell& cell = sheets[i].rows[r][c];
                if (cell.kind == SheetCell::Kind::empty) continue;
                const std::string reference = column_name(c) + std::to_string(r + 1);
                if (cell.kind == SheetCell::Kind::text) {
                    xml += "<c r=\"" + reference + "\" t=\"s\"><v>" + std::to_string(strings.size()) + "</v></c>";
                    strings.push_back(cell.text);
                } else {
                    xml += "<c r=\"" + reference + "\"" + (cell.kind == SheetCell::Kind::date ? " s=\"1\"" : "") +
                           "><v>" + number_xml(cell.number) + "</v></c>";
                }
            }
            xml += "</row>";
        }
        xml += "</sheetData></worksheet>";
        sheet_parts.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", std::move(xml));
    }
    book += "</sheets></workbook>";
    relationships +=
        "<Relationship Id=\"rIdS\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
        "Target=\"sharedStrings.xml\"/><Relationship Id=\"rIdT\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/></Relationships>";
    std::string shared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
                         std::to_string(strings.size()) + "\">";
    for (const std::string& text : strings) shared += "<si><t xml:space=\"preserve\">" + xml_text(text) + "</t></si>";
    shared += "</sst>";
    const std::string styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"1\">"
        "<numFmt numFmtId=\"164\" formatCode=\"dd\\-mmm\\-yyyy\"/></numFmts>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
    parts.emplace_back("[Content_Types].xml", content_types);
    parts.emplace_back("xl/workbook.xml", book);
    parts.emplace_back("xl/_rels/workbook.xml.rels", relationships);
    parts.emplace_back("xl/sharedStrings.xml", shared);
    parts.emplace_back("xl/styles.xml", styles);
    for (auto& part : sheet_parts) parts.push_back(std::move(part));
    return zip_of(parts);
}

std::string zip_of(const std::vector<std::pair<std::string, std::string>>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (buffer == nullptr) throw std::runtime_error("cannot make a zip in memory");
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("cannot make a zip in memory");
    for (const auto& [name, bytes] : parts) {
        zip_source_t* part = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (part == nullptr || zip_file_add(archive, name.c_str(), part, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("cannot add " + name + " to a zip");
    }
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write a zip in memory");
    zip_stat_t stat;
    zip_stat_init(&stat);
    std::string zipped;
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        zipped.resize(stat.size);
        const zip_int64_t got = zip_source_read(buffer, zipped.data(), stat.size);
        zipped.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return zipped;
}

}  // namespace quillmere::fixtures
