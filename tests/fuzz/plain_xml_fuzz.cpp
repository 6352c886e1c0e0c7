// Any bytes as a sheet's XML: where the plain reader reads them, in two
// pieces cut anywhere, expat reads them too and tells the same events; the
// plain reader never reads what expat refuses, nor tells anything else.
#include <expat.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "sources/plain_xml.h"

namespace {

class Recorded : public quillmere::XmlEvents {
public:
    void start(std::string_view name, quillmere::XmlAttributes attributes) override {
        flush();
        events += '<';
        events += name;
        for (const quillmere::XmlAttribute& attribute : attributes) {
            events += ' ';
            events += attribute.name;
            events += '=';
            events += attribute.value;
        }
        events += '>';
    }
    void end(std::string_view name) override {
        flush();
        events += "</";
        events += name;
        events += '>';
    }
    void text(std::string_view text) override { pending_text += text; }
    void flush() {
        if (pending_text.empty()) return;
        events += '[' + pending_text + ']';
        pending_text.clear();
    }

    std::string events;
    std::string pending_text;
};

std::string_view local(const XML_Char* name) {
    const std::string_view whole(name);
    const std::size_t colon = whole.rfind(':');
    return colon == std::string_view::npos ? whole : whole.substr(colon + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t cut = data[0] % size;
    const std::string_view xml(reinterpret_cast<const char*>(data) + 1, size - 1);

    Recorded plain;
    quillmere::PlainXmlReader reader(plain);
    const bool read = reader.feed(xml.substr(0, std::min(cut, xml.size()))) &&
                      reader.feed(xml.substr(std::min(cut, xml.size()))) && reader.finish();
    if (!read) return 0;
    plain.flush();

    Recorded full;
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"),
                                                                                        XML_ParserFree);
    XML_SetUserData(parser.get(), &full);
    XML_SetElementHandler(
        parser.get(),
        [](void* self, const XML_Char* name, const XML_Char** attributes) {
            std::vector<quillmere::XmlAttribute> list;
            for (std::size_t i = 0; attributes[i] != nullptr; i += 2) list.push_back({local(attributes[i]), attributes[i + 1]});
            static_cast<Recorded*>(self)->start(local(name), list);
        },
        [](void* self, const XML_Char* name) { static_cast<Recorded*>(self)->end(local(name)); });
    XML_SetCharacterDataHandler(parser.get(), [](void* self, const XML_Char* text, int length) {
        static_cast<Recorded*>(self)->text(std::string_view(text, static_cast<std::size_t>(length)));
    });
    if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_ERROR) std::abort();
    full.flush();
    if (full.events != plain.events) std::abort();
    return 0;
}
