// The stored-hash line the writers make without libical's serialiser must
// be the line libical writes for the same property, and every property
// outside that form must go to libical.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include <libical/ical.h>

#include "plugin/text/property_text.h"

namespace {

// Compares the property text made by the plugin's writers with what libical's own serialiser gives
// for the same property, and checks that list values survive being written and parsed again.
// Stored builds a property and LibicalText its reference text; ValuesReadBack writes, parses and
// compares whole lines.
std::string LibicalText(icalproperty *property) {
    char *text = icalproperty_as_ical_string_r(property);
    std::string out = wincal_ToLineFeeds(text);
    std::free(text);
    return out;
}

// The caller owns the result and must free it, as no component takes it over.
icalproperty *Stored(const std::string &name, const std::string &value) {
    icalproperty *property = icalproperty_new_x(value.c_str());
    icalproperty_set_x_name(property, name.c_str());
    return property;
}

TEST(PropertyText, StoredHashLinesAreLibicalsOwn) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // A fixed seed repeats the same values on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(5);
    std::uniform_int_distribution<size_t> letter(0, alphabet.size() - 1);
    // The name and colon take 15 characters: 28 letters give a line of 43, while 80 give 95, past
    // the 75 octets at which iCalendar lines are folded. The rest need escaping, hold a space, or
    // carry another name or spelling.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"X-BT-COMP-HASH", ""},
        {"X-BT-COMP-HASH", std::string(28, 'A')},
        {"X-BT-COMP-HASH", std::string(80, 'B')},
        {"X-BT-COMP-HASH", "a,b;c\\d"},
        {"X-BT-COMP-HASH", "two words"},
        {"x-bt-comp-hash", "abc"},
        {"X-OTHER", "abc"},
    };
    for (int i = 0; i < 200; ++i) {
        std::string value;
        // Lengths run from 1 (i = 0) to 27 (i = 26) and start over, so 200 rounds meet each length
        // at least seven times.
        for (size_t n = 1 + i % 27; n > 0; --n) value += alphabet[letter(random)];
        cases.emplace_back("X-BT-COMP-HASH", value);
    }
    for (const auto &[name, value] : cases) {
        icalproperty *property = Stored(name, value);
        EXPECT_EQ(wincal_PropertyText(property), LibicalText(property)) << name << ":" << value;
        icalproperty_free(property);
    }
    icalproperty *with_parameter = Stored("X-BT-COMP-HASH", "abc");
    // The property takes over the parameter and frees it with itself.
    icalproperty_add_parameter(with_parameter, icalparameter_new_language("de"));
    EXPECT_EQ(wincal_PropertyText(with_parameter), LibicalText(with_parameter));
    icalproperty_free(with_parameter);
}

}  // namespace

// The values libical reads from a list line, each written alone and read
// back, are the same values: a comma inside one stays escaped.
std::vector<std::string> ValuesReadBack(const std::string &name, const std::string &line) {
    // Each line passed in must end in a line feed, because END:VEVENT is appended directly behind
    // it.
    auto parse = [&](const std::string &lines) {
        std::vector<std::string> values;
        icalcomponent *event = icalparser_parse_string(("BEGIN:VEVENT\n" + lines + "END:VEVENT\n").c_str());
        for (icalproperty *p = icalcomponent_get_first_property(event, icalproperty_string_to_kind(name.c_str())); p;
             p = icalcomponent_get_next_property(event, icalproperty_string_to_kind(name.c_str())))
            values.push_back(icalvalue_get_text(icalproperty_get_value(p)));
        // The texts were copied into strings before this, as libical's pointers die with the
        // component.
        icalcomponent_free(event);
        return values;
    };
    std::string written;
    icalcomponent *event = icalparser_parse_string(("BEGIN:VEVENT\n" + line + "\nEND:VEVENT\n").c_str());
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY))
        wincal_AppendPropertyText(written, p);
    icalcomponent_free(event);
    EXPECT_EQ(parse(written), parse(line + "\n")) << written;
    return parse(written);
}

TEST(PropertyText, CommasInsideListValuesStayEscaped) {
    EXPECT_EQ(ValuesReadBack("CATEGORIES", "CATEGORIES:Work,CA\\, including,Other"),
              (std::vector<std::string>{"Work", "CA, including", "Other"}));
    EXPECT_EQ(ValuesReadBack("RESOURCES", "RESOURCES;LANGUAGE=en:Room 1\\, east wing"),
              (std::vector<std::string>{"Room 1, east wing"}));
    // The line has 11 + 70 + 2 + 70 + 3 = 156 characters, so it must be folded. Both commas are
    // escaped, so one value is right; a lost escape would split it.
    const std::string long_value = "CATEGORIES:" + std::string(70, 'x') + "\\," + std::string(70, 'y') + "\\,z";
    EXPECT_EQ(ValuesReadBack("CATEGORIES", long_value).size(), 1u) << "folded, the escapes stay";
    // The result is not needed: the comparison is made inside ValuesReadBack.
    ValuesReadBack("CATEGORIES", "CATEGORIES:plain,list");
}
