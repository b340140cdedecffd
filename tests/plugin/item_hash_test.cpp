// The content hash: what it covers, its form, and how it is read and stored.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <strings.h>

#include "plugin/slots/operations.h"
#include "plugin/store/item_hash.h"
#include "plugin/store/store.h"
#include "plugin/text/item_digest.h"
#include "tests/support/store_test_env.h"

namespace {

using kavo::test::CalendarEnv;
using kavo::test::Crlf;
using kavo::test::SampleBytes;

// Checks the hash an item carries in its X-BT-COMP-HASH property: which text it covers, when it
// changes, and how the stored copy is read, replaced and refreshed. SetUp opens a calendar with
// one event, and most tests edit that event in the libical tree and compare values from Hash,
// which computes without storing. Closing the store writes the file, so tests about the saved form
// close first and then read the bytes or open again.
class ItemHashTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_.PutCalendar(
            Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:e1\nSUMMARY:Lunch\n"
                 "DTSTART:20261222T120000\nX-OWN:one\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\n"
                 "END:VALARM\nEND:VEVENT\nEND:VCALENDAR\n"));
        ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
        event_ = wincal_FindItemByUid("e1");
        ASSERT_NE(event_, nullptr);
    }
    void TearDown() override { winCal_Close(KAVO_STORE_CALENDAR); }
    std::string Hash() const {
        std::string hash;
        wincal_ComputeHash(event_, &hash);
        return hash;
    }
    // Names are matched without regard to case but returned as spelled, so a leftover lower-case
    // copy shows up as an extra entry.
    std::vector<std::string> HashPropertyNames() const {
        std::vector<std::string> names;
        for (icalproperty *p = icalcomponent_get_first_property(event_, ICAL_X_PROPERTY); p;
             p = icalcomponent_get_next_property(event_, ICAL_X_PROPERTY))
            if (strcasecmp(icalproperty_get_x_name(p), "X-BT-COMP-HASH") == 0)
                names.push_back(icalproperty_get_x_name(p));
        return names;
    }
    // The caller hands the property to a component, which then owns and frees it.
    static icalproperty *Extension(const char *name, const char *value) {
        icalproperty *p = icalproperty_new_x(value);
        icalproperty_set_x_name(p, name);
        return p;
    }
    CalendarEnv env_;
    // Belongs to the open calendar, so it must be looked up again after the store is closed and
    // reopened.
    icalcomponent *event_ = nullptr;
};

TEST_F(ItemHashTest, HashTextLeavesOutTheItemsExtensionProperties) {
    std::string text;
    // Of the event's lines only X-OWN is missing. The alarm is part of the text, and lines end in
    // a bare line feed although the file has CRLF.
    ASSERT_TRUE(wincal_ItemHashText(event_, &text));
    EXPECT_EQ(text,
              "BEGIN:VEVENT\nUID:e1\nSUMMARY:Lunch\nDTSTART:20261222T120000\n"
              "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\nEND:VALARM\nEND:VEVENT\n");
}

TEST_F(ItemHashTest, WhatChangesTheHash) {
    const std::string original = Hash();
    // SHA-1 gives 20 bytes, or 160 bits; at 6 bits a character that takes 27 base64 characters,
    // with the padding sign left off.
    ASSERT_EQ(original.size(), 27u);
    EXPECT_EQ(Hash(), original) << "the same item hashes the same";

    icalcomponent_add_property(event_, Extension("X-CALENDAR-PROGRAM", "own data"));
    EXPECT_EQ(Hash(), original) << "an extension property of the item";
    wincal_SetStoredHash(event_, "stored");
    EXPECT_EQ(Hash(), original) << "the stored hash itself";

    icalproperty *summary = icalcomponent_get_first_property(event_, ICAL_SUMMARY_PROPERTY);
    icalproperty_set_summary(summary, "Dinner");
    std::string changed_summary = Hash();
    EXPECT_NE(changed_summary, original) << "SUMMARY";
    // Restoring the old text restores the old hash, so the value depends on the content alone and
    // not on how often it was edited.
    icalproperty_set_summary(summary, "Lunch");
    EXPECT_EQ(Hash(), original);

    icalcomponent *alarm = icalcomponent_get_first_component(event_, ICAL_VALARM_COMPONENT);
    // Only extension properties directly on the item are left out; one in a nested component
    // counts as content.
    icalcomponent_add_property(alarm, Extension("X-ALARM-NOTE", "inside"));
    wincal_Store().lines.NoteChanged(alarm);  // as every change to the tree past the store's own calls must
    EXPECT_NE(Hash(), original) << "an extension property inside the alarm";
}

// The content hash and the content digest cover different texts: each of
// these edits moves exactly the ones it names.
TEST_F(ItemHashTest, HashAndContentDigestCoverDifferentTexts) {
    auto digest = [this] {
        kavo::platform::Sha1Digest d{};
        EXPECT_TRUE(wincal_ItemContentDigest(event_, wincal_Store().lines, &d));
        return d;
    };
    struct Case {
        const char *edit;
        std::function<void()> apply;
        bool moves_hash, moves_digest;
    };
    // The hash skips the item's extension properties but covers the UID; the digest does the
    // reverse, yet still leaves out the stored hash. So the four edits move the digest only, the
    // hash only, neither, and both.
    const Case cases[] = {
        {"an extension property of the item",
         [this] { icalcomponent_add_property(event_, Extension("X-OTHER-PROGRAM", "v")); }, false, true},
        {"the UID", [this] { icalcomponent_set_uid(event_, "e1-renamed"); }, true, false},
        {"the stored hash", [this] { wincal_SetStoredHash(event_, "stored"); }, false, false},
        {"SUMMARY",
         [this] { icalproperty_set_summary(icalcomponent_get_first_property(event_, ICAL_SUMMARY_PROPERTY), "Tea"); },
         true, true},
    };
    for (const Case &c : cases) {
        // The edits pile up on one event, so both values are taken afresh before each of them.
        const std::string hash_before = Hash();
        const kavo::platform::Sha1Digest digest_before = digest();
        c.apply();
        // The edits go straight to the libical tree, so the store's lines must be told before the
        // values are computed again.
        wincal_Store().lines.NoteChanged(event_);
        EXPECT_EQ(Hash() != hash_before, c.moves_hash) << c.edit;
        EXPECT_EQ(digest() != digest_before, c.moves_digest) << c.edit;
    }
}

TEST_F(ItemHashTest, EveryHashIsTwentySevenBase64Characters) {
    winCal_Close(KAVO_STORE_CALENDAR);
    env_.PutCalendar(SampleBytes("ics/apple-ical-1.5-todos-exdate-attach.ics"));
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    int hashed = 0;
    for (icalcomponent *item = wincal_FirstItem(3); item; item = wincal_NextItem(3), ++hashed) {
        std::string hash;
        wincal_ComputeHash(item, &hash);
        EXPECT_TRUE(kavo::test::IsHashText(hash)) << hash;
    }
    // The sample holds 14 events and 13 tasks, and mask 3 walks both.
    EXPECT_EQ(hashed, 27);
}

TEST_F(ItemHashTest, LowerCaseStoredHashIsReadAndReplacedByOneUpperCaseLastProperty) {
    // Two stored hashes with a LOCATION behind them: reading has to pick the first, and storing
    // has to remove both and put the new one after LOCATION.
    icalcomponent_add_property(event_, Extension("x-bt-comp-hash", "lower"));
    icalcomponent_add_property(event_, Extension("X-BT-COMP-HASH", "upper"));
    icalcomponent_add_property(event_, icalproperty_new_location("after"));
    std::string stored;
    wincal_GetStoredHash(event_, &stored);
    EXPECT_EQ(stored, "lower") << "the first one, whatever its letter case";

    // Reset by hand so that the flag checked next can only come from SetStoredHash.
    wincal_Store().changed = false;
    wincal_SetStoredHash(event_, "new-value");
    EXPECT_TRUE(wincal_Store().changed);
    EXPECT_EQ(HashPropertyNames(), std::vector<std::string>{"X-BT-COMP-HASH"});
    wincal_GetStoredHash(event_, &stored);
    EXPECT_EQ(stored, "new-value");
    // It is the last property of the item.
    icalproperty *last = nullptr;
    for (icalproperty *p = icalcomponent_get_first_property(event_, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(event_, ICAL_ANY_PROPERTY))
        last = p;
    EXPECT_STREQ(icalproperty_get_x_name(last), "X-BT-COMP-HASH");
}

TEST_F(ItemHashTest, LowerCaseStoredHashInTheFileIsReadAndReplaced) {
    winCal_Close(KAVO_STORE_CALENDAR);
    env_.PutCalendar(
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:lower\r\nx-bt-comp-hash:abc\r\n"
        "SUMMARY:Lunch\r\nx-other:kept\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    icalcomponent *item = wincal_FindItemByUid("lower");
    ASSERT_NE(item, nullptr);
    std::string stored;
    wincal_GetStoredHash(item, &stored);
    EXPECT_EQ(stored, "abc");
    wincal_StampHash(item);
    winCal_Close(KAVO_STORE_CALENDAR);
    const std::string bytes = env_.CalendarBytes();
    EXPECT_EQ(bytes.find("x-bt-comp-hash"), std::string::npos) << bytes;
    // The neighbouring lines keep their order, and x-other its lower-case spelling; only the hash
    // line is replaced and moved to the end.
    EXPECT_NE(bytes.find("SUMMARY:Lunch\r\nx-other:kept\r\nX-BT-COMP-HASH:"), std::string::npos) << bytes;
}

TEST_F(ItemHashTest, StoredHashReachesTheFileAndReadsBack) {
    wincal_StampHash(event_);
    // Taken before the close because event_ is needed for it; the stamp just made is not part of
    // the hashed text.
    std::string hash = Hash();
    winCal_Close(KAVO_STORE_CALENDAR);
    EXPECT_NE(env_.CalendarBytes().find("X-BT-COMP-HASH:" + hash + "\r\n"), std::string::npos);
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    event_ = wincal_FindItemByUid("e1");
    std::string current, stored;
    wincal_RefreshHash(event_, &current, &stored);
    EXPECT_EQ(stored, hash);
    EXPECT_EQ(current, hash) << "the hash survives a rewrite";
    // The stored and the computed hash agree, so the refresh had nothing to write and the reopened
    // calendar stays unchanged.
    EXPECT_FALSE(wincal_Store().changed);
}

TEST_F(ItemHashTest, RefreshStoresOnlyWhenTheHashDiffers) {
    std::string current, stored;
    wincal_RefreshHash(event_, &current, &stored);
    // The refresh hands back what the item held before it, which is nothing here, even though it
    // has just stored the new hash.
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(current.size(), 27u);
    EXPECT_TRUE(wincal_Store().changed) << "first refresh stores the hash";

    wincal_Store().changed = false;
    wincal_RefreshHash(event_, &current, &stored);
    EXPECT_EQ(stored, current);
    EXPECT_FALSE(wincal_Store().changed) << "a current hash is not stored again";
    EXPECT_EQ(HashPropertyNames().size(), 1u);

    // Letter case counts in the comparison.
    std::string lower = current;
    // The cast matters because tolower is undefined for negative char values.
    for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A hash without capital letters would equal its lower-case form and leave nothing to test.
    if (lower != current) {
        wincal_SetStoredHash(event_, lower);
        wincal_Store().changed = false;
        wincal_RefreshHash(event_, &current, &stored);
        // The old value is returned, while the flag below shows that the right one was stored over
        // it.
        EXPECT_EQ(stored, lower);
        EXPECT_TRUE(wincal_Store().changed);
    }
}

TEST_F(ItemHashTest, StampKeepsOldHashWhenNoneCanBeComputed) {
    wincal_SetStoredHash(event_, "old");
    wincal_Store().hash_provider = false;  // no SHA-1 to be had
    // The string starts non-empty so that clearing it on failure can be seen.
    std::string hash = "x";
    wincal_ComputeHash(event_, &hash);
    EXPECT_TRUE(hash.empty());
    // With no hash to be had the stamp leaves "old" in place. The refresh further down differs: it
    // compares the empty result with "old", finds them unequal and stores the empty one.
    wincal_StampHash(event_);
    std::string stored;
    wincal_GetStoredHash(event_, &stored);
    EXPECT_EQ(stored, "old");
    // Refresh stores the empty value over a non-empty one.
    std::string current;
    wincal_RefreshHash(event_, &current, &stored);
    wincal_GetStoredHash(event_, &stored);
    EXPECT_TRUE(stored.empty());
    // The property itself stays, once, with an empty value.
    EXPECT_EQ(HashPropertyNames().size(), 1u);
}

}  // namespace
