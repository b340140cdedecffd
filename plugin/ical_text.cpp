#include "plugin/ical_text.h"

#include <cstring>
#include <memory>

namespace {

struct IcalBufferFree {
    void operator()(char *buffer) const { icalmemory_free_buffer(buffer); }
};

}  // namespace

void wincal_AppendLineFeeds(std::string &out, const char *text) {
    if (!text) return;
    // Whole runs up to each CR LF at a time: these texts are every line of
    // the calendar, written at each commit and hashed at each synchronisation.
    for (;;) {
        const char *cr = std::strchr(text, '\r');
        if (!cr) {
            out.append(text);
            return;
        }
        out.append(text, cr);
        if (cr[1] != '\n') out.push_back('\r');
        text = cr + 1;
    }
}

std::string wincal_ToLineFeeds(const char *text) {
    std::string out;
    wincal_AppendLineFeeds(out, text);
    return out;
}

void wincal_AppendPropertyText(std::string &out, icalproperty *property) {
    std::unique_ptr<char, IcalBufferFree> text(icalproperty_as_ical_string_r(property));
    wincal_AppendLineFeeds(out, text.get());
}

std::string wincal_PropertyText(icalproperty *property) {
    std::string out;
    wincal_AppendPropertyText(out, property);
    return out;
}
