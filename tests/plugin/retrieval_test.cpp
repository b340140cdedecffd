// Record enumeration, reading by identifier and search, on a calendar
// handed to the store as the open operation would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "convert/record.h"
#include "plugin/slots/operations.h"
#include "plugin/slots/retrieval.h"
#include "plugin/store/property_match.h"
#include "plugin/store/store.h"
#include "tests/support/record_fixture.h"

namespace {

using kavo::test::OwnedRecord;
using kavo::test::PutRaw;

// Hands a parsed tree straight to the store, with no file involved. Each test calls Open itself
// instead of SetUp doing it, which lets a test try the operations on a closed store first. The
// store is shared by the whole process, so TearDown empties it for the next test.
class Retrieval : public ::testing::Test {
protected:
    void Open(const std::string &items) {
        icalcomponent *root = icalcomponent_new(ICAL_XROOT_COMPONENT);
        auto calendar = kavo::test::ParseComponent("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\n" + items +
                                                   "END:VCALENDAR\n");
        ASSERT_TRUE(calendar);
        // release() gives the calendar up to the root, which frees its children with itself;
        // keeping it in the smart pointer as well would free it twice.
        icalcomponent_add_component(root, calendar.release());
        // The store holds the root from here on, and the fixture frees it only through
        // wincal_StoreRelease.
        wincal_StoreAdopt(root, "/nonexistent/calendar.ics");
    }
    // Also runs after PropertyTextEquals, which opens nothing, so the release has to cope with an
    // empty store.
    void TearDown() override { wincal_StoreRelease(); }
};

// The time zone stands between the first and second item, so that an enumeration has to step over
// a component that is neither event nor task.
const char kThreeItems[] =
    "BEGIN:VEVENT\nUID:first\nSUMMARY:One\nDTSTART:20080315T093000\nEND:VEVENT\n"
    "BEGIN:VTIMEZONE\nTZID:Test\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0100\n"
    "END:STANDARD\nEND:VTIMEZONE\n"
    "BEGIN:VTODO\nUID:second\nSUMMARY:Two\nEND:VTODO\n"
    "BEGIN:VEVENT\nUID:third\nSUMMARY:Three\nEND:VEVENT\n";

TEST_F(Retrieval, EnumeratesRecordsOfTheMask) {
    Open(kThreeItems);
    // The order of the calendar text, events and tasks mixed.
    const char *expected_all[] = {"first", "second", "third"};
    OwnedRecord rec;
    ASSERT_EQ(winCal_GetFirstObject(KAVO_STORE_CALENDAR, 3, rec.get()), KAVO_OK);
    EXPECT_STREQ(rec->id, expected_all[0]);
    EXPECT_EQ(rec->item_kind, KAVO_ITEM_EVENT);
    EXPECT_EQ(kavo::test::SlotTexts(rec.get(), EVENT_SUMMARY), std::vector<std::string>{"One"});
    // Starts at 1 because GetFirstObject already delivered entry 0. Each round takes a fresh
    // record, so nothing from the item before can pass for a result.
    for (int i = 1; i < 3; ++i) {
        OwnedRecord next;
        ASSERT_EQ(winCal_GetNextObject(KAVO_STORE_CALENDAR, 3, next.get()), KAVO_OK);
        EXPECT_STREQ(next->id, expected_all[i]);
    }
    OwnedRecord none;
    EXPECT_EQ(winCal_GetNextObject(KAVO_STORE_CALENDAR, 3, none.get()), KAVO_ERR_NO_MORE_OBJECTS);
    // The enumeration ran out: the cursor is gone.
    EXPECT_EQ(winCal_GetNextObject(KAVO_STORE_CALENDAR, 3, none.get()), KAVO_ERR_NO_MORE_OBJECTS);

    OwnedRecord task;
    // GetFirstObject begins again after the cursor is gone. The task mask passes over "first" and
    // the time zone.
    ASSERT_EQ(winCal_GetFirstObject(KAVO_STORE_CALENDAR, KAVO_KINDS_TASKS, task.get()), KAVO_OK);
    EXPECT_STREQ(task->id, "second");
    EXPECT_EQ(task->item_kind, KAVO_ITEM_TASK);
    // "third" still follows, but it is an event and the mask leaves it out, so the enumeration
    // ends.
    EXPECT_EQ(winCal_GetNextObject(KAVO_STORE_CALENDAR, KAVO_KINDS_TASKS, task.get()), KAVO_ERR_NO_MORE_OBJECTS);
}

TEST_F(Retrieval, ReadingByIdMovesTheSharedPosition) {
    Open(kThreeItems);
    OwnedRecord rec;
    ASSERT_EQ(winCal_GetFirstObject(KAVO_STORE_CALENDAR, 3, rec.get()), KAVO_OK);
    OwnedRecord by_id;
    // Reads the item just enumerated: the position stays on "first", and the next one is "second".
    ASSERT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, "first", by_id.get()), KAVO_OK);
    OwnedRecord next;
    ASSERT_EQ(winCal_GetNextObject(KAVO_STORE_CALENDAR, 3, next.get()), KAVO_OK);
    EXPECT_STREQ(next->id, "second");

    // Reading the last item leaves the position at the end.
    OwnedRecord last;
    ASSERT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, "third", last.get()), KAVO_OK);
    OwnedRecord after;
    EXPECT_EQ(winCal_GetNextObject(KAVO_STORE_CALENDAR, 3, after.get()), KAVO_ERR_NO_MORE_OBJECTS);
}

TEST_F(Retrieval, IdentifierEnumerationAndRecordReadShareThePosition) {
    Open(kThreeItems);
    char id[KAVO_OBJECT_ID_SIZE];
    ASSERT_EQ(winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_OK);
    OwnedRecord rec;
    // The identifier from the enumeration is fed back as the search key, as a host would do that
    // lists first and then reads each record.
    ASSERT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, id, rec.get()), KAVO_OK);
    EXPECT_STREQ(rec->id, "first");
    ASSERT_EQ(winCal_GetNextObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_OK);
    EXPECT_STREQ(id, "second");
}

TEST_F(Retrieval, ByIdIgnoresLetterCaseAndReportsMisses) {
    Open("BEGIN:VTODO\nUID:AbC\nSUMMARY:Task\nEND:VTODO\n");
    OwnedRecord rec;
    rec->item_kind = 0;  // not consulted
    ASSERT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, "aBc", rec.get()), KAVO_OK);
    EXPECT_STREQ(rec->id, "AbC");
    EXPECT_EQ(rec->item_kind, KAVO_ITEM_TASK);
    OwnedRecord miss;
    // The whole identifier has to match: "abcd" begins like "AbC" but is one character longer.
    EXPECT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, "abcd", miss.get()), KAVO_ERR_OBJECT_NOT_FOUND);
    // A null identifier counts as a miss, whereas a null record gives KAVO_ERR_FAILED.
    EXPECT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, nullptr, miss.get()), KAVO_ERR_OBJECT_NOT_FOUND);
    // Neither miss put a summary into the record.
    EXPECT_EQ(miss->fields[TASK_SUMMARY - 1], nullptr);
}

TEST_F(Retrieval, EmptyCalendarFindsNothing) {
    Open("");
    OwnedRecord rec;
    EXPECT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, "x", rec.get()), KAVO_ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(winCal_GetFirstObject(KAVO_STORE_CALENDAR, 3, rec.get()), KAVO_ERR_NO_MORE_OBJECTS);
    // A valid kind, so that the miss is due to the empty calendar and not to the kind.
    rec->item_kind = KAVO_ITEM_EVENT;
    EXPECT_EQ(winCal_FindObject(KAVO_STORE_CALENDAR, rec.get(), nullptr), KAVO_ERR_OBJECT_NOT_FOUND);
}

TEST_F(Retrieval, MaskWithoutMatchLeavesTheRecordUntouched) {
    Open(
        "BEGIN:VTIMEZONE\nTZID:Test\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0100\n"
        "TZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\nBEGIN:VTODO\nUID:t\nEND:VTODO\n");
    // A plain record instead of an OwnedRecord: it is filled with a byte pattern, and its pointers
    // must not be followed or freed. Any write by the call, even zeroing, would break the
    // comparison.
    tKAVO_Object rec;
    std::memset(&rec, 0x5A, sizeof rec);
    tKAVO_Object before;
    std::memcpy(&before, &rec, sizeof rec);
    EXPECT_EQ(winCal_GetFirstObject(KAVO_STORE_CALENDAR, KAVO_KINDS_EVENTS, &rec), KAVO_ERR_NO_MORE_OBJECTS);
    EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);
}

TEST_F(Retrieval, ItemWithoutUidGetsOneOnRead) {
    Open("BEGIN:VEVENT\nSUMMARY:No id\nEND:VEVENT\n");
    OwnedRecord rec;
    ASSERT_EQ(winCal_GetFirstObject(KAVO_STORE_CALENDAR, 1, rec.get()), KAVO_OK);
    // The length of a UUID in text form: 32 hex digits and 4 hyphens.
    EXPECT_EQ(std::strlen(rec->id), 36u);
    // Reading alone alters the calendar here, since the new identifier is put into the item.
    EXPECT_TRUE(wincal_Store().changed);
    OwnedRecord again;
    // Finds the item only if the identifier was kept in the calendar and not just copied into the
    // record.
    ASSERT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, rec->id, again.get()), KAVO_OK);
}

TEST_F(Retrieval, OtherStoresAreNotSupported) {
    Open(kThreeItems);
    OwnedRecord rec;
    char id[KAVO_OBJECT_ID_SIZE];
    // Two store numbers that have names and one outside them, tried while the calendar is open, so
    // the refusal can only come from the store number.
    for (uint32_t store : {KAVO_STORE_PHONEBOOK, KAVO_STORE_NOTES, 99u}) {
        EXPECT_EQ(winCal_GetFirstObject(store, 3, rec.get()), KAVO_ERR_STORE_NOT_SUPPORTED);
        EXPECT_EQ(winCal_GetNextObject(store, 3, rec.get()), KAVO_ERR_STORE_NOT_SUPPORTED);
        EXPECT_EQ(winCal_GetObjectById(store, "first", rec.get()), KAVO_ERR_STORE_NOT_SUPPORTED);
        EXPECT_EQ(winCal_FindObject(store, rec.get(), id), KAVO_ERR_STORE_NOT_SUPPORTED);
    }
    // The same record went through all the refused calls and still has no summary.
    EXPECT_EQ(rec->fields[EVENT_SUMMARY - 1], nullptr);
}

TEST_F(Retrieval, ClosedStoreAndMissingRecord) {
    OwnedRecord rec;
    // No Open yet: all four operations have to report the closed store.
    EXPECT_EQ(winCal_GetFirstObject(KAVO_STORE_CALENDAR, 3, rec.get()), KAVO_ERR_STORE_NOT_OPEN);
    EXPECT_EQ(winCal_GetNextObject(KAVO_STORE_CALENDAR, 3, rec.get()), KAVO_ERR_STORE_NOT_OPEN);
    EXPECT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, "x", rec.get()), KAVO_ERR_STORE_NOT_OPEN);
    EXPECT_EQ(winCal_FindObject(KAVO_STORE_CALENDAR, rec.get(), nullptr), KAVO_ERR_STORE_NOT_OPEN);
    Open(kThreeItems);
    // With the store open, a missing record is an error of its own, even though "first" exists.
    EXPECT_EQ(winCal_GetFirstObject(KAVO_STORE_CALENDAR, 3, nullptr), KAVO_ERR_FAILED);
    EXPECT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, "first", nullptr), KAVO_ERR_FAILED);
}

// Events with every mix of summary and start, and a task with the same summary and start as
// "dated", which only the kind can tell apart.
const char kSearchItems[] =
    "BEGIN:VEVENT\nUID:dated\nSUMMARY:Talk\nDTSTART:20080315T093000\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:untitled-dated\nDTSTART:20080316T093000\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:titled\nSUMMARY:x\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:bare\nEND:VEVENT\n"
    "BEGIN:VTODO\nUID:task\nSUMMARY:Talk\nDTSTART:20080315T093000\nEND:VTODO\n"
    "BEGIN:VTODO\nUID:bare-task\nEND:VTODO\n";

TEST_F(Retrieval, FindObjectBySummaryAndStart) {
    // Fixes the offset for the UTC case: Berlin is one hour ahead on 15 March 2008, so 08:30Z
    // equals the 09:30 of "dated".
    kavo::test::ScopedTimeZone berlin("Europe/Berlin");
    Open(kSearchItems);
    struct Case {
        const char *name;
        uint8_t kind;
        const char *start;    // null: no DTSTART slot
        const char *summary;  // null: no SUMMARY slot
        uint32_t result;
        const char *id;
    };
    // A slot left out demands that the item lacks the property too; it is not a wildcard. With no
    // start and an empty summary the search passes over "untitled-dated", which comes earlier but
    // has a start, and ends at "bare". Kinds 0 and 3 match nothing, although 3 as a mask covers
    // both kinds.
    const Case cases[] = {
        {"start and summary", KAVO_ITEM_EVENT, "20080315T093000", "Talk", KAVO_OK, "dated"},
        {"UTC start in local time", KAVO_ITEM_EVENT, "20080315T083000Z", "Talk", KAVO_OK, "dated"},
        {"task kind", KAVO_ITEM_TASK, "20080315T093000", "Talk", KAVO_OK, "task"},
        {"letter case counts", KAVO_ITEM_EVENT, "20080315T093000", "talk", KAVO_ERR_OBJECT_NOT_FOUND, ""},
        {"other start", KAVO_ITEM_EVENT, "20080315T100000", "Talk", KAVO_ERR_OBJECT_NOT_FOUND, ""},
        {"empty summary, no start", KAVO_ITEM_EVENT, nullptr, "", KAVO_OK, "bare"},
        {"no summary slot, no start", KAVO_ITEM_TASK, nullptr, nullptr, KAVO_OK, "bare-task"},
        {"summary without start", KAVO_ITEM_EVENT, nullptr, "x", KAVO_OK, "titled"},
        {"no summary, start", KAVO_ITEM_EVENT, "20080316T093000", nullptr, KAVO_OK, "untitled-dated"},
        {"item kind 0", 0, "20080315T093000", "Talk", KAVO_ERR_OBJECT_NOT_FOUND, ""},
        {"item kind 3", 3, nullptr, "", KAVO_ERR_OBJECT_NOT_FOUND, ""},
    };
    for (const Case &c : cases) {
        OwnedRecord rec;
        rec->item_kind = c.kind;
        // The event slot numbers serve the task cases as well; "task kind" finds its item through
        // them.
        if (c.start != nullptr) PutRaw(rec.get(), EVENT_DTSTART, c.start);
        if (c.summary != nullptr) PutRaw(rec.get(), EVENT_SUMMARY, c.summary);
        char id[KAVO_OBJECT_ID_SIZE];
        // Emptied for each case, so that the comparison with "" after a miss shows that no
        // identifier was written.
        std::strcpy(id, "");
        EXPECT_EQ(winCal_FindObject(KAVO_STORE_CALENDAR, rec.get(), id), c.result) << c.name;
        EXPECT_STREQ(id, c.id) << c.name;
        // The identifier buffer is optional: the search must give the same result without it.
        EXPECT_EQ(winCal_FindObject(KAVO_STORE_CALENDAR, rec.get(), nullptr), c.result) << c.name;
    }
}

TEST_F(Retrieval, PropertyTextEquals) {
    // Two summaries in one event, to show which of them is compared.
    auto item = kavo::test::ParseComponent("BEGIN:VEVENT\nSUMMARY:Talk\nSUMMARY:Other\nEND:VEVENT\n");
    // The property name matches in any letter case, but the value has to match exactly, as "TALK"
    // shows below.
    EXPECT_TRUE(wincal_PropertyTextEquals(item.get(), "summary", "Talk"));
    EXPECT_FALSE(wincal_PropertyTextEquals(item.get(), "SUMMARY", "Other"));  // the first one decides
    EXPECT_FALSE(wincal_PropertyTextEquals(item.get(), "SUMMARY", "TALK"));
    // An absent property compares as empty text, so it equals "" and nothing else.
    EXPECT_TRUE(wincal_PropertyTextEquals(item.get(), "LOCATION", ""));
    EXPECT_FALSE(wincal_PropertyTextEquals(item.get(), "LOCATION", "x"));
}

}  // namespace
