// winCal_FindObject looks only at the items whose start key can match the
// record's start. It must answer exactly as a walk over every item of the
// record's kind would, whatever form the items' DTSTART takes, and leave
// the shared position where that walk stops.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/date.h"
#include "common/prop.h"
#include "convert/record.h"
#include "kavo/kavo.h"
#include "plugin/slots/operations.h"
#include "plugin/slots/retrieval.h"
#include "plugin/store/identity.h"
#include "plugin/store/property_match.h"
#include "plugin/store/start_keys.h"
#include "plugin/store/store.h"
#include "tests/support/record_fixture.h"
#include "tests/support/store_test_env.h"

namespace {

using kavo::test::CalendarEnv;
using kavo::test::Crlf;
using kavo::test::OwnedRecord;
using kavo::test::PutRaw;

// Starts in every form a calendar holds, most of them sharing one summary
// so that they fall into one group of candidates.
const std::string kStartForms = Crlf(
    "BEGIN:VCALENDAR\nVERSION:2.0\n"
    "BEGIN:VTIMEZONE\nTZID:Plus3\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
    "TZOFFSETFROM:+0300\nTZOFFSETTO:+0300\nEND:STANDARD\nEND:VTIMEZONE\n"
    "BEGIN:VEVENT\nUID:startless\nSUMMARY:Meet\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:floating\nSUMMARY:Meet\nDTSTART:20081225T100000\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:utc\nSUMMARY:Meet\nDTSTART:20081225T100000Z\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:tzid\nSUMMARY:Meet\nDTSTART;TZID=Plus3:20081225T070000\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:tzid-unknown\nSUMMARY:Meet\nDTSTART;TZID=Nowhere:20081225T100000\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:all-day\nSUMMARY:Meet\nDTSTART;VALUE=DATE:20081225\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:all-day-tzid\nSUMMARY:Meet\nDTSTART;TZID=Plus3;VALUE=DATE:20081226\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:midnight\nSUMMARY:Meet\nDTSTART:20081226T000000\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:out-of-range\nSUMMARY:Meet\nDTSTART:20081225T250000\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:zero-date\nSUMMARY:Meet\nDTSTART:18991230T000000\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:no-date\nSUMMARY:Meet\nDTSTART;VALUE=DATE:45010101\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:floating-again\nSUMMARY:Meet\nDTSTART:20081225T100000\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:startless-again\nSUMMARY:Meet\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:other-summary\nSUMMARY:Other\nDTSTART:20081225T100000\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:no-summary\nDTSTART:20081225T070000\nEND:VEVENT\n"
    "BEGIN:VTODO\nUID:task\nSUMMARY:Meet\nDTSTART:20081225T070000Z\nEND:VTODO\n"
    "BEGIN:VTODO\nUID:task-startless\nSUMMARY:Meet\nEND:VTODO\n"
    "END:VCALENDAR\n");

struct Search {
    uint8_t kind;
    const char *start;    // record's DTSTART text; null: no DTSTART slot
    const char *summary;  // null: no SUMMARY slot
};

void FillRecord(const Search &search, tKAVO_Object *rec) {
    rec->item_kind = search.kind;
    if (search.start) PutRaw(rec, EVENT_DTSTART, search.start);
    if (search.summary) PutRaw(rec, EVENT_SUMMARY, search.summary);
}

// The walk the index stands in for: every item of the record's kind from
// the first, tested as the search defines a match.
std::string WalkForRecord(tKAVO_Object *rec) {
    const icalcomponent_kind kind = wincal_ItemKindOfRecord(rec);
    tKAVO_PropNode *summary_node = wincal_SlotNode(rec, EVENT_SUMMARY);
    const std::string summary = summary_node ? PROP_GetValueUtf8(summary_node, 0) : "";
    tKAVO_PropNode *start_node = wincal_SlotNode(rec, EVENT_DTSTART);
    const double date = start_node ? PROP_GetDate(start_node) : DATE_NONE;
    const icaltimetype target = icaltime_from_string(DATE_ToText(date, true, true, true).c_str());
    for (icalcompiter it = icalcomponent_begin_component(wincal_Calendar(), kind); icalcompiter_deref(&it);
         icalcompiter_next(&it)) {
        icalcomponent *item = icalcompiter_deref(&it);
        bool start_matches = date == 0.0 || date == DATE_NONE;
        if (icalproperty *p = icalcomponent_get_first_property(item, ICAL_DTSTART_PROPERTY))
            start_matches = wincal_ItemStartMatches(item, p, target);
        if (start_matches && wincal_PropertyTextEquals(item, "SUMMARY", summary.c_str())) return wincal_GetUid(item);
    }
    return "";
}

class FindObjectStart : public ::testing::Test {
protected:
    void SetUp() override {
        env_.PutCalendar(kStartForms);
        ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    }
    void TearDown() override { winCal_Close(KAVO_STORE_CALENDAR); }

    // Every search of the table answered as the walk answers it, with the
    // position on the item found or at the end.
    static void ExpectSearchesAsTheWalk(const char *stage) {
        const char *starts[] = {"20081225T100000", "20081225T070000", "20081225T090000Z",
                                "20081225T000000", "20081226T000000", "20081226T010000",
                                "18991230T000000", "45010101T000000", nullptr};
        const char *summaries[] = {"Meet", "Other", "", nullptr};
        for (uint8_t kind : {uint8_t{KAVO_ITEM_EVENT}, uint8_t{KAVO_ITEM_TASK}})
            for (const char *start : starts)
                for (const char *summary : summaries) {
                    OwnedRecord rec;
                    FillRecord({kind, start, summary}, rec.get());
                    const std::string walked = WalkForRecord(rec.get());
                    const std::string label = std::string(stage) + " kind " + std::to_string(kind) + " start " +
                                              (start ? start : "none") + " summary " + (summary ? summary : "none");
                    char id[KAVO_OBJECT_ID_SIZE] = "";
                    const uint32_t rc = winCal_FindObject(KAVO_STORE_CALENDAR, rec.get(), id);
                    EXPECT_EQ(rc, walked.empty() ? KAVO_ERR_OBJECT_NOT_FOUND : KAVO_OK) << label;
                    EXPECT_EQ(id, walked) << label;
                    EXPECT_EQ(wincal_CurrentChild(), walked.empty() ? nullptr : wincal_FindItemByUid(walked.c_str()))
                        << label;
                }
    }

    CalendarEnv env_;
};

TEST_F(FindObjectStart, EveryStartFormIsFoundAsTheWalkFindsIt) {
    ExpectSearchesAsTheWalk("opened");

    // An item added after the candidates were indexed. (libical keeps no
    // zone but UTC in a stored time, so UTC and floating are the only
    // zones a DTSTART reads back with.)
    icalcomponent *event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(event, icalproperty_new_uid("added"));
    icalcomponent_add_property(event, icalproperty_new_summary("Other"));
    icalcomponent_add_property(event, icalproperty_new_dtstart(icaltime_from_string("20081225T100000Z")));
    ASSERT_TRUE(wincal_AppendItem(event));
    ExpectSearchesAsTheWalk("item added");

    for (const char *id : {"floating", "startless", "all-day", "other-summary"})
        ASSERT_EQ(winCal_DeleteObject(KAVO_STORE_CALENDAR, id, nullptr), KAVO_OK) << id;
    ExpectSearchesAsTheWalk("items deleted");
}

// The table above proves sameness with the walk; these are the answers
// themselves for the forms whose matching is least obvious.
TEST_F(FindObjectStart, StartFormsMatchTheirOwnTime) {
    struct Case {
        Search search;
        const char *expected;  // first UID found, "" for none
    };
    const Case cases[] = {
        {{KAVO_ITEM_EVENT, "20081225T100000", "Meet"}, "floating"},
        {{KAVO_ITEM_EVENT, "20081225T070000", "Meet"}, "tzid"},  // its own digits, as its record carries them
        {{KAVO_ITEM_EVENT, "20081225T040000", "Meet"}, "tzid"},  // the moment, in local time (UTC here)
        {{KAVO_ITEM_EVENT, "20081226T000000", "Meet"}, "all-day-tzid"},
        {{KAVO_ITEM_EVENT, nullptr, "Meet"}, "startless"},
        {{KAVO_ITEM_EVENT, "45010101T000000", "Meet"}, "startless"},
        {{KAVO_ITEM_EVENT, "20081226T010000", "Meet"}, ""},
        {{KAVO_ITEM_TASK, "20081225T070000", "Meet"}, "task"},
    };
    for (const Case &c : cases) {
        OwnedRecord rec;
        FillRecord(c.search, rec.get());
        char id[KAVO_OBJECT_ID_SIZE] = "";
        winCal_FindObject(KAVO_STORE_CALENDAR, rec.get(), id);
        EXPECT_STREQ(id, c.expected) << (c.search.start ? c.search.start : "no start");
    }
}

// A host that searches for an item before adding it must find an all-day
// event from the record the store gives for it, or it adds a copy.
TEST_F(FindObjectStart, AllDayEventIsFoundFromItsOwnRecord) {
    OwnedRecord own;
    ASSERT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, "all-day", own.get()), KAVO_OK);
    char id[KAVO_OBJECT_ID_SIZE] = "";
    EXPECT_EQ(winCal_FindObject(KAVO_STORE_CALENDAR, own.get(), id), KAVO_OK);
    EXPECT_STREQ(id, "all-day");

    OwnedRecord timed;
    FillRecord({KAVO_ITEM_EVENT, "20081225T100000", "Meet"}, timed.get());
    std::strcpy(id, "");
    EXPECT_EQ(winCal_FindObject(KAVO_STORE_CALENDAR, timed.get(), id), KAVO_OK);
    EXPECT_STREQ(id, "floating") << "a timed record on that date does not match the all-day event";
    ASSERT_EQ(winCal_DeleteObject(KAVO_STORE_CALENDAR, "floating", nullptr), KAVO_OK);
    ASSERT_EQ(winCal_DeleteObject(KAVO_STORE_CALENDAR, "utc", nullptr), KAVO_OK);
    ASSERT_EQ(winCal_DeleteObject(KAVO_STORE_CALENDAR, "tzid-unknown", nullptr), KAVO_OK);
    ASSERT_EQ(winCal_DeleteObject(KAVO_STORE_CALENDAR, "floating-again", nullptr), KAVO_OK);
    EXPECT_EQ(winCal_FindObject(KAVO_STORE_CALENDAR, timed.get(), id), KAVO_ERR_OBJECT_NOT_FOUND);
}

}  // namespace
