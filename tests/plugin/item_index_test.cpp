// Lookups through the store's index of the calendar's children: they must
// answer exactly as a walk from the first child would (first match in
// calendar order, identifiers without regard to letter case, items without
// UID never matching) and leave the shared position where that walk stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "convert/record.h"
#include "kavo/kavo.h"
#include "plugin/identity.h"
#include "plugin/item_facts.h"
#include "plugin/operations.h"
#include "plugin/store.h"
#include "tests/convert/record_fixture.h"
#include "tests/plugin/store_test_env.h"

namespace {

using kavo::test::CalendarEnv;
using kavo::test::Crlf;
using kavo::test::OwnedRecord;

const std::string kDuplicates = Crlf(
    "BEGIN:VCALENDAR\nVERSION:2.0\n"
    "BEGIN:VTODO\nUID:Dup\nSUMMARY:Same\nEND:VTODO\n"
    "BEGIN:VEVENT\nUID:dup\nSUMMARY:Same\nDTSTART:20260101T090000\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:DUP\nSUMMARY:Same\nDTSTART:20260102T090000\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:other\nSUMMARY:Same\nDTSTART:20260102T090000\nEND:VEVENT\n"
    "BEGIN:VEVENT\nSUMMARY:No identifier\nEND:VEVENT\n"
    "BEGIN:VJOURNAL\nUID:dup\nEND:VJOURNAL\n"
    "END:VCALENDAR\n");

// The first child, of the selected kinds, whose first UID matches: the
// walk the index stands in for, on a separate iterator.
icalcomponent *WalkForUid(const char *id, uint8_t mask) {
    for (icalcompiter it = icalcomponent_begin_component(wincal_Calendar(), ICAL_ANY_COMPONENT);
         icalcompiter_deref(&it); icalcompiter_next(&it)) {
        icalcomponent *child = icalcompiter_deref(&it);
        if (wincal_ItemSelected(child, mask) && wincal_UidEquals(child, id)) return child;
    }
    return nullptr;
}

std::vector<icalcomponent *> Children() {
    std::vector<icalcomponent *> children;
    for (icalcompiter it = icalcomponent_begin_component(wincal_Calendar(), ICAL_ANY_COMPONENT);
         icalcompiter_deref(&it); icalcompiter_next(&it))
        children.push_back(icalcompiter_deref(&it));
    return children;
}

class ItemIndexTest : public ::testing::Test {
protected:
    void Open(const std::string &bytes) {
        env_.PutCalendar(bytes);
        ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    }
    void TearDown() override { winCal_Close(KAVO_STORE_CALENDAR); }
    static std::string NextId() {
        char id[KAVO_OBJECT_ID_SIZE];
        uint32_t rc = winCal_GetNextObjectId(KAVO_STORE_CALENDAR, 3, id);
        return rc == KAVO_OK ? std::string(id) : "<" + std::to_string(rc) + ">";
    }
    // Every identifier and mask answered as the walk answers it.
    static void ExpectLookupsAsTheWalk(const std::vector<std::string> &ids) {
        for (const std::string &id : ids)
            for (uint8_t mask : {uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
                icalcomponent *walked = WalkForUid(id.c_str(), mask);
                EXPECT_EQ(wincal_FindItemByUid(id.c_str(), mask), walked) << id << " mask " << int(mask);
                EXPECT_EQ(wincal_CurrentChild(), walked) << "position after " << id;
            }
    }
    CalendarEnv env_;
};

TEST_F(ItemIndexTest, DuplicateIdentifiersInOtherCaseFindTheFirstInCalendarOrder) {
    Open(kDuplicates);
    const std::vector<icalcomponent *> children = Children();
    EXPECT_EQ(wincal_FindItemByUid("dUp"), children[0]) << "the task comes first";
    EXPECT_EQ(wincal_FindItemByUid("DUP", KAVO_KINDS_EVENTS), children[1]);
    EXPECT_EQ(wincal_FindItemByUid("dup", KAVO_KINDS_TASKS), children[0]);
    EXPECT_EQ(wincal_FindItemByUid("dup", 0), nullptr);
    ExpectLookupsAsTheWalk({"dup", "DUP", "other", "OTHER", "", "No identifier", "missing"});
}

TEST_F(ItemIndexTest, PositionAfterAHitAndAMiss) {
    Open(kDuplicates);
    char id[KAVO_OBJECT_ID_SIZE];
    ASSERT_EQ(winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_OK);
    OwnedRecord rec;
    ASSERT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, "OTHER", rec.get()), KAVO_OK);
    EXPECT_EQ(wincal_CurrentChild(), Children()[3]);
    EXPECT_EQ(NextId().size(), 36u) << "continues after the item found: the one without UID";

    ASSERT_EQ(winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_OK);
    OwnedRecord none;
    EXPECT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, "missing", none.get()), KAVO_ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(wincal_CurrentChild(), nullptr);
    EXPECT_EQ(NextId(), "<" + std::to_string(KAVO_ERR_NO_MORE_OBJECTS) + ">");
}

TEST_F(ItemIndexTest, AnIdentifierMadeByTheEnumerationIsFound) {
    Open(kDuplicates);
    icalcomponent *bare = Children()[4];
    char id[KAVO_OBJECT_ID_SIZE];
    ASSERT_EQ(winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_OK);
    std::string made;
    for (std::string next = NextId(); next[0] != '<'; next = NextId()) made = next;
    ASSERT_EQ(made.size(), 36u);
    EXPECT_EQ(wincal_FindItemByUid(made.c_str()), bare);
    std::string upper = made;
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(wincal_FindItemByUid(upper.c_str()), bare);
    EXPECT_EQ(NextId(), "<" + std::to_string(KAVO_ERR_NO_MORE_OBJECTS) + ">") << "it was the last item";
}

TEST_F(ItemIndexTest, AModifiedItemIsFoundAtItsNewPlaceOnly) {
    Open(kDuplicates);
    icalcomponent *old_first = Children()[1];
    OwnedRecord rec;
    ASSERT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, "other", rec.get()), KAVO_OK);
    // The record of "other" written over the first event carrying "dup".
    ASSERT_EQ(winCal_ModifyObject(KAVO_STORE_CALENDAR, "Dup", rec.get(), nullptr), KAVO_OK);
    const std::vector<icalcomponent *> children = Children();
    EXPECT_EQ(std::count(children.begin(), children.end(), old_first), 0);
    EXPECT_EQ(wincal_FindItemByUid("dup", KAVO_KINDS_EVENTS), children[1]) << "the next event carrying it";
    ASSERT_EQ(winCal_ModifyObject(KAVO_STORE_CALENDAR, "DUP", rec.get(), nullptr), KAVO_OK);
    ASSERT_EQ(winCal_ModifyObject(KAVO_STORE_CALENDAR, "dUP", rec.get(), nullptr), KAVO_OK);
    // The second modification replaced the last original, the third the
    // first replacement: the two carrying it now are the last two children.
    const std::vector<icalcomponent *> after = Children();
    EXPECT_EQ(wincal_FindItemByUid("dup", KAVO_KINDS_EVENTS), after[after.size() - 2]);
    EXPECT_EQ(wincal_CurrentChild(), after[after.size() - 2]);
    char id[KAVO_OBJECT_ID_SIZE];
    ASSERT_EQ(winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_OK);
    wincal_FindItemByUid("dup", KAVO_KINDS_EVENTS);
    EXPECT_STREQ((NextId()).c_str(), "dUP") << "the enumeration goes on after the item found";
    ExpectLookupsAsTheWalk({"dup", "other", "Dup", "missing"});

    ASSERT_EQ(winCal_DeleteObject(KAVO_STORE_CALENDAR, "DUP", nullptr), KAVO_OK);
    EXPECT_EQ(wincal_FindItemByUid("dup", KAVO_KINDS_TASKS), nullptr) << "the task came first";
    ExpectLookupsAsTheWalk({"dup", "other"});
}

TEST_F(ItemIndexTest, AppendedTimeZonesAndItemsKeepTheWalkAndTheLookupsInStep) {
    Open(kDuplicates);
    icalcomponent *zone = icalcomponent_new(ICAL_VTIMEZONE_COMPONENT);
    icalcomponent_add_property(zone, icalproperty_new_tzid("Added"));
    ASSERT_TRUE(wincal_AppendItem(zone));
    icalcomponent *event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(event, icalproperty_new_uid("dup"));
    ASSERT_TRUE(wincal_AppendItem(event));
    EXPECT_EQ(wincal_FirstChild(), zone) << "libical puts time zones in front";
    EXPECT_EQ(wincal_FindItemByUid("dup", KAVO_KINDS_EVENTS), Children()[2]);
    // Removing every event carrying "dup" one after the other leaves the
    // appended one last.
    icalcomponent *following = Children()[3];
    wincal_RemoveItem(wincal_FindItemByUid("dup", KAVO_KINDS_EVENTS));
    EXPECT_EQ(wincal_CurrentChild(), following);
    wincal_RemoveItem(wincal_FindItemByUid("dup", KAVO_KINDS_EVENTS));
    EXPECT_EQ(wincal_FindItemByUid("dup", KAVO_KINDS_EVENTS), event);
    wincal_RemoveItem(event);
    icalcomponent *last = icalcomponent_new(ICAL_VTODO_COMPONENT);
    icalcomponent_add_property(last, icalproperty_new_uid("last"));
    ASSERT_TRUE(wincal_AppendItem(last));
    EXPECT_EQ(Children().back(), last);
    EXPECT_EQ(wincal_FindItemByUid("LAST"), last);
    ExpectLookupsAsTheWalk({"dup", "other", "last"});
    uint32_t count = 0;
    ASSERT_EQ(winCal_GetObjectCount(KAVO_STORE_CALENDAR, 3, &count), KAVO_OK);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(wincal_CurrentChild(), nullptr) << "counting walks to the end";
}

TEST_F(ItemIndexTest, RemovingTheItemUnderThePositionMovesItToTheNextChild) {
    Open(kDuplicates);
    const std::vector<icalcomponent *> children = Children();
    wincal_FindItemByUid("other");
    wincal_RemoveItem(children[3]);
    EXPECT_EQ(wincal_CurrentChild(), children[4]);
}

TEST_F(ItemIndexTest, FindObjectTakesTheFirstOfEqualSummariesWhoseStartMatches) {
    Open(kDuplicates);
    struct Case {
        const char *by_id;     // the record searched for is this item's
        uint8_t kind;          // and of this kind
        const char *expected;  // first UID found, or "" for none
    };
    const Case cases[] = {
        {"other", KAVO_ITEM_EVENT, "DUP"},  // same summary and start, earlier
        {"dup", KAVO_ITEM_TASK, "Dup"},     // the task reads as a task record
        {"other", KAVO_ITEM_TASK, ""},      // no task starts then
    };
    for (const Case &c : cases) {
        OwnedRecord rec;
        ASSERT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, c.by_id, rec.get()), KAVO_OK) << c.by_id;
        rec->item_kind = c.kind;
        char id[KAVO_OBJECT_ID_SIZE] = "";
        const uint32_t rc = winCal_FindObject(KAVO_STORE_CALENDAR, rec.get(), id);
        EXPECT_EQ(rc, *c.expected ? KAVO_OK : KAVO_ERR_OBJECT_NOT_FOUND) << c.by_id;
        EXPECT_STREQ(id, c.expected) << c.by_id;
        if (*c.expected) {
            EXPECT_EQ(wincal_CurrentChild(), wincal_FindItemByUid(c.expected)) << "position on the item found";
        } else {
            EXPECT_EQ(wincal_CurrentChild(), nullptr) << "a miss runs to the end";
        }
    }
}

}  // namespace
