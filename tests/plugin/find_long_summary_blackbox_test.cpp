// winCal_FindObject through the loaded plug-in with summaries of 511 bytes
// and longer: the record the plug-in gives for an item finds that item,
// also past 511 bytes, and two items whose summaries share their first 511
// bytes are told apart wherever the record's text tells them apart. A text
// of exactly 511 bytes, as a record cut there carries it, finds the longer
// summary it begins when no item has it whole.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/host_records.h"
#include "tests/support/store_test_env.h"
#include "tests/support/plugin_loader.h"

namespace {

using kavo::test::FindEventId;
using kavo::test::FindOwnRecord;

constexpr uint32_t kCal = KAVO_STORE_CALENDAR;
constexpr char kStart[] = "20261224T090000";

// A text of exactly length bytes, starting with head and ending in no
// blank (the calendar file's reader drops blanks at the end of a line).
std::string Text(const std::string &head, size_t length) {
    std::string text = head;
    while (text.size() < length) text += ", " + head;
    text.resize(length);
    if (text.back() == ' ') text.back() = '.';
    return text;
}

const std::string kShared = Text("Shared planning summary", 511);
const std::string kLong = Text("A long agenda", 600);
const std::string kCut = Text("Summary cut by a device", 511);

std::string Event(const std::string &uid, const std::string &summary, const char *start = kStart) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + summary + "\r\nDTSTART:" + start + "\r\nEND:VEVENT\r\n";
}

TEST(FindLongSummary, OwnRecordsFindTheirItemsAndSharedHeadsAreToldApart) {
    kavo::test::CalendarEnv env;
    // The decoy comes first, so a search that looked at 511 bytes only
    // would find it for the item after it. The item holding kCut + " whole"
    // comes before the one holding kCut alone.
    env.PutCalendar("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Find//EN\r\n" + Event("decoy", kShared + "y") +
                    Event("item-512", kShared + "x") + Event("long", kLong) + Event("cut-longer", kCut + " whole") +
                    Event("cut", kCut) + "END:VCALENDAR\r\n");
    kavo::test::PluginLoader plugin(KAVO_PLUGIN_PATH);
    ASSERT_TRUE(plugin.ok()) << plugin.error();
    const tKAVO_StoreInterface &t = plugin.table();
    ASSERT_EQ(t.Open(kCal), KAVO_OK);

    // What a host does before adding, so as not to add a copy.
    for (const char *uid : {"decoy", "item-512", "long", "cut-longer", "cut"}) EXPECT_EQ(FindOwnRecord(t, uid), uid);

    const struct {
        const char *what;
        std::string summary;
        const char *start;
        const char *found;
    } rows[] = {
        {"512 bytes, the example", kShared + "x", kStart, "item-512"},
        {"the decoy's own text", kShared + "y", kStart, "decoy"},
        {"the same 511 bytes, then neither", kShared + "z", kStart, "(not found)"},
        {"longer than either", kShared + "xx", kStart, "(not found)"},
        {"511 bytes: cannot tell them apart", kShared, kStart, "decoy"},
        {"510 bytes are no cut", kShared.substr(0, 510), kStart, "(not found)"},
        {"another start", kShared + "x", "20261224T100000", "(not found)"},
        {"600 bytes whole", kLong, kStart, "long"},
        {"600 bytes cut to 511", kLong.substr(0, 511), kStart, "long"},
        {"an item cut to 511, a longer record", kCut + " as sent", kStart, "cut"},
        {"whole text first", kCut, kStart, "cut"},
        {"whole text of the longer", kCut + " whole", kStart, "cut-longer"},
    };
    for (const auto &row : rows) EXPECT_EQ(FindEventId(t, row.summary, row.start), row.found) << row.what;
    EXPECT_EQ(t.Close(kCal), KAVO_OK);
}

}  // namespace
