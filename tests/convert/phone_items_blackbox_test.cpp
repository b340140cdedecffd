// What a phone's record says reaches the calendar file meaning the same,
// and comes back to the host meaning the same: records through the built
// plug-in (dlopen and the operation table, as a host does) into the file
// and back into records; and items of a file into records. The machine
// keeps Berlin time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/vcal/record.h"
#include "kavo/kavo.h"
#include "tests/support/host_records.h"
#include "tests/support/store_test_env.h"
#include "tests/support/plugin_loader.h"

namespace {

using kavo::test::OwnedHostRecord;
// Drives the built plug-in through its operation table in both directions between host records and
// the calendar file. The first test adds one record per row of kRecordRows, closes the store,
// checks the text of the file and then reads the records back; the second puts kFileRows into a
// file and checks the records made from them; the last looks at the stamp of a modified item.
// NodeText and SlotNodes turn a record's chains into strings that the tables can spell out, and
// ItemLines cuts one item out of the file. The tests write the file before Open and read it only
// after Close.
constexpr uint32_t kCal = KAVO_STORE_CALENDAR;
constexpr uint8_t kEvent = KAVO_ITEM_EVENT, kTask = KAVO_ITEM_TASK;

// Event and task slots (1-based).
// clang-format off
enum : int {
    // Numbers count from 1, while the fields array of a record counts from 0, so each access
    // subtracts 1.
    CATEGORIES = 1, DESCRIPTION = 3, DTEND = 5, DTSTART = 7, SUMMARY = 9, LOCATION = 11, AALARM = 12,
    DALARM = 13, RRULE = 14, EXDATE = 15, ATTENDEE = 16,
    // The same number can mean different things by kind: 13 is the display reminder of an event
    // but the rule of a task, and 14 is the rule of an event but the exception dates of a task.
    // The display reminder of a task has no name here and is written as TASK_AALARM + 1.
    TASK_DTSTART = 7, TASK_AALARM = 11, TASK_RRULE = 13, TASK_EXDATE = 14, TASK_ATTENDEE = 15,
};
// clang-format on

// One node of a record: its slot, its parameters and its one value as the
// host stores it (raw: quoted-printable, Base64 and escapes as written).
struct Node {
    int slot;
    std::string value;
    // Kept in the order given, which is also the order in which they are appended to the node.
    std::vector<std::string> params = {};
};

// A node as text: "PARAM;PARAM:value;value", ":value" without parameters.
std::string NodeText(const tKAVO_PropNode *node) {
    std::string text;
    for (const tKAVO_PropText *p = node->params; p != nullptr; p = p->next)
        text += (text.empty() ? "" : ";") + std::string(p->text != nullptr ? p->text : "");
    // Written even without parameters, so ":A" can never be confused with a parameter called A.
    text += ":";
    // The first value is known by its node and not by empty text, since the text already holds the
    // colon; an empty first value therefore still gets its separator.
    for (const tKAVO_PropText *v = node->values; v != nullptr; v = v->next)
        text += (v == node->values ? "" : ";") + std::string(v->text != nullptr ? v->text : "");
    return text;
}

std::vector<std::string> SlotNodes(const tKAVO_Object &rec, int slot) {
    std::vector<std::string> nodes;
    // An empty slot gives an empty list, which is what a row with {DTEND, {}} asks for.
    for (const tKAVO_PropNode *n = rec.fields[slot - 1]; n != nullptr; n = n->next) nodes.push_back(NodeText(n));
    return nodes;
}

using SlotsBack = std::map<int, std::vector<std::string>>;

// One record with what must become of it, first in the file and then in the record read back. The
// two may differ from the input as long as the meaning stays: in Berlin the start 20260110T100000Z
// is written as 20260110T110000 and also comes back that way.
struct RecordRow {
    const char *name;
    uint8_t kind;
    // Set in the record that is added and expected unchanged in the one read back.
    uint8_t all_day;
    std::vector<Node> nodes;
    // Compared as whole unfolded lines. Example of a shifted rule: 20260105T233000Z is a Monday,
    // but 00:30 on Tuesday in Berlin, so MO to FR must become TU to SA or each meeting would fall
    // a day early. A start that stays on its day keeps its weekdays.
    std::vector<std::string> file_lines;   // lines the item holds in the file
    // Searched as plain substrings anywhere in the item, so "4501" also catches a far date in an
    // unexpected property.
    std::vector<std::string> not_in_file;  // texts the item must not hold
    // Reminders at the same moment share one VALARM: a display time of 09:45 local and an audio
    // time of 08:45Z are equal in Berlin, so the count is 1. With 09:45 and 09:30 it is 2.
    int alarms;                            // VALARMs the item holds
    SlotsBack back;                        // nodes of the record read back (slots not named: any)
};

// clang-format off
const RecordRow kRecordRows[] = {
    // Every node of a slot that can hold several.
    {"categories of every node and list", kEvent, 0,
     {{SUMMARY, "Cats"}, {CATEGORIES, "A;B"}, {CATEGORIES, "C"}, {CATEGORIES, "D,E"}},
     {"CATEGORIES:A", "CATEGORIES:B", "CATEGORIES:C", "CATEGORIES:D", "CATEGORIES:E"}, {}, 0,
     {{CATEGORIES, {":A", ":B", ":C", ":D", ":E"}}}},
    {"attendees with role, status and answer", kEvent, 0,
     {{SUMMARY, "Meet"},
      {ATTENDEE, "a@example.org", {"ROLE=ORGANIZER", "STATUS=ACCEPTED", "RSVP=YES"}},
      {ATTENDEE, "b@example.org", {"ROLE=ATTENDEE", "STATUS=NEEDS ACTION", "RSVP=NO"}},
      {ATTENDEE, "c@example.org", {"ROLE=OWNER", "STATUS=SENT"}}},
     {"ATTENDEE;ROLE=CHAIR;PARTSTAT=ACCEPTED;RSVP=TRUE:a@example.org",
      "ATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=FALSE:b@example.org", "ATTENDEE:c@example.org"},
     {}, 0,
     {{ATTENDEE, {"ROLE=ORGANIZER;STATUS=ACCEPTED;RSVP=YES:a@example.org",
                  "ROLE=ATTENDEE;STATUS=NEEDS ACTION;RSVP=NO:b@example.org", ":c@example.org"}}}},
    {"exception dates of every node, UTC like the start", kEvent, 0,
     {{SUMMARY, "Daily"}, {DTSTART, "20260110T100000Z"}, {RRULE, "D1 20260113T100000Z"},
      {EXDATE, "20260111T100000Z;20260112T100000Z"}, {EXDATE, "20260113"}},
     {"DTSTART:20260110T110000", "RRULE:FREQ=DAILY;UNTIL=20260113T110000", "EXDATE:20260111T110000",
      "EXDATE:20260112T110000", "EXDATE:20260113T110000"},
     {"UNTIL=20260113T100000Z"}, 0,
     {{DTSTART, {":20260110T110000"}}, {RRULE, {":D1 20260113T110000"}},
      {EXDATE, {":20260111T110000", ":20260112T110000", ":20260113T110000"}}}},
    {"a second description on a line of its own", kEvent, 0,
     {{SUMMARY, "Two"}, {DESCRIPTION, "one"}, {DESCRIPTION, "two"}}, {"DESCRIPTION:one\\ntwo"}, {}, 0,
     {{DESCRIPTION, {"ENCODING=QUOTED-PRINTABLE:one=0Atwo"}}}},
    {"a task's attendees", kTask, 0,
     {{SUMMARY, "Ask"}, {TASK_ATTENDEE, "a@example.org", {"STATUS=DECLINED"}}, {TASK_ATTENDEE, "b@example.org"}},
     {"ATTENDEE;PARTSTAT=DECLINED:a@example.org", "ATTENDEE:b@example.org"}, {}, 0,
     {{TASK_ATTENDEE, {"STATUS=DECLINED:a@example.org", ":b@example.org"}}}},

    // Text.
    {"every line break one", kEvent, 0,
     {{SUMMARY, "Breaks"}, {DESCRIPTION, "a=0D=0Ab=0Ac=0A=0Dd=0De", {"ENCODING=QUOTED-PRINTABLE"}}},
     {"DESCRIPTION:a\\nb\\nc\\nd\\ne"}, {}, 0, {}},
    {"an equals sign that starts no code", kEvent, 0,
     {{SUMMARY, "malL==0Dnext", {"ENCODING=QUOTED-PRINTABLE"}}}, {"SUMMARY:malL=\\nnext"}, {}, 0, {}},
    {"a backslash without escape meaning", kEvent, 0,
     {{SUMMARY, "Backup C:\\temp\\ now"}, {LOCATION, "Room 1\\;2"}}, {"SUMMARY:Backup C:\\\\temp\\\\ now", "LOCATION:Room 1\\;2"},
     {}, 0, {}},
    {"a Shift_JIS trail byte 0x5C", kEvent, 0,
     {{SUMMARY, "\x95\x5C\x8E\xA6", {"CHARSET=SHIFT_JIS"}}}, {"SUMMARY:\xE8\xA1\xA8\xE7\xA4\xBA"}, {}, 0, {}},
    {"Base64 texts", kEvent, 0,
     {{SUMMARY, "RnLDvGhzdMO8Y2s=", {"CHARSET=UTF-8", "ENCODING=BASE64"}}, {LOCATION, "TcO2d2U", {"ENCODING=B"}}},
     {"SUMMARY:Fr\xC3\xBChst\xC3\xBC" "ck", "LOCATION:M\xC3\xB6we"}, {}, 0, {}},
    {"unmarked UTF-8 and unmarked Windows-1252", kEvent, 0,
     {{SUMMARY, "m\xC3\xB6" "chen"}, {LOCATION, "K\xF6ln"}}, {"SUMMARY:m\xC3\xB6" "chen", "LOCATION:K\xC3\xB6ln"}, {},
     0, {}},

    // Times.
    {"a three-day all-day event", kEvent, 1,
     {{SUMMARY, "Fair"}, {DTSTART, "20260110"}, {DTEND, "20260113"}},
     {"DTSTART;VALUE=DATE:20260110", "DTEND;VALUE=DATE:20260113"}, {}, 0,
     {{DTSTART, {":20260110"}}, {DTEND, {":20260113"}}}},
    {"an empty end", kEvent, 0, {{SUMMARY, "Open"}, {DTSTART, "20260110T100000"}, {DTEND, ""}},
     {"DTSTART:20260110T100000"}, {"DTEND", "4501"}, 0, {{DTEND, {}}}},
    {"an unreadable end", kEvent, 0, {{SUMMARY, "Open"}, {DTSTART, "20260110T100000"}, {DTEND, "soon"}},
     {"DTSTART:20260110T100000"}, {"DTEND", "4501"}, 0, {{DTEND, {}}}},
    {"an unreadable start keeps the far date", kEvent, 0, {{SUMMARY, "When"}, {DTSTART, "whenever"}},
     {"DTSTART:45010101T000000"}, {}, 0, {}},
    {"a Palm end date without a time", kEvent, 0,
     {{SUMMARY, "Palm"}, {DTSTART, "20051110T090000"}, {RRULE, "D1 20051112"}},
     {"RRULE:FREQ=DAILY;UNTIL=20051112T235959"}, {"COUNT"}, 0, {{RRULE, {":D1 20051112T235959"}}}},
    {"a Palm end date with #0", kEvent, 0,
     {{SUMMARY, "Palm"}, {DTSTART, "20051110T090000"}, {RRULE, "D1 #0 20051112"}},
     {"RRULE:FREQ=DAILY;UNTIL=20051112T235959"}, {}, 0, {{RRULE, {":D1 20051112T235959"}}}},
    {"an all-day rule ends on its date", kEvent, 1,
     {{SUMMARY, "Days"}, {DTSTART, "20051110"}, {DTEND, "20051111"}, {RRULE, "D1 20051112"}},
     {"RRULE:FREQ=DAILY;UNTIL=20051112"}, {}, 0, {}},
    {"weekdays move with a start that moves to the next day", kEvent, 0,
     {{SUMMARY, "Late"}, {DTSTART, "20260105T233000Z"}, {RRULE, "W1 MO TU WE TH FR #0"}},
     {"DTSTART:20260106T003000", "RRULE:FREQ=WEEKLY;BYDAY=TU,WE,TH,FR,SA"}, {}, 0,
     {{DTSTART, {":20260106T003000"}}, {RRULE, {":W1 TU WE TH FR SA #0"}}}},
    {"a month day moves with it", kEvent, 0,
     {{SUMMARY, "Late"}, {DTSTART, "20260114T233000Z"}, {RRULE, "MD1 14 #0"}},
     {"DTSTART:20260115T003000", "RRULE:FREQ=MONTHLY;BYMONTHDAY=15"}, {}, 0, {{RRULE, {":MD1 15 #0"}}}},
    {"a start that stays on its day keeps its weekdays", kEvent, 0,
     {{SUMMARY, "Early"}, {DTSTART, "20260105T080000Z"}, {RRULE, "W1 MO WE #0"}},
     {"DTSTART:20260105T090000", "RRULE:FREQ=WEEKLY;BYDAY=MO,WE"}, {}, 0, {}},

    // Reminders.
    {"a reminder after the start", kEvent, 0,
     {{SUMMARY, "After"}, {DTSTART, "20260110T100000"}, {DALARM, "20260110T103000"}},
     {"ACTION:DISPLAY", "TRIGGER:PT30M"}, {}, 1, {{AALARM, {":20260110T103000"}}, {DALARM, {":20260110T103000"}}}},
    {"display and audio reminders at different times", kEvent, 0,
     {{SUMMARY, "Two"}, {DTSTART, "20260110T100000"}, {DALARM, "20260110T094500"},
      {AALARM, "20260110T093000;PT5M;2;beep"}},
     {"ACTION:DISPLAY", "TRIGGER:-PT15M", "ACTION:AUDIO", "TRIGGER:-PT30M"}, {}, 2,
     {{AALARM, {":20260110T093000"}}, {DALARM, {":20260110T094500"}}}},
    {"display and audio reminders at the same time", kEvent, 0,
     {{SUMMARY, "One"}, {DTSTART, "20260110T100000"}, {DALARM, "20260110T094500"}, {AALARM, "20260110T084500Z"}},
     {"ACTION:DISPLAY", "TRIGGER:-PT15M"}, {"AUDIO"}, 1, {}},
    {"a task's floating reminder is local time", kTask, 0,
     {{SUMMARY, "Task"}, {TASK_DTSTART, "19991101T080000"}, {TASK_AALARM, "19991101T090000"}},
     {"TRIGGER;VALUE=DATE-TIME:19991101T080000Z"}, {}, 1, {}},
    {"a task's reminders at different times", kTask, 0,
     {{SUMMARY, "Task"}, {TASK_AALARM, "19991101T090000Z"}, {TASK_AALARM + 1, "19991101T100000Z"}},
     {"ACTION:AUDIO", "TRIGGER;VALUE=DATE-TIME:19991101T090000Z", "ACTION:DISPLAY",
      "TRIGGER;VALUE=DATE-TIME:19991101T100000Z"}, {}, 2, {}},
};
// clang-format on

// The lines of the item with that UID in a calendar text, unfolded.
std::vector<std::string> ItemLines(const std::string &folded, const std::string &uid) {
    std::string calendar;
    for (size_t i = 0; i < folded.size(); ++i) {
        // A line break followed by a space is a fold and not the end of a line. Together with the
        // step of the loop, the 2 skips all three characters; without this a long line would never
        // match a row.
        if (folded.compare(i, 3, "\r\n ") == 0) {
            i += 2;
            continue;
        }
        calendar += folded[i];
    }
    std::vector<std::string> lines, item;
    size_t from = 0;
    bool inside = false, found = false;
    while (from < calendar.size()) {
        size_t end = calendar.find("\r\n", from);
        // A last line without a line break still counts; from then lies past the end and stops the
        // loop.
        if (end == std::string::npos) end = calendar.size();
        const std::string line = calendar.substr(from, end - from);
        from = end + 2;
        // Each new item discards the lines gathered for the one before, which had another UID.
        if (line == "BEGIN:VEVENT" || line == "BEGIN:VTODO") {
            inside = true;
            item.clear();
            found = false;
        }
        if (!inside) continue;
        item.push_back(line);
        // The whole line is compared, so looking for file-1 does not find file-10.
        if (line == "UID:" + uid) found = true;
        // Returned only at its end line, because the UID may stand anywhere in the item. An
        // END:VALARM does not end it, so the alarms stay among the lines.
        if ((line == "END:VEVENT" || line == "END:VTODO") && found) return item;
        if (line == "END:VEVENT" || line == "END:VTODO") inside = false;
    }
    // Nothing is ever added to this list, so it is the empty answer for a UID that no item has.
    return lines;
}

// Gives each test its own environment and plug-in with Berlin as the local zone. The zone is
// changed in SetUp because that runs after the members are constructed, and it goes back to UTC in
// TearDown, before they are destroyed.
class PhoneItems : public ::testing::Test {
protected:
    void SetUp() override {
        // After the environment, which fixes UTC.
        setenv("TZ", "Europe/Berlin", 1);
        // Makes the C library take over the changed TZ at once.
        tzset();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // table without checking again.
        ASSERT_TRUE(plugin_.ok()) << plugin_.error();
    }
    void TearDown() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    const tKAVO_StoreInterface &t() const { return plugin_.table(); }

    // Declared before the plug-in and therefore constructed first and destroyed last, so the
    // environment surrounds the whole life of the loaded library.
    kavo::test::CalendarEnv env_;
    kavo::test::PluginLoader plugin_{KAVO_PLUGIN_PATH};
};

TEST_F(PhoneItems, RecordsReachTheFileAndComeBackMeaningTheSame) {
    // A calendar without items has to be in place before Open, so that the file afterwards holds
    // just what the rows added.
    env_.PutCalendar("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone items//EN\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(t().Open(kCal), KAVO_OK);
    // One id per row in the same order; the later loops find the id of a row by its index.
    std::vector<std::string> ids;
    for (const RecordRow &row : kRecordRows) {
        OwnedHostRecord rec;
        rec.rec().object_type = KAVO_OBJECT_TYPE_CALENDAR;
        rec.rec().item_kind = row.kind;
        rec.rec().all_day = row.all_day;
        for (const Node &n : row.nodes) {
            // AppendNode counts slots from 0. Nodes for the same slot are appended in the order of
            // the row, which is the order the file and the record read back are compared in.
            tKAVO_PropNode *node = vcal::AppendNode(rec.get(), n.slot - 1);
            ASSERT_NE(node, nullptr);
            // The flags a host sets for the parameters it writes.
            for (const std::string &p : n.params) {
                // A prefix test, so any character set counts. Bit 8 goes with CHARSET and bit 1
                // with quoted-printable; Base64 sets no flag here and has to be recognized by its
                // parameter.
                if (p.rfind("CHARSET=", 0) == 0) node->flags |= 8;
                if (p == "ENCODING=QUOTED-PRINTABLE") node->flags |= 1;
            }
            for (const std::string &p : n.params) ASSERT_TRUE(vcal::AppendParam(node, p));
            // The value goes in raw, still encoded as the row spells it, since decoding it is the
            // work being tested.
            ASSERT_TRUE(vcal::AppendValue(node, n.value));
        }
        // AddObject writes the id of the new item here; it is the only link from a row to its item
        // in the file.
        char id[KAVO_OBJECT_ID_SIZE] = "";
        ASSERT_EQ(t().AddObject(kCal, rec.get(), id, nullptr), KAVO_OK) << row.name;
        ids.push_back(id);
    }
    // The file is read only after the store is closed, and the result is checked because a failed
    // close would make the comparisons below meaningless.
    ASSERT_EQ(t().Close(kCal), KAVO_OK);

    const std::string file = env_.CalendarBytes();
    for (size_t i = 0; i < std::size(kRecordRows); ++i) {
        const RecordRow &row = kRecordRows[i];
        SCOPED_TRACE(row.name);
        const std::vector<std::string> lines = ItemLines(file, ids[i]);
        // Stops with the whole file in the message if the item is missing; otherwise the checks
        // for unwanted texts would pass on nothing.
        ASSERT_FALSE(lines.empty()) << file;
        std::string item;
        // Joined with line breaks again, so that the search below can ask for one on both sides of
        // a line.
        for (const std::string &line : lines) item += line + "\r\n";
        // The breaks on both sides force a full match: "DTSTART:20260110T100000" must not be
        // satisfied by the same text with a Z behind it.
        for (const std::string &want : row.file_lines)
            EXPECT_NE(item.find("\r\n" + want + "\r\n"), std::string::npos) << want << " in\n" << item;
        for (const std::string &not_wanted : row.not_in_file)
            EXPECT_EQ(item.find(not_wanted), std::string::npos) << not_wanted << " in\n" << item;
        int alarms = 0;
        // The comparison adds 1 for each line that opens an alarm.
        for (const std::string &line : lines) alarms += line == "BEGIN:VALARM";
        EXPECT_EQ(alarms, row.alarms) << item;
    }

    // Opened anew, so that the records come from the written file and not from what the first
    // session held.
    ASSERT_EQ(t().Open(kCal), KAVO_OK);
    for (size_t i = 0; i < std::size(kRecordRows); ++i) {
        const RecordRow &row = kRecordRows[i];
        SCOPED_TRACE(row.name);
        OwnedHostRecord back;
        ASSERT_EQ(t().GetObjectById(kCal, ids[i].c_str(), back.get()), KAVO_OK);
        EXPECT_EQ(back.rec().all_day, row.all_day);
        // Only slots named in the row are compared. Naming one with an empty list demands that it
        // is empty, as for the unreadable end, which must not return as a date.
        for (const auto &[slot, nodes] : row.back) EXPECT_EQ(SlotNodes(back.rec(), slot), nodes) << "slot " << slot;
    }
    t().Close(kCal);
}

// Items of a calendar file and the records the host gets of them.
struct FileRow {
    const char *name;
    const char *item;  // the properties of a VEVENT or a VTODO (kind by the first word)
    // Compared for events only; rows with a VTODO carry a 0 that is not looked at.
    uint8_t all_day;
    // Expected nodes in Berlin time, with slots not named left unchecked. Example: 09:30 in Sydney
    // on Monday 5 January is 22:30 UTC and 23:30 in Berlin on Sunday the 4th, so the rule for MO
    // to FR reaches the host as SU to TH. By the same shift a rule for month day 15 becomes 14.
    SlotsBack record;
};

// clang-format off
const FileRow kFileRows[] = {
    {"categories of every property", "VEVENT\nCATEGORIES:A,B\nCATEGORIES:C\n", 0,
     {{CATEGORIES, {":A", ":B", ":C"}}}},
    {"attendees with role, status and answer",
     "VEVENT\nATTENDEE;ROLE=CHAIR;PARTSTAT=TENTATIVE;RSVP=FALSE:mailto:a@example.org\n"
     "ATTENDEE;ROLE=OPT-PARTICIPANT;PARTSTAT=IN-PROCESS:mailto:b@example.org\n"
     "ATTENDEE;PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:c@example.org\n",
     0,
     // A colon is always quoted-printable in a record.
     {{ATTENDEE, {"ENCODING=QUOTED-PRINTABLE;ROLE=ORGANIZER;STATUS=TENTATIVE;RSVP=NO:mailto=3Aa@example.org",
                  "ENCODING=QUOTED-PRINTABLE:mailto=3Ab@example.org",
                  "ENCODING=QUOTED-PRINTABLE;STATUS=NEEDS ACTION;RSVP=YES:mailto=3Ac@example.org"}}}},
    {"exception dates of every property",
     "VEVENT\nDTSTART:20260110T100000\nRRULE:FREQ=DAILY;COUNT=5\nEXDATE:20260111T100000,20260112T100000\n"
     "EXDATE:20260113T090000Z\n",
     0, {{EXDATE, {":20260111T100000", ":20260112T100000", ":20260113T090000Z"}}}},
    {"a three-day all-day event", "VEVENT\nDTSTART;VALUE=DATE:20260110\nDTEND;VALUE=DATE:20260113\n", 1,
     {{DTSTART, {":20260110"}}, {DTEND, {":20260113"}}}},
    {"a Sydney weekday meeting seen from Berlin",
     "VEVENT\nDTSTART;TZID=Australia/Sydney:20260105T093000\nDTEND;TZID=Australia/Sydney:20260105T103000\n"
     "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\n",
     0,
     {{DTSTART, {":20260104T233000"}}, {DTEND, {":20260105T003000"}}, {RRULE, {":W1 SU MO TU WE TH #0"}}}},
    {"a Sydney monthly meeting seen from Berlin",
     "VEVENT\nDTSTART;TZID=Australia/Sydney:20260115T093000\nRRULE:FREQ=MONTHLY;BYMONTHDAY=15\n", 0,
     {{DTSTART, {":20260114T233000"}}, {RRULE, {":MD1 14 #0"}}}},
    {"a Sydney task seen from Berlin",
     "VTODO\nDTSTART;TZID=Australia/Sydney:20260105T093000\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE\n", 0,
     {{TASK_DTSTART, {":20260104T233000"}}, {TASK_RRULE, {":W1 SU TU #0"}}}},
    {"a Sydney rule's end in Sydney time",
     "VEVENT\nDTSTART;TZID=Australia/Sydney:20260105T093000\nRRULE:FREQ=DAILY;UNTIL=20260107T093000\n", 0,
     {{DTSTART, {":20260104T233000"}}, {RRULE, {":D1 20260106T233000"}}}},
    {"a Sydney rule's end in UTC",
     "VEVENT\nDTSTART;TZID=Australia/Sydney:20260105T093000\nRRULE:FREQ=DAILY;UNTIL=20260106T223000Z\n", 0,
     {{RRULE, {":D1 20260106T223000Z"}}}},
    {"a date UNTIL includes its day", "VEVENT\nDTSTART:20260110T100000\nRRULE:FREQ=DAILY;UNTIL=20260112\n", 0,
     {{RRULE, {":D1 20260112T235959"}}}},
    {"display and audio alarms",
     "VEVENT\nDTSTART:20260110T100000\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM\n"
     "BEGIN:VALARM\nACTION:AUDIO\nTRIGGER:-PT30M\nEND:VALARM\n",
     0, {{AALARM, {":20260110T093000"}}, {DALARM, {":20260110T094500"}}}},
    {"an alarm after the start",
     "VEVENT\nDTSTART:20260110T100000\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:PT30M\nEND:VALARM\n", 0,
     {{AALARM, {":20260110T103000"}}, {DALARM, {":20260110T103000"}}}},
};
// clang-format on

TEST_F(PhoneItems, FileItemsReachTheHostMeaningTheSame) {
    std::string items;
    for (size_t i = 0; i < std::size(kFileRows); ++i) {
        std::string text = kFileRows[i].item;
        // The first line of a row names the component and is used for both its BEGIN and its END
        // line; the rest is the body.
        const std::string kind = text.substr(0, text.find('\n'));
        text = text.substr(kind.size() + 1);
        // The UID carries the index of the row, which the loop below uses to ask for the record.
        items += "BEGIN:" + kind + "\nUID:file-" + std::to_string(i) + "\nDTSTAMP:20260101T000000Z\nSUMMARY:x\n" +
                 text + "END:" + kind + "\n";
    }
    std::string calendar = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Phone items//EN\n" + items + "END:VCALENDAR\n";
    std::string crlf;
    // The rows are written with bare line feeds for easy reading, while a calendar file needs
    // CRLF.
    for (char c : calendar) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    env_.PutCalendar(crlf);
    ASSERT_EQ(t().Open(kCal), KAVO_OK);
    for (size_t i = 0; i < std::size(kFileRows); ++i) {
        const FileRow &row = kFileRows[i];
        SCOPED_TRACE(row.name);
        OwnedHostRecord rec;
        // A failure here ends the test at the first item that the plug-in did not take from the
        // file; the trace names the row.
        ASSERT_EQ(t().GetObjectById(kCal, ("file-" + std::to_string(i)).c_str(), rec.get()), KAVO_OK);
        if (rec.rec().item_kind == kEvent) {
            EXPECT_EQ(rec.rec().all_day, row.all_day);
        }
        for (const auto &[slot, nodes] : row.record) EXPECT_EQ(SlotNodes(rec.rec(), slot), nodes) << "slot " << slot;
    }
    t().Close(kCal);
}

// A modify has to replace the old DTSTAMP with the current moment in UTC. The stamp in the file
// lies far in the past, so a kept one fails, and so does Berlin time written with a Z, which would
// lie an hour or two ahead.
TEST_F(PhoneItems, AModifyStampsTheItemNowInUtc) {
    env_.PutCalendar(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone items//EN\r\nBEGIN:VEVENT\r\nUID:mod-1\r\n"
        "DTSTAMP:20000101T000000Z\r\nSUMMARY:Old\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(t().Open(kCal), KAVO_OK);
    OwnedHostRecord rec;
    rec.rec().object_type = KAVO_OBJECT_TYPE_CALENDAR;
    rec.rec().item_kind = kEvent;
    rec.rec().fields[SUMMARY - 1] = kavo::test::HostTextNode("New");
    // Taken before the call, so that it is a lower bound for the stamp.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(t().ModifyObject(kCal, "mod-1", rec.get(), nullptr), KAVO_OK);
    ASSERT_EQ(t().Close(kCal), KAVO_OK);
    std::string stamp;
    // The 8 is the length of "DTSTAMP:", so only the value remains.
    for (const std::string &line : ItemLines(env_.CalendarBytes(), "mod-1"))
        if (line.rfind("DTSTAMP:", 0) == 0) stamp = line.substr(8);
    // Eight digits, T, six digits and Z make 16; an item without a stamp fails here too, with the
    // empty string.
    ASSERT_EQ(stamp.size(), 16u) << env_.CalendarBytes();
    EXPECT_EQ(stamp.back(), 'Z');
    std::tm parts{};
    ASSERT_NE(strptime(stamp.c_str(), "%Y%m%dT%H%M%SZ", &parts), nullptr);
    // The fields are UTC, so timegm is needed; mktime would read them as Berlin time and give a
    // moment too early.
    const std::time_t written = timegm(&parts);
    // One second of slack on either side keeps rounding to whole seconds from failing the test.
    EXPECT_GE(written, before - 1);
    EXPECT_LE(written, std::time(nullptr) + 1);
}

}  // namespace
