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
#include "plugin/slots/operations.h"
#include "plugin/store/identity.h"
#include "plugin/store/item_index.h"
#include "plugin/store/item_kind.h"
#include "plugin/store/item_uid.h"
#include "plugin/store/store.h"
#include "tests/support/record_fixture.h"
#include "tests/support/store_test_env.h"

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
        icalcomponent *child = wincal_ReadItem(icalcompiter_deref(&it));  // the tree's own walk reads what it meets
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

// The first UID text of a child, as the enumeration reports it.
// (An item the open left unread is read first: this walk is the tree's.)
std::string UidOf(icalcomponent *child) {
    wincal_ReadItem(child);
    icalproperty *uid = icalcomponent_get_first_property(child, ICAL_UID_PROPERTY);
    const char *text = uid ? icalproperty_get_uid(uid) : nullptr;
    return text ? text : "";
}

// The child after `from` that the mask selects, on a separate iterator.
icalcomponent *WalkOnFrom(icalcomponent *from, uint8_t mask) {
    const std::vector<icalcomponent *> children = Children();
    auto at = std::find(children.begin(), children.end(), from);
    if (at == children.end()) return nullptr;
    for (++at; at != children.end(); ++at)
        if (wincal_ItemSelected(*at, mask)) return *at;
    return nullptr;
}

// One GetNextObjectId, checked against the walk from where the shared
// position was: the same item, its identifier, the position left on it.
void ExpectNextIdAsTheWalk(uint8_t mask) {
    icalcomponent *expected = WalkOnFrom(wincal_CurrentChild(), mask);
    char id[KAVO_OBJECT_ID_SIZE];
    const uint32_t rc = winCal_GetNextObjectId(KAVO_STORE_CALENDAR, mask, id);
    EXPECT_EQ(wincal_CurrentChild(), expected);
    if (!expected) {
        EXPECT_EQ(rc, KAVO_ERR_NO_MORE_OBJECTS);
        return;
    }
    ASSERT_EQ(rc, KAVO_OK);
    EXPECT_EQ(id, UidOf(expected));
    EXPECT_EQ(UidOf(expected).empty() ? 0u : 1u, 1u) << "every item reported has an identifier";
}

icalcomponent *NewItem(icalcomponent_kind kind, const char *uid) {
    icalcomponent *item = icalcomponent_new(kind);
    if (uid) icalcomponent_add_property(item, icalproperty_new_uid(uid));
    return item;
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

// Every step of an identifier enumeration lands where a walk from the
// shared position lands, whatever moved that position or changed the
// children in between.
TEST_F(ItemIndexTest, IdentifierEnumerationAmidChangesAndOtherWalksAnswersAsTheWalk) {
    Open(kDuplicates);
    char id[KAVO_OBJECT_ID_SIZE];
    ASSERT_EQ(winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_OK);
    EXPECT_STREQ(id, "Dup");
    ExpectNextIdAsTheWalk(3);
    // The item ahead of the enumeration goes, a time zone comes in front,
    // an event at the end.
    wincal_RemoveItem(WalkOnFrom(wincal_CurrentChild(), 3));
    icalcomponent *zone = icalcomponent_new(ICAL_VTIMEZONE_COMPONENT);
    icalcomponent_add_property(zone, icalproperty_new_tzid("Added"));
    ASSERT_TRUE(wincal_AppendItem(zone));
    ASSERT_TRUE(wincal_AppendItem(NewItem(ICAL_VEVENT_COMPONENT, "appended")));
    ASSERT_TRUE(wincal_AppendItem(NewItem(ICAL_VTODO_COMPONENT, nullptr)));
    ExpectNextIdAsTheWalk(3);
    // The current item rewritten: it moves to the end, the position on.
    OwnedRecord rec;
    ASSERT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, "other", rec.get()), KAVO_OK);
    ASSERT_EQ(winCal_ModifyObject(KAVO_STORE_CALENDAR, "other", rec.get(), nullptr), KAVO_OK);
    ExpectNextIdAsTheWalk(3);  // the item without UID: one is made
    // A lookup and the record enumeration move the one position.
    wincal_FindItemByUid("dup", KAVO_KINDS_TASKS);
    ExpectNextIdAsTheWalk(KAVO_KINDS_EVENTS);
    OwnedRecord first, next;
    ASSERT_EQ(winCal_GetFirstObject(KAVO_STORE_CALENDAR, 3, first.get()), KAVO_OK);
    ASSERT_EQ(winCal_GetNextObject(KAVO_STORE_CALENDAR, 3, next.get()), KAVO_OK);
    ExpectNextIdAsTheWalk(KAVO_KINDS_TASKS);
    wincal_FirstChild();  // on the time zone
    for (int step = 0; step < 8; ++step) ExpectNextIdAsTheWalk(3);
    EXPECT_EQ(NextId(), "<" + std::to_string(KAVO_ERR_NO_MORE_OBJECTS) + ">");

    // Identifiers made along the way are found, and a second enumeration
    // gives every item's identifier in calendar order.
    std::vector<std::string> walked;
    for (icalcomponent *child : Children())
        if (wincal_ItemSelected(child, 3)) walked.push_back(UidOf(child));
    std::vector<std::string> listed;
    for (uint32_t rc = winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, 3, id); rc == KAVO_OK;
         rc = winCal_GetNextObjectId(KAVO_STORE_CALENDAR, 3, id))
        listed.push_back(id);
    EXPECT_EQ(listed, walked);
    ExpectLookupsAsTheWalk(walked);
}

// Enough removals that the index drops the entries of the removed items,
// in the middle of an enumeration.
TEST_F(ItemIndexTest, ManyRemovalsDuringAnEnumerationKeepItInStep) {
    std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\n";
    for (int i = 0; i < 3000; ++i)
        text += (i % 3 ? "BEGIN:VEVENT\nUID:e" : "BEGIN:VTODO\nUID:t") + std::to_string(i) +
                (i % 3 ? "\nEND:VEVENT\n" : "\nEND:VTODO\n");
    Open(Crlf(text + "END:VCALENDAR\n"));
    char id[KAVO_OBJECT_ID_SIZE];
    ASSERT_EQ(winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_OK);
    for (int step = 0; step < 2500; ++step) {
        icalcomponent *ahead = WalkOnFrom(wincal_CurrentChild(), 3);
        if (!ahead) break;
        wincal_RemoveItem(ahead);
        if (step % 100 == 0) ExpectNextIdAsTheWalk(step % 200 ? 3 : KAVO_KINDS_EVENTS);
    }
    ExpectLookupsAsTheWalk({"t0", "e1", "t2997", "e2998", "e2999", "E2999", "t1500"});
    std::vector<std::string> walked, listed;
    for (icalcomponent *child : Children()) walked.push_back(UidOf(child));
    for (uint32_t rc = winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, 3, id); rc == KAVO_OK;
         rc = winCal_GetNextObjectId(KAVO_STORE_CALENDAR, 3, id))
        listed.push_back(id);
    EXPECT_EQ(listed, walked);
    uint32_t count = 0;
    ASSERT_EQ(winCal_GetObjectCount(KAVO_STORE_CALENDAR, 3, &count), KAVO_OK);
    EXPECT_EQ(count, walked.size());
}

// The index on its own, with the real key and with one that makes every
// UID collide: lookups, steps and identifiers answer as walks over the
// calendar do, through removals and identifiers given later.
class ItemIndexKeyTest : public ::testing::TestWithParam<ItemIndex::UidKey> {
protected:
    void SetUp() override {
        calendar_ = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
        for (const auto &[kind, uid] :
             std::vector<std::pair<icalcomponent_kind, const char *>>{{ICAL_VEVENT_COMPONENT, "a"},
                                                                      {ICAL_VEVENT_COMPONENT, "B"},
                                                                      {ICAL_VJOURNAL_COMPONENT, "b"},
                                                                      {ICAL_VTODO_COMPONENT, "b"},
                                                                      {ICAL_VEVENT_COMPONENT, nullptr},
                                                                      {ICAL_VTODO_COMPONENT, "c"}})
            icalcomponent_add_component(calendar_, NewItem(kind, uid));
        index_.Build(calendar_);
    }
    void TearDown() override { icalcomponent_free(calendar_); }
    std::vector<icalcomponent *> Kids() const {
        std::vector<icalcomponent *> kids;
        for (icalcompiter it = icalcomponent_begin_component(calendar_, ICAL_ANY_COMPONENT); icalcompiter_deref(&it);
             icalcompiter_next(&it))
            kids.push_back(icalcompiter_deref(&it));
        return kids;
    }
    void Remove(icalcomponent *child) {
        index_.NoteRemoving(child);
        icalcomponent_remove_component(calendar_, child);
        icalcomponent_free(child);
    }
    void ExpectAsTheWalks() {
        for (const char *id : {"a", "A", "b", "B", "c", "C", "d", "", "given"})
            for (uint8_t mask : {uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
                icalcomponent *walked = nullptr;
                for (icalcomponent *kid : Kids())
                    if (wincal_ItemSelected(kid, mask) && wincal_UidEquals(kid, id)) {
                        walked = kid;
                        break;
                    }
                EXPECT_EQ(index_.FirstWithUid(id, mask), walked) << id << " mask " << int(mask);
            }
        for (uint8_t mask : {uint8_t{1}, uint8_t{2}, uint8_t{3}})
            for (icalcompiter it = icalcomponent_begin_component(calendar_, ICAL_ANY_COMPONENT);
                 icalcompiter_deref(&it); icalcompiter_next(&it)) {
                icalcompiter walk = it;
                icalcomponent *next = icalcompiter_next(&walk);
                while (next && !wincal_ItemSelected(next, mask)) next = icalcompiter_next(&walk);
                const std::optional<ItemIndex::Step> step = index_.NextItemAfter(it.iter, mask);
                ASSERT_TRUE(step.has_value());
                EXPECT_EQ(step->child, next);
                EXPECT_EQ(step->element, walk.iter);
            }
        for (icalcomponent *kid : Kids()) {
            const char *known = index_.IdentifierOf(kid);
            const bool has_uid = wincal_ItemSelected(kid, 3) &&
                                 icalcomponent_get_first_property(kid, ICAL_UID_PROPERTY);
            EXPECT_EQ(known ? std::string(known) : "<none>", has_uid ? UidOf(kid) : "<none>");
        }
    }
    icalcomponent *calendar_ = nullptr;
    ItemIndex index_{GetParam()};
};

TEST_P(ItemIndexKeyTest, LookupsStepsAndIdentifiersThroughChanges) {
    ExpectAsTheWalks();
    std::vector<icalcomponent *> kids = Kids();
    Remove(kids[1]);  // "B": the task "b" is the first carrying it now
    EXPECT_EQ(index_.FirstWithUid("b", 3), kids[3]);
    ExpectAsTheWalks();
    icalcomponent_add_property(kids[4], icalproperty_new_uid("A"));
    index_.NoteUidGiven(kids[4]);
    EXPECT_EQ(index_.FirstWithUid("a", 3), kids[0]) << "the earlier one";
    ExpectAsTheWalks();
    Remove(kids[0]);
    EXPECT_EQ(index_.FirstWithUid("a", 3), kids[4]);
    icalcomponent *added = NewItem(ICAL_VEVENT_COMPONENT, "C");
    icalcomponent_add_component(calendar_, added);
    ASSERT_TRUE(index_.NoteAdded(added));
    EXPECT_EQ(index_.FirstWithUid("c", KAVO_KINDS_EVENTS), added);
    EXPECT_EQ(index_.FirstWithUid("c", 3), kids[5]);
    ExpectAsTheWalks();
    EXPECT_EQ(index_.NextItemAfter(nullptr, 3)->child, nullptr);
    EXPECT_FALSE(index_.NextItemAfter(reinterpret_cast<pvl_elem>(kids[1]), 3).has_value()) << "no element of it";
    EXPECT_EQ(index_.Count(3), 4u);
}

uint64_t EveryUidCollides(const char *) { return 7; }

// A calendar of thousands of items, each identifier on several of them in
// other letter cases: every lookup finds the first in calendar order of
// the kinds asked for.
TEST_P(ItemIndexKeyTest, ManyItemsSharingIdentifiersAreFoundFirstInCalendarOrder) {
    constexpr int kIds = 700, kItems = 3 * kIds;
    icalcomponent *calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    std::vector<icalcomponent *> items;
    for (int i = 0; i < kItems; ++i) {
        std::string uid = "Uid-" + std::to_string(i % kIds) + "-";
        if (i / kIds == 1) std::transform(uid.begin(), uid.end(), uid.begin(), ::toupper);
        if (i / kIds == 2) std::transform(uid.begin(), uid.end(), uid.begin(), ::tolower);
        items.push_back(NewItem(i % 3 == 0 ? ICAL_VTODO_COMPONENT : ICAL_VEVENT_COMPONENT, uid.c_str()));
        icalcomponent_add_component(calendar, items.back());
    }
    ItemIndex index(GetParam());
    index.Build(calendar);
    for (int id = 0; id < kIds; ++id) {
        const std::string asked = "uID-" + std::to_string(id) + "-";
        for (uint8_t mask : {uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
            icalcomponent *first = nullptr;
            for (int i = id; i < kItems && !first; i += kIds)
                if (wincal_ItemSelected(items[static_cast<size_t>(i)], mask)) first = items[static_cast<size_t>(i)];
            ASSERT_EQ(index.FirstWithUid(asked.c_str(), mask), first) << asked << " mask " << int(mask);
        }
    }
    EXPECT_EQ(index.FirstWithUid("uid-700-", 3), nullptr);
    icalcomponent_free(calendar);
}

INSTANTIATE_TEST_SUITE_P(Keys, ItemIndexKeyTest, ::testing::Values(&ItemIndex::FoldedUidKey, &EveryUidCollides));

}  // namespace
