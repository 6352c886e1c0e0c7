// The plain XML reader of sheets and shared strings: the events a full parser
// would tell, whatever pieces the bytes come in, and a refusal of anything
// else, which a workbook then reads with the full parser to the same text.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sources/plain_xml.h"
#include "sources/workbook.h"
#include "workbook_builder.h"

namespace quillmere {
namespace {

// The events as one text: "<name a=v>", "</name>" and text in brackets, runs
// of text joined.
class EventText : public XmlEvents {
public:
    // Attributes are told in the order they come in, with their values as the reader hands them
    // over and nothing escaped. A value of ">" therefore gives "<a b=1 c=>>", which is what the
    // expected text for that case holds.
    void start(std::string_view name, XmlAttributes attributes) override {
        told += "<" + std::string(name);
        for (const XmlAttribute& attribute : attributes)
            told += " " + std::string(attribute.name) + "=" + std::string(attribute.value);
        told += ">";
    }
    void end(std::string_view name) override { told += "</" + std::string(name) + ">"; }
    // How a reader splits a run of text depends on how the bytes were fed, so the runs are joined
    // here to make the result the same for each piece size. "a" then "b" gives "[a]", then "[a",
    // then "[ab]". Tags end in ">", so a last "]" is the closing bracket of the run before, even
    // where the text itself ends in "]".
    void text(std::string_view text) override {
        if (!told.empty() && told.back() == ']') {
            told.pop_back();
        } else {
            told += "[";
        }
        told += std::string(text) + "]";
    }
    std::string told;
};

// Reads `xml` fed `piece` bytes at a time; the events, or "declined".
std::string read_in_pieces(std::string_view xml, std::size_t piece) {
    EventText events;
    PlainXmlReader reader(events);
    // The last piece may be shorter, as substr stops at the end. `piece` must be above 0 or the
    // loop would never move on. An empty `xml` feeds nothing and is left to finish() to decline.
    for (std::size_t at = 0; at < xml.size(); at += piece)
        if (!reader.feed(xml.substr(at, piece))) return "declined";
    // Input that is merely cut short, such as "<a>x", holds nothing wrong up to its last byte, so
    // only finish() can decline it.
    return reader.finish() ? events.told : "declined";
}

// The expected events fix what the listeners may count on: namespace prefixes are dropped ("x:row"
// is "row", "xml:space" is "space"), "<b/>" tells a start and an end, references arrive decoded,
// and white space between elements is told as text. The byte order mark and the XML declaration
// tell nothing.
TEST(PlainXmlReaderTest, TellsWhatAFullParserTellsInAnyPieces) {
    const struct {
        const char* xml;
        const char* events;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<a/>", "<a></a>"},
        {"\xEF\xBB\xBF<a>x</a>", "<a>[x]</a>"},
        {"<x:row r=\"1\" x:spans='1:2'><x:c r=\"A1\"><x:v>12.5</x:v></x:c></x:row>",
         "<row r=1 spans=1:2><c r=A1><v>[12.5]</v></c></row>"},
        {"<t a=\"&lt;&amp;&gt;&quot;&apos;\">&#233;&#x41;&amp;T&lt;</t>", "<t a=<&>\"'>[\xC3\xA9" "A&T<]</t>"},
        {"<si>\n  <r><rPr><b/></rPr><t xml:space=\"preserve\"> two </t></r>\n</si >",
         "<si>[\n  ]<r><rPr><b></b></rPr><t space=preserve>[ two ]</t></r>[\n]</si>"},
        {"<a b = \"1\"\tc='>'>x>y ] ]]</a>", "<a b=1 c=>>[x>y ] ]]]</a>"},
        {"<a>caf\xC3\xA9</a>", "<a>[caf\xC3\xA9]</a>"},
    };
    // Piece sizes run from one byte to the whole text, so tags, references such as "&#233;" and
    // the two bytes of an accented letter are each cut in the middle at some size.
    for (const auto& c : cases) {
        const std::string xml = c.xml;
        for (std::size_t piece = 1; piece <= xml.size(); ++piece)
            EXPECT_EQ(read_in_pieces(xml, piece), c.events) << xml << " in pieces of " << piece;
    }
}

// Well-formed XML (comments, CDATA, a bare carriage return, a name outside ASCII) stands here
// beside malformed XML (a tag left open, a repeated attribute, two roots). The reader gives one
// answer to both, and telling them apart is left to the full parser.
TEST(PlainXmlReaderTest, DeclinesWhatOnlyAFullParserReadsOrRefuses) {
    const char* const cases[] = {
        "<!-- a note --><a/>",       "<a><!-- a note --></a>",  "<a><![CDATA[x]]></a>",    "<!DOCTYPE a><a/>",
        "<?style x?><a/>",           "<a><?pi x?></a>",          "<a>one\rtwo</a>",         "<a b=\"x\ny\"/>",
        "<a>&nbsp;</a>",             "<a>&#0;</a>",              "<a>&amp</a>",             "<a><b></a>",
        "<a></b>",                   "<a b='1' b='2'/>",         "<a/><b/>",                "text<a/>",
        "<a>\xFF</a>",               "<a b='\xC3'/>",            "<caf\xC3\xA9/>",          "<a b='<'/>",
        "<a>]]></a>",                "<a b='1'c='2'/>",          "<a b/>",                  "<a",
        "<a>x",                      "",                         "<a>\x01</a>",             "</a>",
        "<?xml version=\"1.0\" e\x01coding=\"UTF-8\"?><a/>",      "<?xml version='2.0'?><a/>",
        "<?xml encoding='UTF-8' version='1.0'?><a/>",            "<?xml version='1.0'standalone='yes'?><a/>",
    };
    for (const char* xml : cases) {
        const std::string text = xml;
        // The empty text has size 0, and without the floor of 1 its loop would not run once, so
        // the case would pass untested.
        for (std::size_t piece = 1; piece <= std::max<std::size_t>(text.size(), 1); ++piece)
            EXPECT_EQ(read_in_pieces(text, piece), "declined") << text << " in pieces of " << piece;
    }
}

// The sheet is found by its relationship: "r1" in the workbook leads to the target
// "worksheets/s.xml", which is relative to "xl/". The two names must change together.
std::string xlsx_with(const std::string& sheet, const std::string& shared_strings) {
    return fixtures::zip_of({
        {"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" r:id=\"r1\" xmlns:r=\"x\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"r1\" Target=\"worksheets/s.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", shared_strings},
        {"xl/worksheets/s.xml", sheet},
    });
}

TEST(PlainXmlReaderTest, AWorkbookReadsTheSameWhicheverReaderTakesItsParts) {
    // Each sheet and shared strings once as a plain writer writes them and
    // once with what only the full parser reads (a comment, CDATA, carriage
    // returns), which must give the same text.
    const std::string strings = "<sst><si><t>Caf&#233; &amp; Bar</t></si><si><r><t>two </t></r><r><t>runs</t></r>"
                                "<rPh><t>reading</t></rPh></si></sst>";
    // CDATA holds the ampersand and the accented letter as they are, where the plain form needs
    // references. Both come to the same string.
    const std::string strings_for_expat = "<!-- written by hand --><sst><si><t><![CDATA[Caf\xC3\xA9 & Bar]]></t></si>"
                                          "<si><r><t>two </t></r><r><t>runs</t></r><rPh><t>reading</t></rPh></si></sst>";
    // The text stops inside an open <t>, so that each sheet can add its own line end, LF or CR LF,
    // before closing the same elements.
    const std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c></row>"
                             "<row r=\"3\"><c r=\"B3\"><v>-12.50</v></c><c t=\"inlineStr\"><is><t>a, \"b\"";
    const std::string sheet = "<worksheet><sheetData>" + rows + "\nc</t></is></c></row></sheetData></worksheet>";
    const std::string sheet_for_expat =
        "<worksheet><sheetData><!-- x -->" + rows + "\r\nc</t></is></c></row></sheetData></worksheet>";
    // B1 is missing and gives an empty cell, row 2 is missing and gives an empty line, and the
    // cell without a reference lands after B3. The phonetic "reading" is left out, -12.50 becomes
    // -12.5, and the line end inside the inline string becomes a space.
    const std::string expected = "Caf\xC3\xA9 & Bar,,two runs\n\n,-12.5,\"a, \"\"b\"\" c\"\n";
    for (const auto& [sheet_xml, strings_xml] : {std::pair{sheet, strings}, std::pair{sheet_for_expat, strings},
                                                 std::pair{sheet, strings_for_expat}}) {
        const std::vector<WorkbookSheet> read = read_xlsx(xlsx_with(sheet_xml, strings_xml));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].csv, expected) << sheet_xml << "\n" << strings_xml;
    }
}

}  // namespace
}  // namespace quillmere
