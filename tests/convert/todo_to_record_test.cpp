// VTODO -> record: (component text, expected slots).
#include <gtest/gtest.h>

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

// One row of the table. A slot that the row does not name is expected to be empty, so a row also
// states what the conversion must leave out.
struct TodoCase {
    const char *name;
    // Property lines set between the UID line and END:VTODO with nothing added, so the last one
    // needs its own newline.
    const char *body;
    // Slot number to texts, compared in order and with repeats: STATUS:IN-PROCESS before COMPLETED
    // must give "NEEDS ACTION", then "COMPLETED", and COMPLETED with STATUS:COMPLETED gives
    // "COMPLETED" twice.
    Slots slots;
};

// clang-format off
const TodoCase kTodoCases[] = {
    {"completed", "COMPLETED:20080315T100000Z\n",
     {{TASK_COMPLETED, {"20080315T100000Z"}}, {TASK_STATUS, {"COMPLETED"}}}},
    {"completed with STATUS", "COMPLETED:20080315T100000Z\nSTATUS:COMPLETED\n",
     {{TASK_COMPLETED, {"20080315T100000Z"}}, {TASK_STATUS, {"COMPLETED", "COMPLETED"}}}},
    {"status before completed", "STATUS:IN-PROCESS\nCOMPLETED:20080315T100000Z\n",
     {{TASK_COMPLETED, {"20080315T100000Z"}}, {TASK_STATUS, {"NEEDS ACTION", "COMPLETED"}}}},
    {"due date", "DUE;VALUE=DATE:20080320\n", {{TASK_DUE, {"20080320"}}}},
    {"dates", "DTSTART:20080315T093000\nDTEND:20080316T093000Z\nDUE:20080320T170000Z\n",
     {{TASK_DTSTART, {"20080315T093000"}}, {TASK_DTEND, {"20080316T093000Z"}}, {TASK_DUE, {"20080320T170000Z"}}}},
    {"statuses", "STATUS:TENTATIVE\nSTATUS:CANCELLED\nSTATUS:CONFIRMED\nSTATUS:NEEDS-ACTION\n",
     {{TASK_STATUS, {"TENTATIVE", "DECLINED", "DELEGATED", "NEEDS ACTION"}}}},
    {"alarm, location and duration not carried",
     "DTSTART:20080315T093000\nDURATION:PT1H\nLOCATION:Here\nATTENDEE:mailto:a@example.org\n"
     "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM\n",
     {{TASK_DTSTART, {"20080315T093000"}}, {TASK_ATTENDEE, {"mailto:a@example.org"}}}},
    {"text and priority", "SUMMARY:Pay\nDESCRIPTION:Bills\nCATEGORIES:Home\nCLASS:PUBLIC\nPRIORITY:1\n",
     {{TASK_SUMMARY, {"Pay"}}, {TASK_DESCRIPTION, {"Bills"}}, {TASK_CATEGORIES, {"Home"}}, {TASK_CLASS, {"PUBLIC"}},
      {TASK_PRIORITY, {"1"}}}},
    {"recurrence into slot 13", "DTSTART:20080615T093000\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE\n",
     {{TASK_DTSTART, {"20080615T093000"}}, {TASK_RRULE, {"W1 MO WE #0"}}}},
};
// clang-format on

TEST(TodoToRecord, PropertyTable) {
    for (const TodoCase &c : kTodoCases) {
        auto todo = ParseComponent(std::string("BEGIN:VTODO\nUID:t1\n") + c.body + "END:VTODO\n");
        ASSERT_TRUE(todo) << c.name;
        OwnedRecord rec;
        // A marker that is neither 0 nor 1, set before the conversion so that writing either flag
        // value shows in the check after the slots.
        rec->all_day = 7;
        wincal_FillVCalendarTodo(todo.get(), rec.get(), "t1");
        // Slots count from 1. Going through the whole range, not just the row's keys, catches a
        // value in an unexpected slot: the alarm row names two slots, so text for its LOCATION in
        // a third would fail.
        for (int slot = 1; slot <= KAVO_FIELD_SLOTS; ++slot) {
            auto it = c.slots.find(slot);
            // The row is const, so a missing key cannot be added by operator[]; it stands for an
            // empty list here.
            std::vector<std::string> want = it != c.slots.end() ? it->second : std::vector<std::string>{};
            EXPECT_EQ(SlotTexts(rec.get(), slot), want) << c.name << ", slot " << slot;
        }
        EXPECT_EQ(rec->all_day, 7) << c.name << ": a task conversion leaves all_day alone";
        EXPECT_EQ(rec->item_kind, KAVO_ITEM_TASK);
        EXPECT_STREQ(rec->id, "t1");
    }
}

}  // namespace
