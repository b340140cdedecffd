#include "plugin/kept_lines.h"

#include <cstring>
#include <strings.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "plugin/ical_text.h"

namespace {

constexpr const char kKeptLineName[] = "X-KAVO-UNREAD-LINE";
constexpr const char kNameMarker[] = "X-KAVO-COMPONENT-NAME";

bool IsMarker(icalproperty *property, const char *marker) {
    if (icalproperty_isa(property) != ICAL_X_PROPERTY) return false;
    const char *name = icalproperty_get_x_name(property);
    return name && strcmp(name, marker) == 0;
}

// True when some component of the tree holds a parser error or is an
// extension component.
bool NeedsRepair(icalcomponent *component) {
    if (icalcomponent_isa(component) == ICAL_X_COMPONENT) return true;
    if (icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY)) return true;
    for (icalcompiter it = icalcomponent_begin_component(component, ICAL_ANY_COMPONENT);
         icalcompiter_deref(&it); icalcompiter_next(&it))
        if (NeedsRepair(icalcompiter_deref(&it))) return true;
    return false;
}

void KeepComponentName(icalcomponent *component, const std::string &name) {
    for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_X_PROPERTY))
        if (IsMarker(p, kNameMarker)) return;
    icalproperty *marker = icalproperty_new_x(name.c_str());
    icalproperty_set_x_name(marker, kNameMarker);
    icalcomponent_add_property(component, marker);
}

// One component of the file text: its kind name, its own content lines
// (unfolded) and its nested components, in file order.
struct RawComponent {
    std::string name;
    std::vector<std::string> lines;
    std::vector<std::unique_ptr<RawComponent>> children;
};

// Splits the text into unfolded content lines, the way the parser unfolds
// them: a line that starts with a space or a tab continues the one before,
// without that first character.
std::vector<std::string> ContentLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t'))
            lines.back().append(line.substr(1));
        else
            lines.emplace_back(line);
        at = end + 1;
    }
    return lines;
}

bool StartsWithNoCase(const std::string &line, const char *prefix) {
    return strncasecmp(line.c_str(), prefix, strlen(prefix)) == 0;
}

// The parser takes every line named BEGIN or END (whatever follows the
// name: ':' or ';') for a component boundary. Such a line is never a
// content line, so it is never kept: written back, it would change the
// shape of the tree that the next open reads.
bool IsBoundary(const std::string &line, const char *name) {
    size_t length = strlen(name);
    return strncasecmp(line.c_str(), name, length) == 0 &&
           (line.size() == length || line[length] == ':' || line[length] == ';');
}

// The components of the text as a forest (top level: the calendars).
std::vector<std::unique_ptr<RawComponent>> RawComponents(std::string_view text) {
    std::vector<std::unique_ptr<RawComponent>> top;
    std::vector<RawComponent *> open;
    for (std::string &line : ContentLines(text)) {
        if (IsBoundary(line, "BEGIN")) {
            auto component = std::make_unique<RawComponent>();
            size_t colon = line.find(':');
            component->name = colon == std::string::npos ? std::string() : line.substr(colon + 1);
            RawComponent *raw = component.get();
            (open.empty() ? top : open.back()->children).push_back(std::move(component));
            open.push_back(raw);
        } else if (IsBoundary(line, "END")) {
            if (!open.empty()) open.pop_back();
        } else if (!open.empty() && !line.empty()) {
            open.back()->lines.push_back(std::move(line));
        }
    }
    return top;
}

icalcomponent_kind KindOfName(const std::string &name) {
    icalcomponent_kind kind = icalcomponent_string_to_kind(name.c_str());
    return kind == ICAL_NO_COMPONENT ? ICAL_X_COMPONENT : kind;
}

bool IsXLicErrorLine(const std::string &line) {
    if (!StartsWithNoCase(line, "X-LIC-ERROR")) return false;
    char next = line.size() > 11 ? line[11] : '\0';
    return next == ':' || next == ';';
}

// How the parser reads one line on its own, inside a component of the name.
struct LineReading {
    bool readable = false;
    std::vector<icalproperty *> properties;  // what it made apart from errors; owned
    ~LineReading() {
        for (icalproperty *p : properties) icalproperty_free(p);
    }
};

void ReadLine(const std::string &component_name, const std::string &line, LineReading *reading) {
    std::string text = "BEGIN:" + component_name + "\n" + line + "\nEND:" + component_name + "\n";
    icalcomponent *alone = icalparser_parse_string(text.c_str());
    icalerror_clear_errno();
    if (!alone) return;
    int made = 0, errors = 0;
    for (icalproperty *p = icalcomponent_get_first_property(alone, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(alone, ICAL_ANY_PROPERTY)) {
        ++made;
        if (icalproperty_isa(p) == ICAL_XLICERROR_PROPERTY) {
            ++errors;
            if (!IsXLicErrorLine(line)) continue;
        }
        reading->properties.push_back(icalproperty_new_clone(p));
    }
    reading->readable = IsXLicErrorLine(line) ? made == 1 : made == 1 && errors == 0;
    icalcomponent_free(alone);
}

std::vector<icalproperty *> Properties(icalcomponent *component) {
    std::vector<icalproperty *> list;
    for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY))
        list.push_back(p);
    return list;
}

bool HasErrorProperty(icalcomponent *component) {
    return icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY) != nullptr;
}

// Gives the component the properties in the order listed, dropping the rest.
void SetProperties(icalcomponent *component, const std::vector<icalproperty *> &wanted,
                   const std::vector<icalproperty *> &present) {
    std::vector<icalproperty *> keep(wanted);
    std::sort(keep.begin(), keep.end());
    for (icalproperty *p : present) {
        icalcomponent_remove_property(component, p);
        if (!std::binary_search(keep.begin(), keep.end(), p)) icalproperty_free(p);
    }
    for (icalproperty *p : wanted) icalcomponent_add_property(component, p);
}

icalproperty *KeptLine(const std::string &line) {
    icalproperty *kept = icalproperty_new_x(line.c_str());
    icalproperty_set_x_name(kept, kKeptLineName);
    return kept;
}

std::string LineName(const std::string &line) { return line.substr(0, line.find_first_of(";:")); }

// The line with its line ends taken out again: what a property's text
// unfolds to.
std::string Unfolded(const std::string &text) {
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            line.push_back(text[i]);
        } else if (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) {
            ++i;  // a fold: the line goes on
        }
    }
    return line;
}

// libical refuses an extension property whose name begins with a lower-case
// "x-". Read again with the prefix in upper case and given its own name
// back, the line becomes an extension property like any other (the content
// hash property, looked up without regard to case, among them). It is taken
// only when it is written back exactly as it stood; null otherwise.
icalproperty *LowerCaseExtension(const std::string &component_name, const std::string &line) {
    if (line.size() < 3 || line[0] != 'x' || line[1] != '-') return nullptr;
    std::string text = "BEGIN:" + component_name + "\nX-" + line.substr(2) + "\nEND:" + component_name + "\n";
    icalcomponent *alone = icalparser_parse_string(text.c_str());
    icalerror_clear_errno();
    if (!alone) return nullptr;
    icalproperty *read = icalcomponent_get_first_property(alone, ICAL_ANY_PROPERTY);
    icalproperty *property = nullptr;
    if (read && icalproperty_isa(read) == ICAL_X_PROPERTY &&
        !icalcomponent_get_next_property(alone, ICAL_ANY_PROPERTY)) {
        property = icalproperty_new_clone(read);
        icalproperty_set_x_name(property, LineName(line).c_str());
        if (Unfolded(wincal_PropertyText(property)) != line) {
            icalproperty_free(property);
            property = nullptr;
        }
    }
    icalcomponent_free(alone);
    return property;
}

// What takes an unread line's place: the property it is after all, or the
// line kept as it stood.
icalproperty *UnreadLine(const std::string &component_name, const std::string &line) {
    if (icalproperty *property = LowerCaseExtension(component_name, line)) return property;
    return KeptLine(line);
}

bool IsParameterError(icalproperty *error) {
    icalparameter *type = icalproperty_get_first_parameter(error, ICAL_XLICERRORTYPE_PARAMETER);
    if (!type) return false;
    icalparameter_xlicerrortype value = icalparameter_get_xlicerrortype(type);
    return value == ICAL_XLICERRORTYPE_PARAMETERNAMEPARSEERROR ||
           value == ICAL_XLICERRORTYPE_PARAMETERVALUEPARSEERROR;
}


// The common case, without parsing anything again: the parser turns each
// line into its property (when it could make one) followed by the error
// properties of that line, in line order. When the component's lines line
// up with its properties that way, the lines followed by errors are kept
// and everything else stays as parsed. False (nothing changed) when they do
// not line up, or the file itself held X-LIC-ERROR lines, which could not be
// told from the parser's.
bool RepairByAlignment(icalcomponent *component, const RawComponent &raw) {
    for (const std::string &line : raw.lines)
        if (IsXLicErrorLine(line)) return false;
    std::vector<icalproperty *> present = Properties(component), wanted;
    wanted.reserve(present.size());
    auto give_up = [&] {
        for (icalproperty *p : wanted)
            if (std::find(present.begin(), present.end(), p) == present.end()) icalproperty_free(p);
        return false;
    };
    size_t next = 0;
    for (const std::string &line : raw.lines) {
        icalproperty *made = nullptr;
        if (next < present.size() && icalproperty_isa(present[next]) != ICAL_XLICERROR_PROPERTY) {
            const char *name = icalproperty_get_property_name(present[next]);
            if (name && strcasecmp(name, LineName(line).c_str()) == 0) made = present[next++];
        }
        // A parameter error follows the property it was found in; a line
        // the parser could not make a property of leaves one other error.
        bool errors = false;
        while (next < present.size() && icalproperty_isa(present[next]) == ICAL_XLICERROR_PROPERTY) {
            bool parameter_error = IsParameterError(present[next]);
            if (made && !parameter_error) break;  // belongs to the next line
            errors = true;
            ++next;
            if (!parameter_error) break;
        }
        if (!made && !errors) return give_up();  // a line that made nothing: not lined up
        wanted.push_back(errors ? UnreadLine(raw.name, line) : made);
    }
    if (next != present.size()) return give_up();
    SetProperties(component, wanted, present);
    return true;
}

// Rebuilds the component's properties from its lines, reading each line on
// its own, when they account for exactly what the parser made of them;
// otherwise leaves it as it is.
void RepairLineByLine(icalcomponent *component, const RawComponent &raw) {
    std::vector<std::unique_ptr<LineReading>> readings;
    std::vector<std::string> expected;  // what the parser should have kept, serialised
    for (const std::string &line : raw.lines) {
        auto reading = std::make_unique<LineReading>();
        ReadLine(raw.name, line, reading.get());
        for (icalproperty *p : reading->properties) expected.push_back(wincal_PropertyText(p));
        readings.push_back(std::move(reading));
    }
    std::vector<icalproperty *> present = Properties(component);
    std::vector<std::string> kept;
    for (icalproperty *p : present) {
        bool parser_error = icalproperty_isa(p) == ICAL_XLICERROR_PROPERTY;
        // Errors the file held come back from their own lines; the rest are
        // the parser's and are not compared.
        if (parser_error) {
            std::string text = wincal_PropertyText(p);
            bool from_file = false;
            for (const std::string &e : expected) from_file = from_file || e == text;
            if (!from_file) continue;
        }
        kept.push_back(wincal_PropertyText(p));
    }
    if (kept != expected) return;  // the lines do not match the tree: leave it

    for (icalproperty *p : present) {
        icalcomponent_remove_property(component, p);
        icalproperty_free(p);
    }
    for (size_t i = 0; i < raw.lines.size(); ++i) {
        LineReading &reading = *readings[i];
        if (reading.readable) {
            for (icalproperty *p : reading.properties) icalcomponent_add_property(component, p);
            reading.properties.clear();
        } else {
            icalcomponent_add_property(component, UnreadLine(raw.name, raw.lines[i]));
        }
    }
}

void RepairComponent(icalcomponent *component, const RawComponent &raw) {
    if (!RepairByAlignment(component, raw)) RepairLineByLine(component, raw);
}

void Repair(icalcomponent *component, const RawComponent &raw);

// Pairs the component's children with the raw ones: the n-th child of a
// kind with the n-th raw child of that kind.
void RepairChildren(icalcomponent *component, const std::vector<std::unique_ptr<RawComponent>> &raw) {
    std::map<icalcomponent_kind, std::vector<const RawComponent *>> by_kind;
    for (const auto &child : raw) by_kind[KindOfName(child->name)].push_back(child.get());
    std::map<icalcomponent_kind, size_t> taken;
    for (icalcompiter it = icalcomponent_begin_component(component, ICAL_ANY_COMPONENT);
         icalcompiter_deref(&it); icalcompiter_next(&it)) {
        icalcomponent *child = icalcompiter_deref(&it);
        icalcomponent_kind kind = icalcomponent_isa(child);
        size_t index = taken[kind]++;
        const auto &candidates = by_kind[kind];
        if (index < candidates.size()) Repair(child, *candidates[index]);
    }
}

void Repair(icalcomponent *component, const RawComponent &raw) {
    // The calendar's own properties are never written, so they need nothing.
    if (icalcomponent_isa(component) != ICAL_VCALENDAR_COMPONENT && HasErrorProperty(component))
        RepairComponent(component, raw);
    if (icalcomponent_isa(component) == ICAL_X_COMPONENT) KeepComponentName(component, raw.name);
    RepairChildren(component, raw.children);
}

}  // namespace

bool wincal_IsNameMarker(icalproperty *property) { return IsMarker(property, kNameMarker); }

const char *wincal_ComponentName(icalcomponent *component) {
    icalcomponent_kind kind = icalcomponent_isa(component);
    if (kind == ICAL_X_COMPONENT) {
        for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); p;
             p = icalcomponent_get_next_property(component, ICAL_X_PROPERTY))
            if (IsMarker(p, kNameMarker)) return icalproperty_get_x(p);
    }
    return icalcomponent_kind_to_string(kind);
}

bool wincal_IsKeptLine(icalproperty *property, std::string *line) {
    if (!IsMarker(property, kKeptLineName)) return false;
    const char *value = icalproperty_get_x(property);
    *line = value ? value : "";
    return true;
}

void wincal_KeepUnreadLines(icalcomponent *parsed, std::string_view text) {
    if (!parsed || !NeedsRepair(parsed)) return;
    std::vector<std::unique_ptr<RawComponent>> raw = RawComponents(text);
    if (icalcomponent_isa(parsed) == ICAL_XROOT_COMPONENT)
        RepairChildren(parsed, raw);
    else if (!raw.empty())
        Repair(parsed, *raw.front());
}
