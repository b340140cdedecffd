#include "plugin/text/line_serialised.h"

#include "plugin/text/content_line.h"
#include "plugin/text/line_certainty.h"
#include "plugin/text/property_text.h"

bool wincal_IsSerialisedForm(icalcomponent_kind parent, std::string_view line) {
    if (!wincal_IsCleanItemLine(parent, line)) return false;
    LineReading reading;
    wincal_ReadLineAlone(icalcomponent_kind_to_string(parent), line, &reading);
    if (reading.properties.size() != 1) return false;
    std::string folded, written = wincal_PropertyText(reading.properties[0]);
    wincal_AppendFoldedAsLibical(folded, line);
    return folded == written;
}

void wincal_AppendFoldedAsLibical(std::string &out, std::string_view line) {
    // libical folds the line with its CR LF.
    std::string text(line);
    text += "\r\n";
    constexpr size_t kMax = 75;
    size_t at = 0;
    bool first = true;
    std::string folded;
    while (at < text.size()) {
        const size_t left = text.size() - at;
        size_t next;
        if (left < kMax) {
            next = text.size();
        } else {
            next = 0;
            for (size_t pos = at + kMax - 2; pos > at; --pos)
                if (text[pos] == ';' || text[pos] == ':' || text[pos] == ' ') {
                    next = pos + 1;
                    break;
                }
            if (!next)
                for (size_t pos = at + kMax - 1; pos > at; --pos) {
                    const unsigned char c = static_cast<unsigned char>(text[pos]);
                    if ((c & 128) == 0 || (c & 192) == 192) {
                        next = pos;
                        break;
                    }
                }
            if (!next) next = at + kMax - 1;
        }
        if (!first) folded += "\r\n ";
        first = false;
        folded.append(text, at, next - at);
        at = next;
    }
    wincal_AppendLineFeeds(out, folded.c_str());
}
