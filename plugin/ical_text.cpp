#include "plugin/ical_text.h"

#include <memory>

namespace {

struct IcalBufferFree {
    void operator()(char *buffer) const { icalmemory_free_buffer(buffer); }
};

}  // namespace

std::string wincal_ToLineFeeds(const char *text) {
    std::string out;
    if (!text) return out;
    for (const char *c = text; *c; ++c) {
        if (c[0] == '\r' && c[1] == '\n') continue;
        out.push_back(*c);
    }
    return out;
}

std::string wincal_PropertyText(icalproperty *property) {
    std::unique_ptr<char, IcalBufferFree> text(icalproperty_as_ical_string_r(property));
    return wincal_ToLineFeeds(text.get());
}
