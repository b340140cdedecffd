/*
 * Collects content lines in one growing buffer. TextLine escapes its value and hands it to Line,
 * which joins name and value and passes the whole to Folded; folding comes last because escaping
 * lengthens the text and the name counts toward the limit.
 */
#include "bench/gencal/ical_line_writer.h"

namespace kavo::bench {

namespace {

constexpr size_t kFoldOctets = 75;

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string EscapeIcalText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case ';': escaped += "\\;"; break;
        case ',': escaped += "\\,"; break;
        case '\n': escaped += "\\n"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

void IcalLineWriter::Line(std::string_view name, std::string_view value) {
    std::string logical;
    logical.reserve(name.size() + 1 + value.size());
    logical.append(name).append(1, ':').append(value);
    Folded(logical);
}

void IcalLineWriter::TextLine(std::string_view name, std::string_view text) { Line(name, EscapeIcalText(text)); }

void IcalLineWriter::Folded(std::string_view line) {
    // The first physical line holds 75 octets, each continuation a blank
    // and 74 octets, so no physical line exceeds 75.
    size_t limit = kFoldOctets;
    while (line.size() > limit) {
        // line[cut] is the first octet left for the next line, so cut moves back until that octet
        // starts a character. A three-octet character at offsets 73 to 75 moves cut from 75 to 73.
        size_t cut = limit;
        while (cut > 0 && IsUtf8Continuation(line[cut])) --cut;
        out_.append(line.substr(0, cut)).append("\r\n ");
        line.remove_prefix(cut);
        limit = kFoldOctets - 1;
    }
    out_.append(line).append("\r\n");
}

}  // namespace kavo::bench
