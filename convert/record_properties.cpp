#include "convert/record_properties.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "common/prop.h"
#include "convert/item_words.h"
#include "convert/record_times.h"
#include "recur/rrule_map.h"

namespace {

// libical's parser takes the blanks off both ends of a value it reads, so a
// value written with them would read back as another one: they are taken
// off here already, and the property is the one every later open reads.
std::string WithoutEndBlanks(const std::string &text)
{
    constexpr const char *kBlanks = " \t\r\f\v";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// libical writes a CATEGORIES value as it stands, commas unescaped, and
// reads each comma as the start of another category. The properties added
// are the ones libical reads back from what it writes (one per category);
// the one made is kept when that reading fails.
void AddCategories(icalcomponent *comp, const std::string &text)
{
    icalproperty *made = icalproperty_new_categories(text.c_str());
    if (made == nullptr) return;
    char *line = icalproperty_as_ical_string_r(made);
    std::string item = std::string("BEGIN:VEVENT\r\n") + (line != nullptr ? line : "") + "END:VEVENT\r\n";
    icalmemory_free_buffer(line);
    icalcomponent *read = icalparser_parse_string(item.c_str());
    icalerror_clear_errno();
    bool clean = read != nullptr && icalcomponent_get_first_property(read, ICAL_XLICERROR_PROPERTY) == nullptr &&
                 icalcomponent_get_first_property(read, ICAL_CATEGORIES_PROPERTY) != nullptr;
    if (clean) {
        icalproperty_free(made);
        // The parsed properties themselves move over: a clone of one is
        // written with other escapes than the parser's own (a ';' escaped),
        // and the item would read back as another after the next open.
        std::vector<icalproperty *> parsed;
        for (icalproperty *p = icalcomponent_get_first_property(read, ICAL_CATEGORIES_PROPERTY); p != nullptr;
             p = icalcomponent_get_next_property(read, ICAL_CATEGORIES_PROPERTY))
            parsed.push_back(p);
        for (icalproperty *p : parsed) {
            icalcomponent_remove_property(read, p);
            icalcomponent_add_property(comp, p);
        }
    } else {
        icalcomponent_add_property(comp, made);
    }
    if (read != nullptr) icalcomponent_free(read);
}

}  // namespace

void wincal_AddTextProperty(icalcomponent *comp, icalproperty_kind kind, tKAVO_PropNode *node, bool keep_empty)
{
    std::string text = WithoutEndBlanks(PROP_GetValueUtf8(node, 0));
    if (text.empty() && !keep_empty) return;
    icalproperty *p = nullptr;
    switch (kind) {
    case ICAL_CATEGORIES_PROPERTY: AddCategories(comp, text); return;
    case ICAL_DESCRIPTION_PROPERTY: p = icalproperty_new_description(text.c_str()); break;
    case ICAL_SUMMARY_PROPERTY: p = icalproperty_new_summary(text.c_str()); break;
    case ICAL_LOCATION_PROPERTY: p = icalproperty_new_location(text.c_str()); break;
    case ICAL_ATTENDEE_PROPERTY: p = icalproperty_new_attendee(text.c_str()); break;
    default: break;
    }
    if (p != nullptr) icalcomponent_add_property(comp, p);
}

void wincal_AddClassProperty(icalcomponent *comp, tKAVO_PropNode *node)
{
    std::string text = WithoutEndBlanks(PROP_GetValueUtf8(node, 0));
    static const struct { const char *word; icalproperty_class value; } kClasses[] = {
        {"PUBLIC", ICAL_CLASS_PUBLIC}, {"PRIVATE", ICAL_CLASS_PRIVATE}, {"CONFIDENTIAL", ICAL_CLASS_CONFIDENTIAL}};
    for (const auto &c : kClasses) {
        if (strcasecmp(text.c_str(), c.word) == 0) {
            icalcomponent_add_property(comp, icalproperty_new_class(c.value));
            return;
        }
    }
    icalproperty *p = icalproperty_new_class(ICAL_CLASS_X);
    if (p == nullptr) return;
    icalvalue_set_x(icalproperty_get_value(p), text.c_str());
    icalcomponent_add_property(comp, p);
}

void wincal_AddPriorityProperty(icalcomponent *comp, tKAVO_PropNode *node)
{
    int number = wincal_ReadDecimal(PROP_GetValueAnsi(node, 0).c_str());
    icalcomponent_add_property(comp, icalproperty_new_priority(wincal_PriorityToICal(number)));
}

void wincal_AddRecurrenceProperty(icalcomponent *comp, tKAVO_PropNode *node)
{
    std::string text;
    wincal_FilliCalendarRRule(text, node);
    if (text.empty()) return;
    icalrecurrencetype recurrence = icalrecurrencetype_from_string(text.c_str());
    if (recurrence.freq == ICAL_NO_RECURRENCE) return;
    icalcomponent_add_property(comp, icalproperty_new_rrule(recurrence));
}

namespace {
void FreeAttachData(char *data, void *) { std::free(data); }
}  // namespace

void wincal_AddAttachProperty(icalcomponent *comp, tKAVO_PropNode *node)
{
    std::string text = PROP_GetValueUtf8(node, 0);
    // Line breaks mean nothing inside base64 data, and libical would write
    // them raw into the value, breaking the line in the file.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
    if (text.empty()) return;
    // The attachment keeps the buffer and frees it with its last reference.
    char *data = strdup(text.c_str());
    if (data == nullptr) return;
    icalattach *attach = icalattach_new_from_data(data, FreeAttachData, nullptr);
    if (attach == nullptr) {
        std::free(data);
        return;
    }
    icalproperty *p = icalproperty_new_attach(attach);
    icalattach_unref(attach);
    if (p == nullptr) return;
    icalproperty_add_parameter(p, icalparameter_new_encoding(ICAL_ENCODING_BASE64));
    icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_BINARY));
    icalcomponent_add_property(comp, p);
}

void wincal_AddDisplayAlarm(icalcomponent *comp, const icaltriggertype &trigger)
{
    icalcomponent *alarm = icalcomponent_new_valarm();
    if (alarm == nullptr) return;
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icalcomponent_add_property(alarm, icalproperty_new_description("Reminder"));
    if (icalproperty *p = wincal_NewTriggerProperty(trigger)) icalcomponent_add_property(alarm, p);
    icalcomponent_add_component(comp, alarm);
}
