#include "plugin/text/line_repair.h"

#include <cstring>
#include <strings.h>

#include <algorithm>
#include <memory>

#include "plugin/text/content_line.h"
#include "plugin/text/property_text.h"

namespace {

std::vector<icalproperty *> Properties(icalcomponent *component) {
    std::vector<icalproperty *> list;
    for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY))
        list.push_back(p);
    return list;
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

// libical refuses an extension property whose name begins with a lower-case
// "x-". Read again with the prefix in upper case and given its own name
// back, the line becomes an extension property like any other (the content
// hash property, looked up without regard to case, among them). It is taken
// only when it is written back exactly as it stood; null otherwise.
icalproperty *LowerCaseExtension(const std::string &component_name, const std::string &line) {
    if (line.size() < 3 || line[0] != 'x' || line[1] != '-') return nullptr;
    LineReading reading;
    wincal_ReadLineAlone(component_name, "X-" + line.substr(2), &reading);
    if (reading.properties.size() != 1 || icalproperty_isa(reading.properties[0]) != ICAL_X_PROPERTY) return nullptr;
    icalproperty *property = reading.properties[0];
    icalproperty_set_x_name(property, std::string(wincal_LineName(line)).c_str());
    if (wincal_Unfolded(wincal_PropertyText(property)) != line) return nullptr;
    reading.properties.clear();
    return property;
}

bool IsParameterError(icalproperty *error) {
    icalparameter *type = icalproperty_get_first_parameter(error, ICAL_XLICERRORTYPE_PARAMETER);
    if (!type) return false;
    icalparameter_xlicerrortype value = icalparameter_get_xlicerrortype(type);
    return value == ICAL_XLICERRORTYPE_PARAMETERNAMEPARSEERROR || value == ICAL_XLICERRORTYPE_PARAMETERVALUEPARSEERROR;
}

// What a line the parser could not read becomes: the property it is after
// all, or none (the line is kept as text).
std::vector<icalproperty *> UnreadLine(const std::string &component_name, const std::string &line) {
    if (icalproperty *property = LowerCaseExtension(component_name, line)) return {property};
    return {};
}

// The common case, without parsing anything again: the parser turns each
// line into its property (when it could make one) followed by the error
// properties of that line, in line order. When the component's lines line
// up with its properties that way, the lines followed by errors are kept
// and everything else stays as parsed. False (nothing changed) when they do
// not line up, or the file itself held X-LIC-ERROR lines, which could not be
// told from the parser's.
bool RepairByAlignment(icalcomponent *component, const std::string &name, const std::vector<std::string> &lines,
                       LineOutcomes *outcomes) {
    for (const std::string &line : lines)
        if (wincal_IsXLicErrorLine(line)) return false;
    std::vector<icalproperty *> present = Properties(component), wanted;
    LineOutcomes made_of_lines;
    made_of_lines.reserve(lines.size());
    auto give_up = [&] {
        for (const auto &outcome : made_of_lines)
            for (icalproperty *p : outcome)
                if (std::find(present.begin(), present.end(), p) == present.end()) icalproperty_free(p);
        return false;
    };
    size_t next = 0;
    for (const std::string &line : lines) {
        icalproperty *made = nullptr;
        if (next < present.size() && icalproperty_isa(present[next]) != ICAL_XLICERROR_PROPERTY) {
            const char *property_name = wincal_PropertyName(present[next]);
            std::string_view line_name = wincal_LineName(line);
            if (property_name && std::strlen(property_name) == line_name.size() &&
                strncasecmp(property_name, line_name.data(), line_name.size()) == 0)
                made = present[next++];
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
        made_of_lines.push_back(errors ? UnreadLine(name, line) : std::vector<icalproperty *>{made});
    }
    if (next != present.size()) return give_up();
    for (const auto &outcome : made_of_lines) wanted.insert(wanted.end(), outcome.begin(), outcome.end());
    SetProperties(component, wanted, present);
    *outcomes = std::move(made_of_lines);
    return true;
}

// How one line reads alone: whether it is readable (it makes properties and
// no error, or it is an X-LIC-ERROR line the file held) and what it makes
// apart from the parser's errors.
struct LineResult {
    bool readable = false;
    LineReading reading;
};

void ReadLine(const std::string &name, const std::string &line, LineResult *result) {
    LineReading all;
    wincal_ReadLineAlone(name, line, &all);
    const bool error_line = wincal_IsXLicErrorLine(line);
    size_t errors = 0;
    for (icalproperty *&p : all.properties) {
        if (icalproperty_isa(p) == ICAL_XLICERROR_PROPERTY) {
            ++errors;
            if (!error_line) continue;
        }
        result->reading.properties.push_back(p);
        p = nullptr;
    }
    for (icalproperty *p : all.properties)
        if (p) icalproperty_free(p);
    all.properties.clear();
    const size_t made = result->reading.properties.size() + (error_line ? 0 : errors);
    result->readable = error_line ? made == 1 : made >= 1 && errors == 0;
}

// Rebuilds the component's properties from its lines, reading each line on
// its own, when they account for exactly what the parser made of them;
// otherwise leaves it as it is.
bool RepairLineByLine(icalcomponent *component, const std::string &name, const std::vector<std::string> &lines,
                      LineOutcomes *outcomes) {
    std::vector<std::unique_ptr<LineResult>> results;
    std::vector<std::string> expected;  // what the parser should have kept, serialised
    for (const std::string &line : lines) {
        auto result = std::make_unique<LineResult>();
        ReadLine(name, line, result.get());
        for (icalproperty *p : result->reading.properties) expected.push_back(wincal_PropertyText(p));
        results.push_back(std::move(result));
    }
    std::vector<icalproperty *> present = Properties(component);
    std::vector<std::string> kept;
    for (icalproperty *p : present) {
        // Errors the file held come back from their own lines; the rest are
        // the parser's and are not compared.
        if (icalproperty_isa(p) == ICAL_XLICERROR_PROPERTY) {
            std::string text = wincal_PropertyText(p);
            if (std::find(expected.begin(), expected.end(), text) == expected.end()) continue;
        }
        kept.push_back(wincal_PropertyText(p));
    }
    if (kept != expected) return false;  // the lines do not match the tree: leave it

    for (icalproperty *p : present) {
        icalcomponent_remove_property(component, p);
        icalproperty_free(p);
    }
    outcomes->clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        LineResult &result = *results[i];
        std::vector<icalproperty *> made;
        if (result.readable)
            made.swap(result.reading.properties);  // the tree takes them
        else
            made = UnreadLine(name, lines[i]);  // what the line made alone is freed with its reading
        for (icalproperty *p : made) icalcomponent_add_property(component, p);
        outcomes->push_back(std::move(made));
    }
    return true;
}

}  // namespace

bool wincal_HasParserErrors(icalcomponent *component) {
    return icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY) != nullptr;
}

bool wincal_RepairComponent(icalcomponent *component, const std::string &component_name,
                            const std::vector<std::string> &lines, LineOutcomes *outcomes) {
    return RepairByAlignment(component, component_name, lines, outcomes) ||
           RepairLineByLine(component, component_name, lines, outcomes);
}
