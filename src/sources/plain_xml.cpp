/*
 * Cuts a stream of XML bytes into whole tags and runs of text and reports them as events, giving
 * up at the first form it does not handle. Each call to feed() hands its bytes to consume(), which
 * passes tokens to take_text() and take_tag(); a token cut off at the end waits in pending_ and is
 * read again from its start with the next bytes. The open elements' names and depth_ carry over
 * between calls, so that end tags can be matched. Declining is final: once declined_ is set,
 * feed() and finish() return false. finish() must follow the last bytes, since only it checks that
 * the document is complete.
 */
#include "sources/plain_xml.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "core/text.h"

namespace quillmere {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What each byte may be in a name: 1 its first character, 2 any other.
constexpr std::array<unsigned char, 256> kNameBytes = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        const bool other = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        // A letter gets 3, a digit 2, and bytes from 0x80 up get 0, which is why names beyond
        // ASCII are declined.
        table[static_cast<std::size_t>(c)] = static_cast<unsigned char>((start ? 1 : 0) | (other ? 2 : 0));
    }
    return table;
}();
// The cast matters where char is signed: a byte from 0x80 up would be a negative index.
inline bool is_name_start(char c) { return (kNameBytes[static_cast<unsigned char>(c)] & 1) != 0; }
inline bool is_name_char(char c) { return (kNameBytes[static_cast<unsigned char>(c)] & 2) != 0; }

std::string_view local_name(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool is_xml_char(std::uint32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Whether what stands between "<?xml" and "?>" is the declaration as
// writers write it: version 1.0, then an encoding and whether the document
// stands alone, if given, in that order.
bool is_plain_declaration(std::string_view rest) {
    // Takes one name="value" off the front of `rest`, which must begin with white space, and
    // leaves `rest` as it was on failure. Since it looks only at the front, the order of the calls
    // below is the order the declaration must have.
    const auto pseudo_attribute = [&rest](std::string_view name, auto&& fits) {
        std::size_t at = 0;
        while (at < rest.size() && is_space(rest[at])) ++at;
        if (at == 0 || !rest.substr(at).starts_with(name)) return false;
        at += name.size();
        if (at + 1 >= rest.size() || rest[at] != '=' || (rest[at + 1] != '"' && rest[at + 1] != '\'')) return false;
        const std::size_t close = rest.find(rest[at + 1], at + 2);
        if (close == std::string_view::npos || !fits(rest.substr(at + 2, close - at - 2))) return false;
        rest.remove_prefix(close + 1);
        return true;
    };
    const auto encoding_name = [](std::string_view value) {
        if (value.empty() || !((value[0] | 0x20) >= 'a' && (value[0] | 0x20) <= 'z')) return false;
        for (const char c : value)
            if (!is_name_char(c) || c == ':') return false;
        return true;
    };
    if (!pseudo_attribute("version", [](std::string_view value) { return value == "1.0"; })) return false;
    // A part that is mentioned anywhere must also come next and be well written; one that is not
    // mentioned is skipped. With "standalone" ahead of "encoding" this test fails and the
    // declaration is refused.
    if (rest.find("encoding") != std::string_view::npos && !pseudo_attribute("encoding", encoding_name)) return false;
    if (rest.find("standalone") != std::string_view::npos &&
        !pseudo_attribute("standalone", [](std::string_view value) { return value == "yes" || value == "no"; }))
        return false;
    for (const char c : rest)
        if (!is_space(c)) return false;
    return true;
}

// One entity's text between '&' and ';' appended, or false for one that
// only a full parser knows (or that is wrong).
bool append_entity(std::string& out, std::string_view name) {
    if (name == "lt") {
        out += '<';
    } else if (name == "gt") {
        out += '>';
    } else if (name == "amp") {
        out += '&';
    } else if (name == "quot") {
        out += '"';
    } else if (name == "apos") {
        out += '\'';
    } else if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        // Eight digits, even hexadecimal ones, fit into 32 bits, so `code` cannot wrap round to a
        // valid character. "#x41" gives 4 * 16 + 1 = 65, an "A".
        if (digits.empty() || digits.size() > 8) return false;
        std::uint32_t code = 0;
        for (const char c : digits) {
            std::uint32_t digit;
            if (c >= '0' && c <= '9') {
                digit = static_cast<std::uint32_t>(c - '0');
            } else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
                digit = static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
            } else {
                return false;
            }
            code = code * (hex ? 16 : 10) + digit;
        }
        // Refuses what XML allows no document to hold even as a reference, such as "&#0;" or half
        // of a surrogate pair.
        if (!is_xml_char(code)) return false;
        append_utf8(out, static_cast<char32_t>(code));
    } else {
        return false;
    }
    return true;
}

// Whether a byte needs more than copying: an entity, a control character
// (a carriage return is made a line feed by a full parser), or in text the
// start of "]]>", and in a value a '<' or white space a full parser makes
// a space.
bool plain_text_byte(char c) {
    // Compared as unsigned, bytes from 0x80 up count as plain; the callers have checked the run as
    // UTF-8 by then.
    const auto u = static_cast<unsigned char>(c);
    return c != '&' && c != ']' && (u >= 0x20 || c == '\t' || c == '\n');
}
bool plain_value_byte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return c != '&' && c != '<' && u >= 0x20;
}

// `raw` with its entities undone into `out`; false where the reader declines.
template <typename Plain>
bool undo_entities(std::string_view raw, std::string& out, Plain plain) {
    for (std::size_t at = 0; at < raw.size();) {
        const char c = raw[at];
        if (c == '&') {
            const std::size_t semicolon = raw.find(';', at + 1);
            // No semicolon means a bare '&', not an entity still to come: the callers pass only
            // whole runs and whole values.
            if (semicolon == std::string_view::npos || !append_entity(out, raw.substr(at + 1, semicolon - at - 1)))
                return false;
            at = semicolon + 1;
        } else if (c == ']') {
            if (raw.substr(at).starts_with("]]>")) return false;
            out += c;
            ++at;
        } else if (!plain(c)) {
            return false;
        } else {
            out += c;
            ++at;
        }
    }
    return true;
}

}  // namespace

// Prefixes are gone by now, so two attributes may share a local name; the first in the tag wins.
std::optional<std::string_view> xml_attribute(XmlAttributes attributes, std::string_view name) {
    for (const XmlAttribute& attribute : attributes)
        if (attribute.name == name) return attribute.value;
    return std::nullopt;
}

bool PlainXmlReader::feed(std::string_view bytes) {
    if (declined_) return false;
    if (!pending_.empty()) {
        // The token cut at the end of the last bytes most likely ends at the
        // first '>' of these: it is completed alone, not all of them copied.
        const std::size_t close = bytes.find('>');
        const std::size_t completing = close == std::string_view::npos ? bytes.size() : close + 1;
        pending_.append(bytes.substr(0, completing));
        bytes.remove_prefix(completing);
        const std::size_t used = consume(pending_, false);
        if (declined_) return false;
        // That '>' did not end the token: it stood in an attribute's value, as in a="x>y", or in
        // text whose '<' has not come. Only now is the rest of the bytes copied behind what is
        // left.
        if (used < pending_.size()) {
            pending_.erase(0, used);
            pending_.append(bytes);
            pending_.erase(0, consume(pending_, false));
            return !declined_;
        }
        pending_.clear();
    }
    // With nothing pending, the tokens are read straight from the caller's bytes, and only the
    // unfinished tail is copied.
    const std::size_t used = consume(bytes, false);
    pending_.assign(bytes.substr(used));
    return !declined_;
}

bool PlainXmlReader::finish() {
    if (declined_) return false;
    const std::size_t used = consume(pending_, true);
    // Bytes left over are a tag cut short, a depth above 0 is an element never closed, and without
    // a root the document was empty or blank.
    if (declined_ || used != pending_.size() || depth_ != 0 || !root_seen_) return decline();
    pending_.clear();
    return true;
}

std::size_t PlainXmlReader::consume(std::string_view data, bool last) {
    std::size_t at = 0;
    if (!prolog_done_) {
        // Fewer than six bytes cannot hold "<?xml" and the space after it, so the choice waits for
        // more. At the end a short document such as "<a/>" is judged as it stands.
        if (data.size() < 6 && !last) return 0;
        if (data.starts_with("\xEF\xBB\xBF")) at = 3;
        if (data.substr(at).starts_with("<?xml") && data.size() > at + 5 && is_space(data[at + 5])) {
            const std::size_t end = data.find("?>", at);
            // Returning 0 keeps every byte, a byte order mark included, so the next call starts
            // over at the beginning. decline() gives false, which is 0 here as well.
            if (end == std::string_view::npos) return last ? static_cast<std::size_t>(decline()) : 0;
            if (!is_plain_declaration(data.substr(at + 5, end - at - 5))) return decline();
            at = end + 2;
        }
        prolog_done_ = true;
    }
    while (at < data.size()) {
        if (data[at] != '<') {
            const void* found = std::memchr(data.data() + at, '<', data.size() - at);
            // Text is held back until the next '<' arrives, so that an entity, a "]]>" or a
            // character of several bytes is not judged when only half of it is there.
            if (found == nullptr && !last) return at;
            const std::size_t end =
                found == nullptr ? data.size() : static_cast<std::size_t>(static_cast<const char*>(found) - data.data());
            if (!take_text(data.substr(at, end - at))) return at;
            at = end;
            continue;
        }
        const std::size_t used = take_tag(data.substr(at));
        // A 0 from take_tag() means either declined or unfinished; declined_ tells which. Either
        // way the bytes from `at` on are not counted as used.
        if (declined_ || used == 0) return at;
        at += used;
    }
    return at;
}

bool PlainXmlReader::take_text(std::string_view run) {
    // Outside the root element only white space may stand, and it is not reported.
    if (depth_ == 0) {
        for (const char c : run)
            if (!is_space(c)) return decline();
        return true;
    }
    if (find_invalid_utf8(run) != std::string_view::npos) return decline();
    bool plain = true;
    for (const char c : run) plain = plain && plain_text_byte(c);
    if (plain) {
        // The listener gets a view into the input or pending_, and below into decoded_. These are
        // reused, so it must copy whatever it keeps beyond the call.
        events_.text(run);
        return true;
    }
    decoded_.clear();
    if (!undo_entities(run, decoded_, plain_text_byte)) return decline();
    events_.text(decoded_);
    return true;
}

std::size_t PlainXmlReader::take_end_tag(std::string_view tag) {
    const std::size_t close = tag.find('>');
    if (close == std::string_view::npos) return 0;
    std::size_t name_end = 2;
    while (name_end < close && is_name_char(tag[name_end])) ++name_end;
    const std::string_view name = tag.substr(2, name_end - 2);
    for (std::size_t i = name_end; i < close; ++i)
        if (!is_space(tag[i]) || tag[i] == '\r') return decline();
    // The depth is tested first, as with nothing open there is no entry at depth_ - 1. Names are
    // compared with their prefixes, though the event carries only the local name.
    if (depth_ == 0 || name != open_[depth_ - 1]) return decline();
    --depth_;
    events_.end(local_name(name));
    return close + 1;
}

std::size_t PlainXmlReader::take_tag(std::string_view tag) {
    if (tag.size() < 2) return 0;
    if (tag[1] == '/') return take_end_tag(tag);
    // This also turns away "<!" and "<?", and a second root element after the first has closed.
    if (!is_name_start(tag[1]) || (root_seen_ && depth_ == 0)) return decline();
    std::size_t at = 1;
    while (at < tag.size() && is_name_char(tag[at])) ++at;
    const std::string_view name = tag.substr(1, at - 1);
    std::vector<AttributePlace>& places = places_;
    places.clear();
    values_.clear();
    bool empty = false;
    for (;;) {
        const std::size_t before_space = at;
        while (at < tag.size() && is_space(tag[at])) {
            if (tag[at] == '\r') return decline();
            ++at;
        }
        // Each return of 0 in this loop makes the whole tag be read again later. That does no
        // harm, because depth_, open_ and the listener are not touched until the tag is complete.
        if (at >= tag.size()) return 0;
        if (tag[at] == '>') {
            ++at;
            break;
        }
        if (tag[at] == '/') {
            if (at + 1 >= tag.size()) return 0;
            if (tag[at + 1] != '>') return decline();
            at += 2;
            empty = true;
            break;
        }
        // Attributes need white space before them, so a="1"b="2" is declined, as is a stray
        // character right after the element's name.
        if (at == before_space || !is_name_start(tag[at])) return decline();
        const std::size_t name_start = at;
        while (at < tag.size() && is_name_char(tag[at])) ++at;
        const std::string_view attribute = tag.substr(name_start, at - name_start);
        while (at < tag.size() && tag[at] == ' ') ++at;
        if (at >= tag.size()) return 0;
        if (tag[at] != '=') return decline();
        ++at;
        while (at < tag.size() && tag[at] == ' ') ++at;
        if (at >= tag.size()) return 0;
        const char quote = tag[at];
        if (quote != '"' && quote != '\'') return decline();
        // Looking for the matching quote, not for '>', lets a value contain '>' or the other kind
        // of quote.
        const std::size_t close = tag.find(quote, at + 1);
        if (close == std::string_view::npos) return 0;
        const std::string_view raw = tag.substr(at + 1, close - at - 1);
        at = close + 1;
        for (const AttributePlace& earlier : places)
            if (earlier.name == attribute) return decline();
        if (find_invalid_utf8(raw) != std::string_view::npos) return decline();
        bool plain = true;
        for (const char c : raw) plain = plain && plain_value_byte(c);
        AttributePlace& place = places.emplace_back(AttributePlace{attribute, raw, std::string_view::npos, 0});
        if (!plain) {
            // Positions are kept instead of views, since values_ may move as later attributes are
            // added to it. For a="x&amp;y" b="&lt;" it ends as "x&y<", with a at 0 for 3 bytes and
            // b at 3 for 1. The views are made below, once it no longer grows.
            place.decoded_at = values_.size();
            if (!undo_entities(raw, values_, plain_value_byte)) return decline();
            place.decoded_length = values_.size() - place.decoded_at;
        }
    }
    attributes_.clear();
    for (const AttributePlace& place : places) {
        attributes_.push_back({local_name(place.name), place.decoded_at == std::string_view::npos
                                                           ? place.raw
                                                           : std::string_view(values_).substr(place.decoded_at,
                                                                                              place.decoded_length)});
    }
    // Closing an element lowers depth_ but leaves its string in open_, so an entry is added only
    // when the nesting goes deeper than before. Entries at depth_ and beyond are leftovers, not
    // open elements.
    if (depth_ == open_.size()) open_.emplace_back();
    open_[depth_++].assign(name);
    root_seen_ = true;
    events_.start(local_name(name), attributes_);
    // An element closed in its own tag gives a start and an end like any other, and a root written
    // this way leaves the depth at 0, as finish() requires.
    if (empty) {
        --depth_;
        events_.end(local_name(name));
    }
    return at;
}

}  // namespace quillmere
