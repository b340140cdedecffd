// Recurrences through the built plug-in, as a host sees them: a record's
// legacy rule becomes the calendar file's RRULE, a file's RRULE becomes
// the record's legacy rule, and the rules of the sample calendars fall on
// the same days after the trip to the host and back.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/host_records.h"
#include "tests/support/store_test_env.h"
#include "tests/recur/ical_days.h"
#include "tests/support/plugin_loader.h"

namespace {

using kavo::test::CalendarEnv;
using kavo::test::Crlf;
using kavo::test::OwnedHostRecord;

constexpr uint32_t kCal = KAVO_STORE_CALENDAR;
constexpr int kEventRule = 14, kTaskRule = 13, kEventStart = 7, kSummary = 9;

std::string Calendar(const std::string &items) {
    return Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Recurrences//EN\n" + items + "END:VCALENDAR\n");
}

// The text libical writes for an RRULE value, so that texts compare
// whatever order their parts come in.
std::string Normal(const std::string &rrule) {
    icalrecurrencetype r = icalrecurrencetype_from_string(rrule.c_str());
    icalerror_clear_errno();
    const char *text = icalrecurrencetype_as_string(&r);
    return text != nullptr ? text : "unreadable: " + rrule;
}

// UID to DTSTART of every item of a calendar text.
std::map<std::string, icaltimetype> StartsByUid(const std::string &calendar) {
    std::map<std::string, icaltimetype> starts;
    icalcomponent *root = icalparser_parse_string(calendar.c_str());
    for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT)) {
        if (icalcomponent_get_uid(c) != nullptr) starts[icalcomponent_get_uid(c)] = icalcomponent_get_dtstart(c);
    }
    icalcomponent_free(root);
    return starts;
}

// UID to RRULE value text (libical's) of every item of a calendar text.
std::map<std::string, std::string> RulesByUid(const std::string &calendar) {
    std::map<std::string, std::string> rules;
    icalcomponent *root = icalparser_parse_string(calendar.c_str());
    for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT)) {
        icalproperty *rule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        if (rule == nullptr || icalcomponent_get_uid(c) == nullptr) continue;
        icalrecurrencetype r = icalproperty_get_rrule(rule);
        rules[icalcomponent_get_uid(c)] = icalrecurrencetype_as_string(&r);
    }
    icalcomponent_free(root);
    return rules;
}

class RecurrenceBlackBox : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin_.ok()) << plugin_.error(); }
    void TearDown() override {
        if (plugin_.ok()) t().Close(kCal);
    }
    const tKAVO_StoreInterface &t() const { return plugin_.table(); }
    // A fresh calendar folder (the old one goes first: it unsets the folder's variable).
    void Renew() {
        env_.reset();
        env_ = std::make_unique<CalendarEnv>();
    }

    std::unique_ptr<CalendarEnv> env_ = std::make_unique<CalendarEnv>();
    kavo::test::PluginLoader plugin_{KAVO_PLUGIN_PATH};
};

struct Example {
    const char *start;   // the item's DTSTART (floating)
    const char *legacy;  // the record's rule
    const char *rrule;   // the file's rule
};

// The rule examples of the mapping: from the host to the file, and back.
const Example kFromHost[] = {
    // Until an end date, rather than two occurrences.
    {"20260105T090000", "W1 MO 20260302T235900", "FREQ=WEEKLY;INTERVAL=1;BYDAY=MO;UNTIL=20260302T235900"},
    {"20260101T090000", "MP1 1+ TH 20261231T000000", "FREQ=MONTHLY;BYDAY=1TH;UNTIL=20261231T000000"},
    // A UTC end date takes the floating form of the start (UTC is local time here).
    {"20260115T090000", "MD1 15 20270101T000000Z", "FREQ=MONTHLY;BYMONTHDAY=15;UNTIL=20270101T000000"},
    {"20260115T090000", "MD1 15 #0 20111231T000000Z", "FREQ=MONTHLY;BYMONTHDAY=15;UNTIL=20111231T000000"},
    // An end date without a time ends after that day, with or without #0.
    {"20051110T090000", "D1 20051112", "FREQ=DAILY;INTERVAL=1;UNTIL=20051112T235959"},
    {"20051110T090000", "D1 #0 20051112", "FREQ=DAILY;INTERVAL=1;UNTIL=20051112T235959"},
    // Every day, month and year day of the rule.
    {"20260101T090000", "MD1 1 15 #0", "FREQ=MONTHLY;BYMONTHDAY=1,15"},
    {"20260131T090000", "MD1 LD #0", "FREQ=MONTHLY;BYMONTHDAY=-1"},
    {"20260310T090000", "YM1 3 9 #5", "FREQ=YEARLY;COUNT=5;BYMONTH=3,9"},
    {"20260410T090000", "YD1 100 #0", "FREQ=YEARLY;BYYEARDAY=100"},
    {"20260105T090000", "MP1 1+ 3+ MO WE #0", "FREQ=MONTHLY;BYDAY=1MO,1WE,3MO,3WE"},
    {"20260609T090000", "MP1 2+ TU #0", "FREQ=MONTHLY;BYDAY=2TU"},
    // A day level that narrows a yearly rule.
    {"20260615T090000", "YM1 6 MD1 15 #1", "FREQ=YEARLY;COUNT=2;BYMONTH=6;BYMONTHDAY=15"},
    {"20261126T090000", "YM1 11 MP1 4+ TH #1", "FREQ=YEARLY;COUNT=2;BYMONTH=11;BYDAY=4TH"},
    {"20260525T090000", "YM1 5 #0 MP1 1- MO #1", "FREQ=YEARLY;BYMONTH=5;BYDAY=-1MO"},
    {"20260302T090000", "W1 MO TU WE TH FR #0", "FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,TU,WE,TH,FR"},
    // As before.
    {"20260615T090000", "W2 MO TU #4", "FREQ=WEEKLY;COUNT=4;INTERVAL=2;BYDAY=MO,TU"},
    {"20260615T090000", "D1 #0", "FREQ=DAILY;INTERVAL=1"},
};

const Example kFromFile[] = {
    {"20260105T090000", "W1 MO 20260302T235900", "FREQ=WEEKLY;INTERVAL=1;BYDAY=MO;UNTIL=20260302T235900"},
    {"20260101T090000", "MP1 1+ TH 20261231T000000", "FREQ=MONTHLY;BYDAY=1TH;UNTIL=20261231T000000"},
    {"20260115T090000", "MD1 15 20270101T000000Z", "FREQ=MONTHLY;BYMONTHDAY=15;UNTIL=20270101T000000Z"},
    {"20260101T090000", "MD1 1 15 #0", "FREQ=MONTHLY;BYMONTHDAY=1,15"},
    {"20260131T090000", "MD1 LD #0", "FREQ=MONTHLY;BYMONTHDAY=-1"},
    {"20260310T090000", "YM1 3 9 #5 MD1 10 #1", "FREQ=YEARLY;COUNT=5;BYMONTH=3,9"},
    {"20260410T090000", "YD1 100 #0", "FREQ=YEARLY;BYYEARDAY=100"},
    {"20260105T090000", "MP1 1+ 3+ MO WE #0", "FREQ=MONTHLY;BYDAY=1MO,1WE,3MO,3WE"},
    {"20260609T090000", "MP1 2+ TU #0", "FREQ=MONTHLY;BYDAY=2TU"},
    {"20260615T090000", "YM1 6 MD1 15 #1", "FREQ=YEARLY;COUNT=2;BYMONTH=6;BYMONTHDAY=15"},
    {"20261126T090000", "YM1 11 MP1 4+ TH #1", "FREQ=YEARLY;COUNT=2;BYMONTH=11;BYDAY=4TH"},
    // Holidays of real calendars and a working-day stand-up.
    {"20260525T090000", "YM1 5 #0 MP1 1- MO #1", "FREQ=YEARLY;BYDAY=-1MO;BYMONTH=5"},
    {"20261126T090000", "YM1 11 #0 MP1 4+ TH #1", "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH"},
    {"20261012T090000", "YM1 10 #0 MP1 2+ MO #1", "FREQ=YEARLY;BYMONTH=10;BYDAY=2MO"},
    {"20260302T090000", "W1 MO TU WE TH FR #0", "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR"},
    // As before, start 15 June.
    {"20260615T090000", "D1 #10", "FREQ=DAILY;COUNT=10"},
    {"20260615T090000", "W1 MO WE #0", "FREQ=WEEKLY;BYDAY=MO,WE"},
    {"20260615T090000", "MD2 15 #0", "FREQ=MONTHLY;INTERVAL=2"},
    {"20260615T090000", "YM1 6 #5 MD1 15 #1", "FREQ=YEARLY;COUNT=5"},
    // Without a legacy form: the rule on the start's day, as before.
    {"20260615T090000", "MD1 15 #0", "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=1"},
};

TEST_F(RecurrenceBlackBox, RecordRulesBecomeTheFilesRRules) {
    env_->PutCalendar(Calendar(""));
    ASSERT_EQ(t().Open(kCal), KAVO_OK);
    std::map<std::string, const Example *> by_id;
    for (const Example &e : kFromHost) {
        OwnedHostRecord rec;
        rec.rec().object_type = KAVO_OBJECT_TYPE_CALENDAR;
        rec.rec().item_kind = KAVO_ITEM_EVENT;
        rec.rec().fields[kSummary - 1] = kavo::test::HostTextNode(e.legacy);
        rec.rec().fields[kEventStart - 1] = kavo::test::HostTextNode(e.start);
        rec.rec().fields[kEventRule - 1] = kavo::test::HostTextNode(e.legacy);
        char id[KAVO_OBJECT_ID_SIZE] = "";
        ASSERT_EQ(t().AddObject(kCal, rec.get(), id, nullptr), KAVO_OK) << e.legacy;
        by_id[id] = &e;
    }
    ASSERT_EQ(t().Close(kCal), KAVO_OK);
    const std::map<std::string, std::string> rules = RulesByUid(env_->CalendarBytes());
    for (const auto &[id, e] : by_id) {
        const auto found = rules.find(id);
        ASSERT_NE(found, rules.end()) << e->legacy;
        EXPECT_EQ(found->second, Normal(e->rrule)) << e->legacy;
    }
}

TEST_F(RecurrenceBlackBox, FileRRulesBecomeTheRecordsRules) {
    std::string items;
    for (size_t i = 0; i < std::size(kFromFile); ++i) {
        items += "BEGIN:VEVENT\nUID:rule-" + std::to_string(i) + "\nSUMMARY:x\nDTSTART:" + kFromFile[i].start +
                 "\nRRULE:" + kFromFile[i].rrule + "\nEND:VEVENT\n";
    }
    env_->PutCalendar(Calendar(items));
    ASSERT_EQ(t().Open(kCal), KAVO_OK);
    for (size_t i = 0; i < std::size(kFromFile); ++i) {
        OwnedHostRecord rec;
        ASSERT_EQ(t().GetObjectById(kCal, ("rule-" + std::to_string(i)).c_str(), rec.get()), KAVO_OK);
        EXPECT_EQ(kavo::test::SlotText(rec.rec(), kEventRule), kFromFile[i].legacy) << kFromFile[i].rrule;
    }
}

// ---- The sample calendars ---------------------------------------------------

// Whether the legacy grammar can say a rule: parts it has no word for,
// weekdays without a position in a monthly or yearly rule, and every-n-weeks
// rules on several days in weeks from another day than Monday are beyond it.
bool LegacyCanSay(const std::string &rrule) {
    for (const char *part : {"BYSETPOS", "BYWEEKNO", "BYHOUR", "BYMINUTE", "BYSECOND", "RSCALE", "FREQ=HOURLY",
                             "FREQ=MINUTELY", "FREQ=SECONDLY"}) {
        if (rrule.find(part) != std::string::npos) return false;
    }
    const icalrecurrencetype r = icalrecurrencetype_from_string(rrule.c_str());
    bool plain_day = false;
    int days = 0;
    for (size_t i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i, ++days) {
        plain_day = plain_day || icalrecurrencetype_day_position(r.by_day[i]) == 0;
    }
    if (plain_day && (r.freq == ICAL_MONTHLY_RECURRENCE || r.freq == ICAL_YEARLY_RECURRENCE)) return false;
    if (r.freq == ICAL_DAILY_RECURRENCE && days > 0 && r.interval > 1) return false;
    return !(r.freq == ICAL_WEEKLY_RECURRENCE && r.interval > 1 && days > 1 && r.week_start != ICAL_MONDAY_WEEKDAY);
}

struct SampleItem {
    icaltimetype start;
    std::string rrule;
};

// The items with an RRULE of a calendar text, by UID (the first such item
// of each UID).
std::map<std::string, SampleItem> ItemsWithRules(const std::string &calendar, icalcomponent **keep) {
    std::map<std::string, SampleItem> items;
    *keep = icalparser_parse_string(calendar.c_str());
    icalcomponent *root = *keep;
    if (root != nullptr && icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT) return items;
    for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT)) {
        icalproperty *rule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        const char *uid = icalcomponent_get_uid(c);
        if (rule == nullptr || uid == nullptr || items.count(uid) != 0) continue;
        icalrecurrencetype r = icalproperty_get_rrule(rule);
        if (r.freq == ICAL_NO_RECURRENCE) continue;
        items[uid] = {icalcomponent_get_dtstart(c), icalrecurrencetype_as_string(&r)};
    }
    return items;
}

TEST_F(RecurrenceBlackBox, SampleRulesFallOnTheSameDaysAfterTheTripToTheHost) {
    std::vector<std::string> files;
    for (const std::string &name : kavo::test::SampleNames("ics")) files.push_back("ics/" + name);
    for (const std::string &name : kavo::test::SampleNames("large")) files.push_back("large/" + name);
    if (files.empty()) GTEST_SKIP() << "no samples under " << KAVO_SAMPLES_DIR;
    int same = 0, unsayable = 0;
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        const std::string bytes = kavo::test::SampleBytes(file);
        icalcomponent *root = nullptr;
        const std::map<std::string, SampleItem> items = ItemsWithRules(bytes, &root);
        if (items.empty()) {
            if (root != nullptr) icalcomponent_free(root);
            continue;
        }

        // To the host: every record of the sample that carries a rule.
        Renew();
        env_->PutCalendar(bytes);
        ASSERT_EQ(t().Open(kCal), KAVO_OK);
        std::vector<std::unique_ptr<OwnedHostRecord>> records;
        auto rec = std::make_unique<OwnedHostRecord>();
        for (uint32_t rc = t().GetFirstObject(kCal, 3, rec->get()); rc == KAVO_OK;
             rc = t().GetNextObject(kCal, 3, rec->get())) {
            const int slot = rec->rec().item_kind == KAVO_ITEM_TASK ? kTaskRule : kEventRule;
            if (items.count(rec->rec().id) != 0 && !kavo::test::SlotText(rec->rec(), slot).empty()) {
                records.push_back(std::move(rec));
                rec = std::make_unique<OwnedHostRecord>();
            } else {
                rec->Clear();
            }
        }
        ASSERT_EQ(t().Close(kCal), KAVO_OK);

        // And back, into a calendar of their own.
        Renew();
        env_->PutCalendar(Calendar(""));
        ASSERT_EQ(t().Open(kCal), KAVO_OK);
        std::map<std::string, std::string> origin;  // new UID -> sample UID
        for (const auto &r : records) {
            const std::string uid = r->rec().id;
            char id[KAVO_OBJECT_ID_SIZE] = "";
            ASSERT_EQ(t().AddObject(kCal, r->get(), id, nullptr), KAVO_OK) << uid;
            origin[id] = uid;
        }
        ASSERT_EQ(t().Close(kCal), KAVO_OK);

        const std::map<std::string, std::string> back = RulesByUid(env_->CalendarBytes());
        const std::map<std::string, icaltimetype> back_starts = StartsByUid(env_->CalendarBytes());
        for (const auto &[id, uid] : origin) {
            const SampleItem &item = items.at(uid);
            SCOPED_TRACE(uid + ": " + item.rrule);
            const auto found = back.find(id);
            ASSERT_NE(found, back.end()) << "the rule did not come back";
            if (!LegacyCanSay(item.rrule)) {
                ++unsayable;
                continue;
            }
            // The host sees a start with a zone in local time (UTC here), and
            // the rule's days move with it: the days are the same in UTC.
            // Nine years of ten: the last day of a frame may fall into the
            // next year of the other.
            auto nine_years = [&](std::vector<std::string> days) {
                const std::string end = std::to_string(item.start.year + 9);
                while (!days.empty() && days.back().substr(0, 4) >= end) days.pop_back();
                return days;
            };
            EXPECT_EQ(nine_years(recur_test::ICalDays(found->second, back_starts.at(id), 10)),
                      nine_years(recur_test::ICalDays(item.rrule, item.start, 10, icaltimezone_get_utc_timezone())))
                << "came back as " << found->second;
            ++same;
        }
        icalcomponent_free(root);
    }
    EXPECT_GT(same, 1300);
    EXPECT_GE(unsayable, 1);
}

}  // namespace
