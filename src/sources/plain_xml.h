#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// An attribute of an element, by its local name (no prefix), its value with
// entities undone.
struct XmlAttribute {
    std::string_view name;
    std::string_view value;
};
using XmlAttributes = std::span<const XmlAttribute>;

// The value of the attribute whose local name is `name`, or none.
std::optional<std::string_view> xml_attribute(XmlAttributes attributes, std::string_view name);

// What an XML reader tells as it reads: elements by their local names, and
// text (a run of text may come in several pieces).
class XmlEvents {
public:
    virtual ~XmlEvents() = default;
    virtual void start(std::string_view name, XmlAttributes attributes) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(std::string_view text) = 0;
};

// A reader of plain XML, the few forms a spreadsheet's sheets and shared
// strings are written in: an optional declaration, then elements with
// attributes, text and the five named entities and character references.
// It tells the same events as a full XML parser for what it reads, and
// declines anything else (comments, CDATA, a DOCTYPE, processing
// instructions, carriage returns, names that are not ASCII, bytes that are
// not UTF-8, XML that is not well formed as far as it can see): the part is
// then to be read again, from its start, by a full parser, which either
// reads it or says what is wrong with it. Events told before it declined
// are to be forgotten.
class PlainXmlReader {
public:
    explicit PlainXmlReader(XmlEvents& events) : events_(events) {}

    // The next bytes of the part; false once it declined.
    bool feed(std::string_view bytes);
    // After the last bytes; false when it declined.
    bool finish();

private:
    // How many of `data`'s bytes were whole tokens, and told.
    std::size_t consume(std::string_view data, bool last);
    bool take_text(std::string_view run);
    // The length of the tag at `tag`, 0 when its end has not come yet; the
    // reader may decline instead.
    std::size_t take_tag(std::string_view tag);
    std::size_t take_end_tag(std::string_view tag);
    bool decline() {
        declined_ = true;
        return false;
    }

    XmlEvents& events_;
    std::string pending_;
    std::vector<std::string> open_;  // the names of the open elements, by depth
    std::size_t depth_ = 0;
    bool prolog_done_ = false;
    bool root_seen_ = false;
    bool declined_ = false;
    // Where an attribute of the tag being read lies.
    struct AttributePlace {
        std::string_view name;
        std::string_view raw;
        std::size_t decoded_at;  // in values_, or npos for the raw value
        std::size_t decoded_length;
    };
    std::vector<AttributePlace> places_;
    std::string decoded_;
    std::string values_;
    std::vector<XmlAttribute> attributes_;
};

}  // namespace quillmere
