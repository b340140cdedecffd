#include "convert/record_properties.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "common/prop.h"
#include "convert/item_words.h"
#include "convert/record.h"
#include "convert/record_times.h"
#include "convert/time_forms.h"
#include "recur/rrule_map.h"

namespace {

// libical's parser takes the blanks off both ends of a value it reads, so a
// value written with them would read back as another one: they are taken
// off here already, and the property is the one every later open reads.
std::string WithoutEndBlanks(const std::string &text) {
    constexpr const char *kBlanks = " \t\r\f\v";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// libical writes a CATEGORIES value as it stands, commas unescaped, and
// reads each comma as the start of another category. The properties added
// are the ones libical reads back from what it writes (one per category);
// the one made is kept when that reading fails.
void AddCategories(icalcomponent *comp, const std::string &text) {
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

namespace {

// The text as libical is given it: every line break (CR LF, LF CR or a
// lone CR) one LF, since libical drops each CR and would run the words of
// a CR-only break together; blanks at both ends taken off.
std::string LibicalText(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out.push_back(c);
            continue;
        }
        out.push_back('\n');
        const char pair = c == '\r' ? '\n' : '\r';
        if (i + 1 < text.size() && text[i + 1] == pair) ++i;
    }
    return WithoutEndBlanks(out);
}

size_t ValueCount(const tKAVO_PropNode *node) {
    size_t count = 0;
    for (const tKAVO_PropText *value = node->values; value != nullptr; value = value->next) ++count;
    return count;
}

// The value of a record parameter NAME=value (case-blind name; the value
// may hold blanks, "NEEDS ACTION", or stand in double quotes); empty when
// the node has none.
std::string ParamValue(const tKAVO_PropNode *node, const char *name) {
    const size_t length = std::strlen(name);
    for (const tKAVO_PropText *param = node->params; param != nullptr; param = param->next) {
        if (param->text == nullptr || strncasecmp(param->text, name, length) != 0 || param->text[length] != '=')
            continue;
        std::string value = WithoutEndBlanks(param->text + length + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

// Attendee parameters whose meaning both sides share: the vCalendar word
// of the record and the iCalendar parameter value.
struct WordPair {
    const char *record;
    const char *ical;
};
constexpr WordPair kRoles[] = {{"ATTENDEE", "REQ-PARTICIPANT"}, {"ORGANIZER", "CHAIR"}};
constexpr WordPair kStatuses[] = {{"NEEDS ACTION", "NEEDS-ACTION"}, {"ACCEPTED", "ACCEPTED"},
                                  {"DECLINED", "DECLINED"},         {"TENTATIVE", "TENTATIVE"},
                                  {"DELEGATED", "DELEGATED"},       {"COMPLETED", "COMPLETED"}};
constexpr WordPair kRsvp[] = {{"YES", "TRUE"}, {"NO", "FALSE"}};

template <size_t N>
const char *IcalWord(const WordPair (&pairs)[N], const std::string &record_word) {
    for (const WordPair &pair : pairs)
        if (strcasecmp(pair.record, record_word.c_str()) == 0) return pair.ical;
    return nullptr;
}

template <size_t N>
const char *RecordWord(const WordPair (&pairs)[N], const char *ical_word) {
    if (ical_word == nullptr) return nullptr;
    for (const WordPair &pair : pairs)
        if (strcasecmp(pair.ical, ical_word) == 0) return pair.record;
    return nullptr;
}

// An iCalendar parameter from its "NAME=value" text, as libical reads it.
void AddParameter(icalproperty *p, const char *name, const char *value) {
    if (value == nullptr) return;
    const std::string text = std::string(name) + "=" + value;
    if (icalparameter *parameter = icalparameter_new_from_string(text.c_str()))
        icalproperty_add_parameter(p, parameter);
    icalerror_clear_errno();
}

}  // namespace

void wincal_AddTextProperty(icalcomponent *comp, icalproperty_kind kind, tKAVO_PropNode *node, bool keep_empty) {
    std::string text = LibicalText(PROP_GetValueUtf8(node, 0));
    if (text.empty() && !keep_empty) return;
    icalproperty *p = nullptr;
    switch (kind) {
    case ICAL_SUMMARY_PROPERTY: p = icalproperty_new_summary(text.c_str()); break;
    case ICAL_LOCATION_PROPERTY: p = icalproperty_new_location(text.c_str()); break;
    default: break;
    }
    if (p != nullptr) icalcomponent_add_property(comp, p);
}

void wincal_AddCategoriesProperties(icalcomponent *comp, tKAVO_PropNode *node) {
    bool added = false;
    for (tKAVO_PropNode *n = node; n != nullptr; n = n->next) {
        const size_t values = std::max<size_t>(ValueCount(n), 1);
        for (uint32_t index = 0; index < values; ++index) {
            for (const std::string &item : PROP_GetValueItemsUtf8(n, index, u";,")) {
                const std::string category = LibicalText(item);
                if (category.empty()) continue;
                AddCategories(comp, category);
                added = true;
            }
        }
    }
    // A slot that names no category still gives the empty CATEGORIES.
    if (!added) AddCategories(comp, std::string());
}

void wincal_AddDescriptionProperty(icalcomponent *comp, tKAVO_PropNode *node) {
    std::string text;
    for (tKAVO_PropNode *n = node; n != nullptr; n = n->next) {
        const std::string part = LibicalText(PROP_GetValueUtf8(n, 0));
        if (part.empty()) continue;
        if (!text.empty()) text += '\n';
        text += part;
    }
    if (!text.empty()) icalcomponent_add_property(comp, icalproperty_new_description(text.c_str()));
}

void wincal_AddAttendeeProperties(icalcomponent *comp, tKAVO_PropNode *node) {
    for (tKAVO_PropNode *n = node; n != nullptr; n = n->next) {
        icalproperty *p = icalproperty_new_attendee(LibicalText(PROP_GetValueUtf8(n, 0)).c_str());
        if (p == nullptr) continue;
        AddParameter(p, "ROLE", IcalWord(kRoles, ParamValue(n, "ROLE")));
        AddParameter(p, "PARTSTAT", IcalWord(kStatuses, ParamValue(n, "STATUS")));
        AddParameter(p, "RSVP", IcalWord(kRsvp, ParamValue(n, "RSVP")));
        icalcomponent_add_property(comp, p);
    }
}

void wincal_AppendAttendee(tKAVO_Object *rec, int slot, icalproperty *attendee) {
    tKAVO_PropNode *before = wincal_LastNode(rec, slot);
    wincal_AppendText(rec, slot, icalproperty_get_attendee(attendee));
    tKAVO_PropNode *node = wincal_LastNode(rec, slot);
    if (node == before) return;  // no node could be allocated
    struct Mapping {
        icalparameter_kind kind;
        const char *record_name;
        const char *(*word)(const char *);
    };
    static const Mapping kMappings[] = {
        {ICAL_ROLE_PARAMETER, "ROLE", [](const char *v) { return RecordWord(kRoles, v); }},
        {ICAL_PARTSTAT_PARAMETER, "STATUS", [](const char *v) { return RecordWord(kStatuses, v); }},
        {ICAL_RSVP_PARAMETER, "RSVP", [](const char *v) { return RecordWord(kRsvp, v); }},
    };
    for (const Mapping &m : kMappings) {
        icalparameter *parameter = icalproperty_get_first_parameter(attendee, m.kind);
        if (parameter == nullptr) continue;
        const char *text = icalparameter_as_ical_string(parameter);  // "NAME=value"
        const char *equals = text != nullptr ? std::strchr(text, '=') : nullptr;
        if (const char *word = equals != nullptr ? m.word(equals + 1) : nullptr)
            PROP_AddParam(node, (std::string(m.record_name) + "=" + word).c_str());
    }
}

void wincal_AddClassProperty(icalcomponent *comp, tKAVO_PropNode *node) {
    std::string text = WithoutEndBlanks(PROP_GetValueUtf8(node, 0));
    // clang-format off
    static const struct { const char *word; icalproperty_class value; } kClasses[] = {
        {"PUBLIC", ICAL_CLASS_PUBLIC}, {"PRIVATE", ICAL_CLASS_PRIVATE}, {"CONFIDENTIAL", ICAL_CLASS_CONFIDENTIAL}};
    // clang-format on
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

void wincal_AddPriorityProperty(icalcomponent *comp, tKAVO_PropNode *node) {
    int number = wincal_ReadDecimal(PROP_GetValueAnsi(node, 0).c_str());
    icalcomponent_add_property(comp, icalproperty_new_priority(wincal_PriorityToICal(number)));
}

void wincal_AddRecurrenceProperty(icalcomponent *comp, tKAVO_PropNode *node, const std::optional<icaltimetype> &start,
                                  int days_moved) {
    std::string text;
    wincal_FilliCalendarRRule(text, node);
    if (text.empty()) return;
    icalrecurrencetype recurrence = icalrecurrencetype_from_string(text.c_str());
    if (recurrence.freq == ICAL_NO_RECURRENCE) return;
    wincal_MoveRecurrenceDays(recurrence, days_moved);
    if (!icaltime_is_null_time(recurrence.until))
        recurrence.until = wincal_InFormOf(recurrence.until, start, wincal_DateMeaning::kWholeDay);
    icalcomponent_add_property(comp, icalproperty_new_rrule(recurrence));
}

void wincal_AddExceptionDates(icalcomponent *comp, tKAVO_PropNode *node, const std::optional<icaltimetype> &start) {
    for (tKAVO_PropNode *n = node; n != nullptr; n = n->next) {
        for (const tKAVO_PropText *value = n->values; value != nullptr; value = value->next) {
            if (value->text == nullptr) continue;
            // A list of dates, separated by ';' (vCalendar) or ',' (iCalendar),
            // taken as the host wrote it.
            std::string item;
            for (const char *c = value->text;; ++c) {
                if (*c != '\0' && *c != ';' && *c != ',') {
                    if (*c != '\\' && *c != ' ') item.push_back(*c);
                    continue;
                }
                if (std::optional<icaltimetype> time = wincal_TimeFromRecordText(item.c_str())) {
                    const icaltimetype in_form = wincal_InFormOf(*time, start, wincal_DateMeaning::kAtStartTime);
                    if (icalproperty *p = wincal_NewTimeProperty(ICAL_EXDATE_PROPERTY, in_form))
                        icalcomponent_add_property(comp, p);
                }
                item.clear();
                if (*c == '\0') break;
            }
        }
    }
}

namespace {
void FreeAttachData(char *data, void *) { std::free(data); }
}  // namespace

void wincal_AddAttachProperty(icalcomponent *comp, tKAVO_PropNode *node) {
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

void wincal_AddAlarm(icalcomponent *comp, icalproperty_action action, const icaltriggertype &trigger) {
    icalcomponent *alarm = icalcomponent_new_valarm();
    if (alarm == nullptr) return;
    icalcomponent_add_property(alarm, icalproperty_new_action(action));
    if (action == ICAL_ACTION_DISPLAY) icalcomponent_add_property(alarm, icalproperty_new_description("Reminder"));
    if (icalproperty *p = wincal_NewTriggerProperty(trigger)) icalcomponent_add_property(alarm, p);
    icalcomponent_add_component(comp, alarm);
}
