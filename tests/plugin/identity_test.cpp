// Item identity and enumeration: counting by kind, identifiers made for
// items without one, case-blind comparison and the one shared position.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin/slots/operations.h"
#include "plugin/store/identity.h"
#include "plugin/store/item_kind.h"
#include "plugin/store/item_uid.h"
#include "plugin/store/store.h"
#include "tests/support/store_test_env.h"

namespace {

using kavo::test::CalendarEnv;
using kavo::test::Crlf;
using kavo::test::SampleBytes;

// A time zone, two events, a task, an event without UID, a journal.
const std::string kMixed = Crlf(
    "BEGIN:VCALENDAR\nVERSION:2.0\n"
    "BEGIN:VTIMEZONE\nTZID:Z\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0000\n"
    "TZOFFSETTO:+0000\nEND:STANDARD\nEND:VTIMEZONE\n"
    "BEGIN:VEVENT\nUID:event-1\nSUMMARY:One\nEND:VEVENT\n"
    "BEGIN:VTODO\nUID:task-1\nEND:VTODO\n"
    "BEGIN:VJOURNAL\nUID:journal-1\nEND:VJOURNAL\n"
    "BEGIN:VEVENT\nUID:event-2\nEND:VEVENT\n"
    "BEGIN:VEVENT\nSUMMARY:No identifier\nEND:VEVENT\n"
    "END:VCALENDAR\n");

// Runs the store's counting, enumeration and lookup calls over small calendars and real samples.
// Tests that need a calendar load it through Open, and TearDown closes the store. Counting,
// enumerating and finding all move one shared position, so the order of calls in a test decides
// what the next step returns. Several tests also watch the store's changed flag, which is set when
// an enumeration has to make an identifier or an item is removed.
class IdentityTest : public ::testing::Test {
protected:
    // A failed ASSERT_EQ returns from this helper only; the test body goes on running after it.
    void Open(const std::string &bytes) {
        env_.PutCalendar(bytes);
        ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    }
    // A test may have closed the store already or never opened it, so this call can meet a closed
    // store.
    void TearDown() override { winCal_Close(KAVO_STORE_CALENDAR); }
    static uint32_t Count(uint8_t mask) {
        // No test expects 99, so a call that reports success without writing the count is noticed.
        uint32_t count = 99;
        EXPECT_EQ(winCal_GetObjectCount(KAVO_STORE_CALENDAR, mask, &count), KAVO_OK);
        return count;
    }
    // Identifiers of an enumeration from the first to the end.
    static std::vector<std::string> Enumerate(uint8_t mask) {
        std::vector<std::string> ids;
        char id[KAVO_OBJECT_ID_SIZE];
        // The first call starts at the front wherever the position stood. Any code but KAVO_OK
        // ends the loop, so an error looks like a short list and callers have to check what came
        // back.
        for (uint32_t rc = winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, mask, id); rc == KAVO_OK;
             rc = winCal_GetNextObjectId(KAVO_STORE_CALENDAR, mask, id))
            ids.push_back(id);
        return ids;
    }
    CalendarEnv env_;
};

TEST_F(IdentityTest, CountsByKindMask) {
    Open(kMixed);
    // Mask 3 joins events (1) and tasks (2): three events and one task make 4, while the time zone
    // and the journal count for neither.
    EXPECT_EQ(Count(3), 4u);
    EXPECT_EQ(Count(KAVO_KINDS_EVENTS), 3u);
    EXPECT_EQ(Count(KAVO_KINDS_TASKS), 1u);
    EXPECT_EQ(Count(0), 0u);
    // 0xFC holds every bit except the two that select events and tasks.
    EXPECT_EQ(Count(0xFC), 0u);
    EXPECT_FALSE(wincal_Store().changed) << "counting makes no identifier";
}

TEST_F(IdentityTest, CountsOfRealCalendars) {
    struct Case {
        const char *sample;
        uint32_t events, tasks;
    };
    const Case cases[] = {
        {"ics/apple-ical-1.5-todos-exdate-attach.ics", 14, 13},
        {"ics/outlook-2007-shared-calendar-attendees.ics", 86, 0},
        {"large/math-birthdays-1321-events.ics", 1321, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sample);
        Open(SampleBytes(c.sample));
        EXPECT_EQ(Count(KAVO_KINDS_EVENTS), c.events);
        EXPECT_EQ(Count(KAVO_KINDS_TASKS), c.tasks);
        EXPECT_EQ(Enumerate(3).size(), c.events + c.tasks);
        // The store is closed in each round so that the next Open reads the next sample.
        winCal_Close(KAVO_STORE_CALENDAR);
    }
}

TEST_F(IdentityTest, EnumerationListsItemsInOrderAndMakesMissingIdentifier) {
    Open(kMixed);
    std::vector<std::string> ids = Enumerate(3);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0], "event-1");
    EXPECT_EQ(ids[1], "task-1");
    EXPECT_EQ(ids[2], "event-2");
    // The fourth item is the event without UID; the enumeration had to give it one, which is why
    // the store now counts as changed.
    EXPECT_TRUE(kavo::test::IsUuidText(ids[3])) << ids[3];
    EXPECT_TRUE(wincal_Store().changed);
    EXPECT_EQ(Enumerate(KAVO_KINDS_TASKS), std::vector<std::string>{"task-1"});
    EXPECT_EQ(Enumerate(3)[3], ids[3]) << "the identifier is made once";
    // Closing writes the changed calendar, so the file can be searched for the new UID only after
    // this.
    winCal_Close(KAVO_STORE_CALENDAR);
    EXPECT_NE(env_.CalendarBytes().find("UID:" + ids[3] + "\r\n"), std::string::npos);
}

TEST_F(IdentityTest, ItemWithoutUidIsFoundOnlyAfterItsIdentifierIsMade) {
    Open(Crlf("BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:x\nEND:VEVENT\nEND:VCALENDAR\n"));
    // An empty identifier must not match an item that has no UID, and the search must not make one
    // either.
    EXPECT_EQ(wincal_FindItemByUid(""), nullptr);
    EXPECT_FALSE(wincal_Store().changed);
    char id[KAVO_OBJECT_ID_SIZE];
    ASSERT_EQ(winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, 1, id), KAVO_OK);
    // A UUID in text form has 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(std::strlen(id), 36u);
    EXPECT_NE(wincal_FindItemByUid(id), nullptr);
}

TEST_F(IdentityTest, CountingWalksToTheEndOfTheSharedPosition) {
    Open(kMixed);
    char id[KAVO_OBJECT_ID_SIZE];
    ASSERT_EQ(winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_OK);
    // The enumeration stands on event-1; counting carries the same position past the last child,
    // so the next step finds the end and not task-1.
    Count(3);
    EXPECT_EQ(winCal_GetNextObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_ERR_NO_MORE_OBJECTS);
    // The buffer is cleared at the end too, so event-1 from the earlier call cannot be taken for a
    // new result.
    EXPECT_EQ(id[0], '\0');
    EXPECT_EQ(winCal_GetNextObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_ERR_NO_MORE_OBJECTS)
        << "the enumeration stays ended";
}

TEST_F(IdentityTest, FindingByIdentifierStopsOnTheItemFound) {
    Open(kMixed);
    char id[KAVO_OBJECT_ID_SIZE];
    ASSERT_EQ(winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_OK);
    ASSERT_STREQ(id, "event-1");
    icalcomponent *found = wincal_FindItemByUid("EVENT-1");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(wincal_CurrentChild(), found);
    // The search left the position on event-1, so the enumeration carries on with the item behind
    // it.
    ASSERT_EQ(winCal_GetNextObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_OK);
    EXPECT_STREQ(id, "task-1");
    // A search that finds nothing runs to the end.
    EXPECT_EQ(wincal_FindItemByUid("journal-1"), nullptr) << "journals are no items";
    EXPECT_EQ(winCal_GetNextObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_ERR_NO_MORE_OBJECTS);
}

TEST_F(IdentityTest, RemovingTheCurrentItemMovesThePositionOn) {
    Open(kMixed);
    char id[KAVO_OBJECT_ID_SIZE];
    ASSERT_EQ(winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_OK);
    // The position is on event-1. Without it task-1, event-2 and the event without UID remain,
    // hence the count of 3 below.
    wincal_RemoveItem(wincal_CurrentChild());
    EXPECT_TRUE(wincal_Store().changed);
    EXPECT_EQ(Count(3), 3u);
    EXPECT_EQ(wincal_FindItemByUid("event-1"), nullptr);
}

TEST_F(IdentityTest, UidComparisonIgnoresLetterCase) {
    // This item never joins a calendar, so the test has to free it; the properties added to it go
    // with it.
    icalcomponent *item = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    EXPECT_FALSE(wincal_UidEquals(item, "")) << "no UID never matches";
    icalcomponent_add_property(item, icalproperty_new_uid("aBc"));
    // Only the first UID identifies an item, so asking for "second" must fail.
    icalcomponent_add_property(item, icalproperty_new_uid("second"));
    struct Case {
        const char *id;
        bool equal;
    };
    // "ab" and "abcd" show that the whole text is compared and not a common beginning; a null
    // identifier matches nothing.
    const Case cases[] = {{"AbC", true},   {"abc", true},     {"ABC", true}, {"ab", false},
                          {"abcd", false}, {"second", false}, {"", false},   {nullptr, false}};
    for (const Case &c : cases) EXPECT_EQ(wincal_UidEquals(item, c.id), c.equal) << (c.id ? c.id : "null");
    EXPECT_STREQ(wincal_GetUid(item), "aBc");
    icalcomponent_free(item);
}

TEST_F(IdentityTest, FilterTakesEventsAndTasksOnly) {
    struct Case {
        icalcomponent_kind kind;
        // Value 1 takes events and 2 takes tasks. The journal row sets all eight bits to show that
        // no mask lets other kinds through.
        uint8_t mask;
        bool taken;
    };
    // clang-format off
    const Case cases[] = {
        {ICAL_VEVENT_COMPONENT, 1, true},     {ICAL_VEVENT_COMPONENT, 2, false},
        {ICAL_VTODO_COMPONENT, 2, true},      {ICAL_VTODO_COMPONENT, 1, false},
        {ICAL_VEVENT_COMPONENT, 3, true},     {ICAL_VTODO_COMPONENT, 0, false},
        {ICAL_VTIMEZONE_COMPONENT, 3, false}, {ICAL_VJOURNAL_COMPONENT, 0xFF, false},
    };
    // clang-format on
    for (const Case &c : cases) {
        icalcomponent *child = icalcomponent_new(c.kind);
        EXPECT_EQ(wincal_ItemSelected(child, c.mask), c.taken)
            << icalcomponent_kind_to_string(c.kind) << " mask " << int(c.mask);
        icalcomponent_free(child);
    }
    EXPECT_FALSE(wincal_ItemSelected(nullptr, 3));
}

TEST_F(IdentityTest, OtherStoresAndClosedStore) {
    // The buffer is filled beforehand so that clearing it can be seen even when the call fails.
    char id[KAVO_OBJECT_ID_SIZE] = "junk";
    uint32_t count = 5;
    EXPECT_EQ(winCal_GetObjectCount(KAVO_STORE_NOTES, 3, &count), KAVO_ERR_STORE_NOT_SUPPORTED);
    EXPECT_EQ(winCal_GetFirstObjectId(KAVO_STORE_PHONEBOOK, 3, id), KAVO_ERR_STORE_NOT_SUPPORTED);
    EXPECT_EQ(id[0], '\0') << "cleared before the store check";
    std::strcpy(id, "junk");
    EXPECT_EQ(winCal_GetNextObjectId(KAVO_STORE_MSG_IN, 3, id), KAVO_ERR_STORE_NOT_SUPPORTED);
    EXPECT_EQ(id[0], '\0');
    // Closed: no calendar.
    EXPECT_EQ(winCal_GetObjectCount(KAVO_STORE_CALENDAR, 3, &count), KAVO_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_ERR_NO_MORE_OBJECTS);
    EXPECT_EQ(winCal_GetNextObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_ERR_NO_MORE_OBJECTS);
    // A missing output pointer is an error even on a closed store, where the same calls with a
    // valid pointer report no items.
    EXPECT_EQ(winCal_GetObjectCount(KAVO_STORE_CALENDAR, 3, nullptr), KAVO_ERR_FAILED);
    EXPECT_EQ(winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, 3, nullptr), KAVO_ERR_FAILED);
}

TEST_F(IdentityTest, LongIdentifierIsCutTo511Characters) {
    std::string uid(700, 'u');
    Open(Crlf("BEGIN:VCALENDAR\nBEGIN:VTODO\nUID:" + uid + "\nEND:VTODO\nEND:VCALENDAR\n"));
    // The 8 spare bytes, filled with 'x', reveal a write beyond the size the call may use. The UID
    // of 700 characters is far longer than that, so cutting is certain to happen.
    char id[KAVO_OBJECT_ID_SIZE + 8];
    std::memset(id, 'x', sizeof id);
    ASSERT_EQ(winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, 2, id), KAVO_OK);
    EXPECT_EQ(std::strlen(id), 511u);
    EXPECT_EQ(id[KAVO_OBJECT_ID_SIZE], 'x') << "nothing written past the buffer";
}

}  // namespace
