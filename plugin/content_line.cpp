/*
 * Works on single content lines. Folds come out first, since the name and boundary tests look at
 * plain text from its first byte and would miss a word split by a fold. To learn what libical
 * makes of one line, the line is wrapped in a component of its own and parsed, and the caller gets
 * clones of the resulting properties.
 */
#include "plugin/content_line.h"

#include <strings.h>

#include <array>

LineReading::~LineReading() {
    for (icalproperty *p : properties) icalproperty_free(p);
}

// "BEGIN:VEV\n ENT" becomes "BEGIN:VEVENT". A line feed that starts no fold is dropped too, so the
// result never holds one.
std::string wincal_Unfolded(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            line.push_back(text[i]);
        } else if (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) {
            ++i;  // a fold: the line goes on
        }
    }
    return line;
}

std::string_view wincal_LineName(std::string_view line) { return line.substr(0, line.find_first_of(";:")); }

bool wincal_IsBoundary(std::string_view line, std::string_view word) {
    // The size test comes first: it makes line[word.size()] a valid index.
    return line.size() > word.size() && strncasecmp(line.data(), word.data(), word.size()) == 0 &&
           (line[word.size()] == ':' || line[word.size()] == ';');
}

bool wincal_IsXLicErrorLine(std::string_view line) {
    constexpr std::string_view kName = "X-LIC-ERROR";
    if (line.size() <= kName.size() || strncasecmp(line.data(), kName.data(), kName.size()) != 0) return false;
    return line[kName.size()] == ':' || line[kName.size()] == ';';
}

const char *wincal_PropertyName(icalproperty *property) {
    // Looked up once per kind: libical searches its table for each.
    static const auto names = [] {
        // One slot more than ICAL_NO_PROPERTY, so that this kind is a valid index too.
        std::array<const char *, ICAL_NO_PROPERTY + 1> table{};
        for (int k = 0; k <= ICAL_NO_PROPERTY; ++k)
            table[k] = icalproperty_kind_to_string(static_cast<icalproperty_kind>(k));
        return table;
    }();
    const icalproperty_kind kind = icalproperty_isa(property);
    if (kind == ICAL_X_PROPERTY) return icalproperty_get_x_name(property);
    return kind >= 0 && kind <= ICAL_NO_PROPERTY ? names[kind] : nullptr;
}

void wincal_ReadLineAlone(std::string_view component_name, std::string_view line, LineReading *reading) {
    std::string text = "BEGIN:";
    text.append(component_name).append("\n").append(line).append("\nEND:").append(component_name).append("\n");
    icalcomponent *alone = icalparser_parse_string(text.c_str());
    // libical's error state is global: an error from this trial parse must not be taken for a
    // later call's.
    icalerror_clear_errno();
    if (!alone) return;
    // Cloned, because freeing the component frees its own properties.
    for (icalproperty *p = icalcomponent_get_first_property(alone, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(alone, ICAL_ANY_PROPERTY))
        reading->properties.push_back(icalproperty_new_clone(p));
    icalcomponent_free(alone);
}
