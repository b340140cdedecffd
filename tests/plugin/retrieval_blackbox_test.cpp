// Retrieval and search through the built plug-in, loaded with dlopen and
// driven through its operation table as a host does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "host/vcal/record.h"
#include "kavo/kavo.h"
#include "kavo/kavolib_test.h"
#include "platform/system.h"
#include "tests/support/plugin_loader.h"
#include "tests/support/registry_file.h"
#include "tests/support/temp_dir.h"

namespace {

using kavo::test::PluginLoader;

// A record the host owns: everything hanging from it goes back to the
// host allocator.
struct HostRecord {
    // Value-initialised so that the destructor finds null slots when a call filled nothing in.
    tKAVO_Object rec{};
    ~HostRecord() { vcal::ClearObject(&rec); }
    // Slots count from 1 and the array from 0, so slot 9 reads fields[8]. A missing node, value or
    // text gives "", so an absent slot and an empty one look the same here. Only the first value
    // of a slot is read.
    std::string Raw(int slot) const {
        const tKAVO_PropNode *node = rec.fields[slot - 1];
        return node != nullptr && node->values != nullptr && node->values->text != nullptr ? node->values->text : "";
    }
};

// Expects bare LFs: "A\nB\n" becomes "A\r\nB\r\n", while text that already has CR LF would end up
// with two CRs.
std::string Crlf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

class RetrievalBlackBox : public ::testing::Test {
protected:
    void SetUp() override {
        // The same directory OpenCalendar writes below, so this has to be set before the store is
        // opened.
        setenv("LOCALAPPDATA", dir_.path().c_str(), 1);
        // The zone of the TZID in kItems; the expected times below are its local times. tzset
        // makes the C library take up the new value.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        ASSERT_TRUE(plugin_.ok()) << plugin_.error();
        table_ = plugin_.table();
    }
    void TearDown() override {
        // Members are destroyed after TearDown, so the plug-in is still loaded for this call.
        table_.Close(KAVO_STORE_CALENDAR);
        unsetenv("LOCALAPPDATA");
    }
    // The items are pasted between header and END:VCALENDAR, so a non-empty text must end with a
    // newline or the END line would join its last line.
    void OpenCalendar(const std::string &items) {
        std::string folder = dir_.path() + "/Microsoft/Windows Calendar/Calendars";
        std::filesystem::create_directories(folder);
        kavo::test::WriteFile(folder + "/" + kavo::platform::System_AccountName() + "'s Calendar.ics",
                              Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\n" + items + "END:VCALENDAR\n"));
        ASSERT_EQ(table_.Open(KAVO_STORE_CALENDAR), KAVO_OK);
    }

    // Members go in reverse order: the plug-in is unloaded before the registry file and the
    // directory disappear.
    kavo::test::TempDir dir_;
    kavo::test::RegistryFile registry_;
    PluginLoader plugin_{KAVO_PLUGIN_PATH};
    tKAVO_StoreInterface table_{};
};

// The time zone comes first but is no item; a mask of 3 yields Ev-1, task-1, Ev-2 in that order.
const char kItems[] =
    "BEGIN:VTIMEZONE\nTZID:Europe/Berlin\nBEGIN:STANDARD\nDTSTART:19701025T030000\nTZOFFSETFROM:+0200\n"
    "TZOFFSETTO:+0100\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\nEND:STANDARD\nBEGIN:DAYLIGHT\n"
    "DTSTART:19700329T020000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\n"
    "END:DAYLIGHT\nEND:VTIMEZONE\n"
    "BEGIN:VEVENT\nUID:Ev-1\nSUMMARY:Meeting\nDTSTART;TZID=Europe/Berlin:20080315T093000\n"
    "DTEND;TZID=Europe/Berlin:20080315T103000\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM\n"
    "END:VEVENT\n"
    "BEGIN:VTODO\nUID:task-1\nSUMMARY:Pay\nDUE;VALUE=DATE:20080320\nSTATUS:COMPLETED\nEND:VTODO\n"
    "BEGIN:VEVENT\nUID:Ev-2\nSUMMARY:Lunch\nDTSTART:20080316T110000Z\nEND:VEVENT\n";

TEST_F(RetrievalBlackBox, RecordsByEnumerationIdAndSearch) {
    OpenCalendar(kItems);
    // Taken after the open, so that what the store itself holds is not counted against the
    // records.
    const int64_t live_before = KAVO_TestLiveBlocks();
    {
        HostRecord first;
        ASSERT_EQ(table_.GetFirstObject(KAVO_STORE_CALENDAR, 3, &first.rec), KAVO_OK);
        EXPECT_STREQ(first.rec.id, "Ev-1");
        EXPECT_EQ(first.rec.item_kind, KAVO_ITEM_EVENT);
        EXPECT_EQ(first.rec.object_type, 2);
        EXPECT_EQ(first.Raw(9), "Meeting");
        // A start with a TZID comes out as plain local time, with no zone mark.
        EXPECT_EQ(first.Raw(7), "20080315T093000");
        EXPECT_EQ(first.Raw(5), "20080315T103000");
        // The alarm is 15 minutes before the start: 09:30 less PT15M is 09:15, and both slots
        // carry it.
        EXPECT_EQ(first.Raw(12), "20080315T091500");
        EXPECT_EQ(first.Raw(13), "20080315T091500");

        HostRecord task;
        ASSERT_EQ(table_.GetNextObject(KAVO_STORE_CALENDAR, 3, &task.rec), KAVO_OK);
        EXPECT_STREQ(task.rec.id, "task-1");
        EXPECT_EQ(task.rec.item_kind, KAVO_ITEM_TASK);
        EXPECT_EQ(task.Raw(4), "20080320");
        EXPECT_EQ(task.Raw(8), "COMPLETED");

        HostRecord by_id;
        // Identifiers match without regard to letter case; the record carries the spelling of the
        // calendar.
        ASSERT_EQ(table_.GetObjectById(KAVO_STORE_CALENDAR, "ev-2", &by_id.rec), KAVO_OK);
        EXPECT_STREQ(by_id.rec.id, "Ev-2");
        EXPECT_EQ(by_id.Raw(7), "20080316T110000Z");
        HostRecord none;
        // The enumeration had stopped at task-1, but the read by identifier moved the position on
        // to Ev-2, the last item.
        EXPECT_EQ(table_.GetNextObject(KAVO_STORE_CALENDAR, 3, &none.rec), KAVO_ERR_NO_MORE_OBJECTS);
        EXPECT_EQ(table_.GetObjectById(KAVO_STORE_CALENDAR, "nobody", &none.rec), KAVO_ERR_OBJECT_NOT_FOUND);

        // A record read from an item finds that item again.
        char id[KAVO_OBJECT_ID_SIZE] = "";
        EXPECT_EQ(table_.FindObject(KAVO_STORE_CALENDAR, &first.rec, id), KAVO_OK);
        EXPECT_STREQ(id, "Ev-1");
        // Summary and start still match, so the miss comes from the kind alone.
        first.rec.item_kind = 0;
        EXPECT_EQ(table_.FindObject(KAVO_STORE_CALENDAR, &first.rec, id), KAVO_ERR_OBJECT_NOT_FOUND);
        // Neither the task nor its record has a start: the summary decides.
        EXPECT_EQ(table_.FindObject(KAVO_STORE_CALENDAR, &task.rec, id), KAVO_OK);
        EXPECT_STREQ(id, "task-1");
    }
    // The inner block has ended, so the destructors of its records have already given their blocks
    // back.
    EXPECT_EQ(KAVO_TestLiveBlocks(), live_before) << "every block of the records went back to the host";
}

TEST_F(RetrievalBlackBox, SharedPositionBetweenIdsAndRecords) {
    OpenCalendar(kItems);
    char id[KAVO_OBJECT_ID_SIZE];
    ASSERT_EQ(table_.GetFirstObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_OK);
    EXPECT_STREQ(id, "Ev-1");
    HostRecord rec;
    // Reading the item the enumeration stands on does not move it further: the next identifier is
    // task-1, not Ev-2.
    ASSERT_EQ(table_.GetObjectById(KAVO_STORE_CALENDAR, id, &rec.rec), KAVO_OK);
    ASSERT_EQ(table_.GetNextObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_OK);
    EXPECT_STREQ(id, "task-1");

    HostRecord events;
    ASSERT_EQ(table_.GetFirstObject(KAVO_STORE_CALENDAR, KAVO_KINDS_EVENTS, &events.rec), KAVO_OK);
    HostRecord last;
    // Without the shared position the next call would still deliver Ev-2, as the enumeration
    // itself only reached Ev-1.
    ASSERT_EQ(table_.GetObjectById(KAVO_STORE_CALENDAR, "EV-2", &last.rec), KAVO_OK);
    HostRecord after;
    EXPECT_EQ(table_.GetNextObject(KAVO_STORE_CALENDAR, KAVO_KINDS_EVENTS, &after.rec), KAVO_ERR_NO_MORE_OBJECTS);
}

TEST_F(RetrievalBlackBox, EventMaskOnATaskOnlyCalendar) {
    OpenCalendar(
        "BEGIN:VTIMEZONE\nTZID:X\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0100\n"
        "TZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\nBEGIN:VTODO\nUID:t\nEND:VTODO\n");
    tKAVO_Object rec;
    // A pattern rather than zeros, so that even clearing the record would show. It is no
    // HostRecord because these bytes are not pointers that could be freed.
    std::memset(&rec, 0x5A, sizeof rec);
    tKAVO_Object before;
    std::memcpy(&before, &rec, sizeof rec);
    EXPECT_EQ(table_.GetFirstObject(KAVO_STORE_CALENDAR, KAVO_KINDS_EVENTS, &rec), KAVO_ERR_NO_MORE_OBJECTS);
    EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);
    EXPECT_EQ(table_.GetFirstObject(KAVO_STORE_PHONEBOOK, 3, &rec), KAVO_ERR_STORE_NOT_SUPPORTED);
}

}  // namespace
