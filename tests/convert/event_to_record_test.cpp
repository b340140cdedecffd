// VEVENT -> record: (component text, expected slots) through real libical
// components.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "convert/conversions.h"
#include "convert/record.h"
#include "tests/support/record_fixture.h"

namespace {

using kavo::test::OwnedRecord;
using kavo::test::ParseComponent;
using kavo::test::SlotTexts;
using Slots = std::map<int, std::vector<std::string>>;

// Feeds VEVENT texts through libical into wincal_FillVCalendarEvent and compares the record that
// comes out slot by slot. Each table row holds only the body of an event; PropertyTable wraps it,
// fills a fresh record and hands it to ExpectSlots, which also rejects slots the row does not
// name. The remaining tests cover what a row cannot express: the header and reserved bytes, a
// property made in memory, a record that already has nodes, and recurrence rules.
struct EventCase {
    const char *name;
    const char *body;  // the properties and subcomponents of the VEVENT
    Slots slots;       // every slot expected to be non-null
    // Expected flag: 1 only in the rows whose start and end are both plain dates, so a date start
    // without an end gives 0.
    uint8_t all_day;
};

void ExpectSlots(const tKAVO_Object *rec, const Slots &expected, const char *name) {
    // Walks every slot and not just the expected ones, so a property that lands in a wrong slot
    // fails twice: missing in one, surplus in the other.
    for (int slot = 1; slot <= KAVO_FIELD_SLOTS; ++slot) {
        auto it = expected.find(slot);
        // A slot the row leaves out must be empty; this is how the rows for skipped and not
        // carried properties check anything at all.
        std::vector<std::string> want = it != expected.end() ? it->second : std::vector<std::string>{};
        EXPECT_EQ(SlotTexts(rec, slot), want) << name << ", slot " << slot;
    }
}

// clang-format off
const EventCase kEventCases[] = {
    {"all-day with DTEND", "DTSTART;VALUE=DATE:20080315\nDTEND;VALUE=DATE:20080316\n",
     {{EVENT_DTSTART, {"20080315"}}, {EVENT_DTEND, {"20080316"}}}, 1},
    {"all-day with DURATION", "DTSTART;VALUE=DATE:20080315\nDURATION:P1D\n",
     {{EVENT_DTSTART, {"20080315"}}, {EVENT_DTEND, {"20080316"}}}, 1},
    {"date start, date-time end", "DTSTART;VALUE=DATE:20080315\nDTEND:20080316T100000\n",
     {{EVENT_DTSTART, {"20080315"}}, {EVENT_DTEND, {"20080316T100000"}}}, 0},
    {"date start without end", "DTSTART;VALUE=DATE:20080315\n", {{EVENT_DTSTART, {"20080315"}}}, 0},
    // The host sees the moment: local time (UTC here) of a start with a known zone.
    {"TZID start in local time", "DTSTART;TZID=Europe/Berlin:20080315T093000\n",
     {{EVENT_DTSTART, {"20080315T083000"}}}, 0},
    {"unknown TZID keeps digits", "DTSTART;TZID=Nowhere/Known:20080315T093000\n",
     {{EVENT_DTSTART, {"20080315T093000"}}}, 0},
    {"UTC start keeps Z", "DTSTART:20080315T083000Z\nDURATION:PT1H30M\n",
     {{EVENT_DTSTART, {"20080315T083000Z"}}, {EVENT_DTEND, {"20080315T100000Z"}}}, 0},
    {"DURATION without start is skipped", "DURATION:PT1H\n", {}, 0},
    {"relative trigger",
     "DTSTART:20080315T093000\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM\n",
     {{EVENT_DTSTART, {"20080315T093000"}}, {EVENT_AALARM, {"20080315T091500"}}, {EVENT_DALARM, {"20080315T091500"}}}, 0},
    {"absolute trigger",
     "DTSTART:20080315T093000\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER;VALUE=DATE-TIME:20080315T080000Z\nEND:VALARM\n",
     {{EVENT_DTSTART, {"20080315T093000"}}, {EVENT_AALARM, {"20080315T080000Z"}}, {EVENT_DALARM, {"20080315T080000Z"}}}, 0},
    {"RELATED=END still counts from the start",
     "DTSTART:20080315T093000\nDTEND:20080315T110000\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER;RELATED=END:-PT15M\nEND:VALARM\n",
     {{EVENT_DTSTART, {"20080315T093000"}}, {EVENT_DTEND, {"20080315T110000"}},
      {EVENT_AALARM, {"20080315T091500"}}, {EVENT_DALARM, {"20080315T091500"}}}, 0},
    {"only the first VALARM",
     "DTSTART:20080315T093000\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM\n"
     "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT1H\nEND:VALARM\n",
     {{EVENT_DTSTART, {"20080315T093000"}}, {EVENT_AALARM, {"20080315T091500"}}, {EVENT_DALARM, {"20080315T091500"}}}, 0},
    {"duration trigger without start is skipped",
     "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM\n", {}, 0},
    {"priorities", "PRIORITY:9\nPRIORITY:0\nPRIORITY:6\nPRIORITY:5\n", {{EVENT_PRIORITY, {"2", "0", "3", "2"}}}, 0},
    {"statuses", "STATUS:CONFIRMED\nSTATUS:CANCELLED\nSTATUS:TENTATIVE\nSTATUS:NEEDS-ACTION\nSTATUS:COMPLETED\n",
     {{EVENT_STATUS, {"DELEGATED", "DECLINED", "TENTATIVE", "NEEDS ACTION", "NEEDS ACTION"}}}, 0},
    {"two attendees and two categories in order",
     "ATTENDEE;CN=Ann;ROLE=CHAIR:mailto:ann@example.org\nCATEGORIES:Work\nATTENDEE:mailto:bob@example.org\nCATEGORIES:Home\n",
     {{EVENT_ATTENDEE, {"mailto:ann@example.org", "mailto:bob@example.org"}}, {EVENT_CATEGORIES, {"Work", "Home"}}}, 0},
    {"free text", "SUMMARY:Stand-up\nDESCRIPTION:Daily\\, short\nLOCATION:Room 1\nCLASS:PRIVATE\n",
     {{EVENT_SUMMARY, {"Stand-up"}}, {EVENT_DESCRIPTION, {"Daily, short"}}, {EVENT_LOCATION, {"Room 1"}},
      {EVENT_CLASS, {"PRIVATE"}}}, 0},
    {"exception dates", "EXDATE:20080401T093000\nEXDATE:20080402T093000Z\n",
     {{EVENT_EXDATE, {"20080401T093000", "20080402T093000Z"}}}, 0},
    {"not carried", "RDATE:20080402T093000\nORGANIZER:mailto:x@example.org\n"
                    "X-BT-COMP-HASH:abc\nURL:http://example.org/\nTRANSP:OPAQUE\nSEQUENCE:2\n", {}, 0},
};
// clang-format on

TEST(EventToRecord, PropertyTable) {
    // Some rows by their numbers: 09:30 in Berlin on 15 March is 08:30 UTC, the local time of the
    // record; 08:30Z plus PT1H30M gives the end 10:00Z; and -PT15M with RELATED=END gives 09:15,
    // counted from the start at 09:30 and not from the end at 11:00. Priorities 9, 0, 6 and 5
    // become 2, 0, 3 and 2, one node for each property in file order.
    for (const EventCase &c : kEventCases) {
        auto event = ParseComponent(std::string("BEGIN:VEVENT\nUID:e1\n") + c.body + "END:VEVENT\n");
        ASSERT_TRUE(event) << c.name;
        OwnedRecord rec;
        // Neither 0 nor 1, so the fill has to write the flag itself even when the event is not
        // all-day.
        rec->all_day = 7;
        wincal_FillVCalendarEvent(event.get(), rec.get(), "e1");
        ExpectSlots(rec.get(), c.slots, c.name);
        EXPECT_EQ(rec->all_day, c.all_day) << c.name;
    }
}

TEST(EventToRecord, HeaderAndReservedBytes) {
    auto event = ParseComponent("BEGIN:VEVENT\nSUMMARY:x\nEND:VEVENT\n");
    OwnedRecord rec;
    // A pattern the fill is not expected to produce, so that any write to the reserved bytes
    // shows, clearing them included.
    std::memset(rec->reserved, 0xAB, sizeof rec->reserved);
    // The event has no UID property; the id must come from the argument, with its upper and lower
    // case kept.
    wincal_FillVCalendarEvent(event.get(), rec.get(), "AbC-1");
    EXPECT_EQ(rec->object_type, 2);
    EXPECT_EQ(rec->item_kind, KAVO_ITEM_EVENT);
    EXPECT_EQ(std::memcmp(rec->version, "1.0", 4), 0);
    EXPECT_STREQ(rec->id, "AbC-1");
    for (uint8_t b : rec->reserved) EXPECT_EQ(b, 0xAB);

    // A UID longer than the record holds reaches it cut to 511 characters.
    std::string long_uid(700, 'u');
    OwnedRecord second;
    wincal_FillVCalendarEvent(event.get(), second.get(), long_uid.c_str());
    // 700 characters go in and 511 remain, and strlen can only find that number if the cut id is
    // terminated.
    EXPECT_EQ(std::strlen(second->id), 511u);
    OwnedRecord third;
    // A null UID is accepted and leaves an empty id.
    wincal_FillVCalendarEvent(event.get(), third.get(), nullptr);
    EXPECT_STREQ(third->id, "");
}

TEST(EventToRecord, EmptySummaryLeavesANodeWithoutValue) {
    // libical's parser drops an empty SUMMARY line, so the property is made
    // in memory, as an item added earlier in the session would hold it.
    kavo::test::IcalPtr event(icalcomponent_new_vevent());
    icalcomponent_add_property(event.get(), icalproperty_new_summary(""));
    OwnedRecord rec;
    wincal_FillVCalendarEvent(event.get(), rec.get(), "e");
    EXPECT_EQ(SlotTexts(rec.get(), EVENT_SUMMARY), std::vector<std::string>{"<none>"});
}

TEST(EventToRecord, AppendsBehindExistingNodes) {
    auto event = ParseComponent("BEGIN:VEVENT\nSUMMARY:new\nEND:VEVENT\n");
    OwnedRecord rec;
    kavo::test::PutRaw(rec.get(), EVENT_SUMMARY, "old");
    wincal_FillVCalendarEvent(event.get(), rec.get(), "e");
    // The fill adds to a chain and does not replace it, so filling a used record twice would give
    // its properties twice.
    EXPECT_EQ(SlotTexts(rec.get(), EVENT_SUMMARY), (std::vector<std::string>{"old", "new"}));
}

TEST(EventToRecord, RecurrenceIntoSlot14) {
    auto event = ParseComponent("BEGIN:VEVENT\nDTSTART:20080615T093000\nRRULE:FREQ=DAILY;COUNT=10\nEND:VEVENT\n");
    OwnedRecord rec;
    wincal_FillVCalendarEvent(event.get(), rec.get(), "e");
    // FREQ=DAILY without an interval becomes D1, and COUNT=10 becomes #10.
    EXPECT_EQ(SlotTexts(rec.get(), EVENT_RRULE), std::vector<std::string>{"D1 #10"});

    // Without DTSTART the rule is built on a start of all zeros.
    auto no_start = ParseComponent("BEGIN:VEVENT\nRRULE:FREQ=MONTHLY\nEND:VEVENT\n");
    OwnedRecord second;
    wincal_FillVCalendarEvent(no_start.get(), second.get(), "e");
    // The monthly rule takes its day from the start, hence the day 0 here; #0 is the vCalendar 1.0
    // form for a rule without an end.
    EXPECT_EQ(SlotTexts(second.get(), EVENT_RRULE), std::vector<std::string>{"MD1 0 #0"});
}

}  // namespace
