#include "plugin/ical_text.h"

#include <cstring>
#include <memory>

#include "plugin/item_facts.h"
#include "plugin/stamp_line.h"

namespace {

struct IcalBufferFree {
    void operator()(char *buffer) const { icalmemory_free_buffer(buffer); }
};

// A stored hash as the plug-in stamps it (its exact name, no parameter, a
// value of Base64 letters short enough to need no fold), written as libical
// writes it without libical's serialiser: every item carries one, and a
// first synchronisation writes them all.
bool AppendStampedHash(std::string &out, icalproperty *property) {
    if (icalproperty_isa(property) != ICAL_X_PROPERTY) return false;
    const char *name = icalproperty_get_x_name(property);
    if (!name || std::strcmp(name, kStoredHashName) != 0) return false;
    if (icalproperty_count_parameters(property) != 0) return false;
    const char *value = icalproperty_get_x(property);
    if (!value) return false;
    const size_t length = std::strlen(value);
    if (!wincal_IsStampValue({value, length})) return false;
    out += name;
    out += ':';
    out.append(value, length);
    out += '\n';
    return true;
}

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
    if (AppendStampedHash(out, property)) return;
    std::unique_ptr<char, IcalBufferFree> text(icalproperty_as_ical_string_r(property));
    wincal_AppendLineFeeds(out, text.get());
}

std::string wincal_PropertyText(icalproperty *property) {
    std::string out;
    wincal_AppendPropertyText(out, property);
    return out;
}
