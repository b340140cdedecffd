#include "plugin/text/property_text.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/file_system.h"
#include "plugin/text/stamp_line.h"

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

// One value of a list of texts (CATEGORIES, RESOURCES) that holds a comma:
// libical's parser makes a property of each value and unescapes its commas,
// but its writer leaves a comma of these properties unescaped, and the line
// would read back as two values. Written by libical with a stand-in byte in
// each comma's place, which then becomes the escaped comma.
bool AppendListValueWithCommas(std::string &out, icalproperty *property) {
    const icalproperty_kind kind = icalproperty_isa(property);
    if (kind != ICAL_CATEGORIES_PROPERTY && kind != ICAL_RESOURCES_PROPERTY) return false;
    icalvalue *value = icalproperty_get_value(property);
    if (!value || icalvalue_isa(value) != ICAL_TEXT_VALUE) return false;
    const char *text = icalvalue_get_text(value);
    constexpr char kStandIn = '\x01';  // a control byte no text value holds
    if (!text || !std::strchr(text, ',') || std::strchr(text, kStandIn)) return false;
    std::unique_ptr<icalproperty, void (*)(icalproperty *)> copy(icalproperty_new_clone(property), icalproperty_free);
    if (!copy || !icalproperty_get_value(copy.get())) return false;
    std::string marked(text);
    for (char &c : marked)
        if (c == ',') c = kStandIn;
    icalvalue_set_text(icalproperty_get_value(copy.get()), marked.c_str());
    std::unique_ptr<char, IcalBufferFree> serialised(icalproperty_as_ical_string_r(copy.get()));
    const std::string_view written = serialised ? serialised.get() : "";
    if (std::count(written.begin(), written.end(), kStandIn) != std::count(marked.begin(), marked.end(), kStandIn))
        return false;  // a stand-in byte that is none of the commas
    std::string line;
    wincal_AppendLineFeeds(line, serialised.get());
    for (char c : line) {
        if (c == kStandIn)
            out += "\\,";
        else
            out += c;
    }
    return true;
}

}  // namespace

void wincal_AppendLineFeeds(std::string &out, const char *text) {
    if (!text) return;
    const size_t start = out.size();
    out.append(text);
    kavo::platform::Fs_FromTextModeFrom(out, start);
}

std::string wincal_ToLineFeeds(const char *text) {
    std::string out;
    wincal_AppendLineFeeds(out, text);
    return out;
}

void wincal_AppendPropertyText(std::string &out, icalproperty *property) {
    if (AppendStampedHash(out, property)) return;
    if (AppendListValueWithCommas(out, property)) return;
    std::unique_ptr<char, IcalBufferFree> text(icalproperty_as_ical_string_r(property));
    wincal_AppendLineFeeds(out, text.get());
}

std::string wincal_PropertyText(icalproperty *property) {
    std::string out;
    wincal_AppendPropertyText(out, property);
    return out;
}
