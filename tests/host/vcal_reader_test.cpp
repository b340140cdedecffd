// The vCalendar 1.0 reader: lines, slots, parameters and flags, errors.
#include <gtest/gtest.h>

#include "host/vcal/reader.h"
#include "kavo/kavolib_test.h"
#include "tests/host/vcal_test_util.h"

using vcaltest::Params;
using vcaltest::SlotValues;

using namespace std::string_literals;

namespace {

// Feeds vCalendar text to vcal::ReadVCalendar and checks the records, parameters, flags and
// messages it produces. ReadOk uses the form without notes, in which an unreadable line fails the
// read; ReadLenient passes a vector for notes, and such lines are then joined or skipped. Both
// report an unexpected failure without ending the test, so callers assert the number of records
// before they index them. The last test makes allocations fail one after another and compares
// counts of live blocks to find leaks.
std::vector<vcal::ObjectPtr> ReadOk(const std::string &text) {
    std::vector<vcal::ObjectPtr> out;
    vcal::ReadError error;
    EXPECT_TRUE(vcal::ReadVCalendar(text, out, error)) << error.Describe();
    return out;
}

// UID and VERSION end up in the record's id and version, not in a slot. The two ATTENDEE lines
// share slot 16 and keep their order. Slots 2 and 4 must stay empty, as they belong to a task's
// COMPLETED and DUE, and X-UNKNOWN and DCREATED must not turn up anywhere.
TEST(VcalReader, EventPropertiesGoToTheirSlots) {
    auto records = ReadOk(
        "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\n"
        "UID:abc-1\r\nSUMMARY:Team meeting\r\nDTSTART:20261228T090000\r\n"
        "DTEND:20261228T100000\r\nAALARM:20261228T085000\r\nDALARM:20261228T085000\r\n"
        "RRULE:W1 MO #10\r\nEXDATE:20270104T090000\r\nATTENDEE:a@example.com\r\n"
        "ATTENDEE:b@example.com\r\nATTACH:aGVsbG8=\r\nLOCATION:Room 1\r\nCATEGORIES:Work\r\n"
        "DESCRIPTION:Notes\r\nPRIORITY:2\r\nSTATUS:CONFIRMED\r\nCLASS:PUBLIC\r\n"
        "X-UNKNOWN:dropped\r\nDCREATED:20261201T000000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(records.size(), 1u);
    const tKAVO_Object &rec = *records[0];
    EXPECT_EQ(rec.item_kind, KAVO_ITEM_EVENT);
    EXPECT_EQ(rec.object_type, KAVO_OBJECT_TYPE_CALENDAR);
    EXPECT_STREQ(rec.id, "abc-1");
    EXPECT_STREQ(rec.version, "1.0");
    // clang-format off
    struct { int slot; std::vector<std::string> values; } expected[] = {
        {1, {"Work"}}, {3, {"Notes"}}, {5, {"20261228T100000"}}, {6, {"2"}},
        {7, {"20261228T090000"}}, {8, {"CONFIRMED"}}, {9, {"Team meeting"}},
        {10, {"PUBLIC"}}, {11, {"Room 1"}}, {12, {"20261228T085000"}},
        {13, {"20261228T085000"}}, {14, {"W1 MO #10"}}, {15, {"20270104T090000"}},
        {16, {"a@example.com", "b@example.com"}}, {17, {"aGVsbG8="}},
        {2, {}}, {4, {}}, {18, {}}};
    // clang-format on
    for (const auto &row : expected) EXPECT_EQ(SlotValues(rec, row.slot), row.values) << "slot " << row.slot;
}

// An event has LOCATION in slot 11 and its alarms from 12 on. A task has no slot for LOCATION, so
// AALARM moves down to 11 and ATTACH to 16, while SUMMARY stays at 9. Comparing slot 11 with the
// alarm alone also shows that the task's LOCATION did not slip in beside it.
TEST(VcalReader, TaskSlotsSitOneLowerFromAlarmsOn) {
    auto records = ReadOk(
        "BEGIN:VCALENDAR\nVERSION:1.0\nBEGIN:VTODO\nSUMMARY:Pay\nDUE:20261230T120000\n"
        "COMPLETED:20261229T100000Z\nAALARM:20261230T110000\nDALARM:20261230T110000\n"
        "RRULE:D1 #3\nEXDATE:20261231T120000\nATTENDEE:x\nATTACH:eA==\nLOCATION:ignored\n"
        "END:VTODO\nEND:VCALENDAR\n");
    ASSERT_EQ(records.size(), 1u);
    const tKAVO_Object &rec = *records[0];
    EXPECT_EQ(rec.item_kind, KAVO_ITEM_TASK);
    // clang-format off
    struct { int slot; std::vector<std::string> values; } expected[] = {
        {2, {"20261229T100000Z"}}, {4, {"20261230T120000"}}, {9, {"Pay"}},
        {11, {"20261230T110000"}}, {12, {"20261230T110000"}}, {13, {"D1 #3"}},
        {14, {"20261231T120000"}}, {15, {"x"}}, {16, {"eA=="}}, {17, {}}, {18, {}}};
    // clang-format on
    for (const auto &row : expected) EXPECT_EQ(SlotValues(rec, row.slot), row.values) << "slot " << row.slot;
}

// Values are stored as they stand in the file, still encoded, and the flags say how to decode
// them. A bare QUOTED-PRINTABLE sets the same flag as ENCODING=QUOTED-PRINTABLE, but the parameter
// keeps its written form. TYPE sets no flag.
TEST(VcalReader, ParametersAndFlagsMatchTheWire) {
    auto records = ReadOk(
        "BEGIN:VCALENDAR\nVERSION:1.0\nBEGIN:VEVENT\n"
        "SUMMARY;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Caf=C3=A9\n"
        "DESCRIPTION;QUOTED-PRINTABLE:a=0D=0Ab\n"
        "LOCATION;CHARSET=ISO-8859-1:Z\xFCrich\n"
        "CATEGORIES;ENCODING=BASE64:V29yaw==\n"
        "CLASS;ENCODING=8BIT:PRIVATE\n"
        "AALARM;TYPE=X-EPOCSOUND:20051207T095000;;0;Chimes\n"
        "END:VEVENT\nEND:VCALENDAR\n");
    ASSERT_EQ(records.size(), 1u);
    const tKAVO_Object &rec = *records[0];
    // clang-format off
    struct { int slot; uint32_t flags; std::vector<std::string> params; std::string value; } rows[] = {
        {9, PROP_QUOTED_PRINTABLE | PROP_CHARSET, {"ENCODING=QUOTED-PRINTABLE", "CHARSET=UTF-8"}, "Caf=C3=A9"},
        {3, PROP_QUOTED_PRINTABLE, {"QUOTED-PRINTABLE"}, "a=0D=0Ab"},
        {11, PROP_CHARSET, {"CHARSET=ISO-8859-1"}, "Z\xFCrich"},
        {1, PROP_BASE64, {"ENCODING=BASE64"}, "V29yaw=="},
        {10, PROP_8BIT, {"ENCODING=8BIT"}, "PRIVATE"},
        {12, 0, {"TYPE=X-EPOCSOUND"}, "20051207T095000;;0;Chimes"},
    };
    // clang-format on
    for (const auto &row : rows) {
        // The fields array counts from 0 and slots from 1. The node is asserted because the checks
        // below follow the pointer.
        const tKAVO_PropNode *node = rec.fields[row.slot - 1];
        ASSERT_NE(node, nullptr) << "slot " << row.slot;
        EXPECT_EQ(node->flags, row.flags) << "slot " << row.slot;
        EXPECT_EQ(Params(node), row.params) << "slot " << row.slot;
        // The semicolons inside the alarm do not split it: the whole text after the colon is one
        // value.
        EXPECT_EQ(SlotValues(rec, row.slot), std::vector<std::string>{row.value});
        // Reading converts nothing, not even text with a CHARSET, so there is neither a code page
        // nor a wide copy of the value.
        EXPECT_EQ(node->code_page, 0u);
        EXPECT_EQ(node->wide_value, nullptr);
        EXPECT_EQ(node->values->tag, 1);
    }
}

// A line that starts with a blank or a tab continues the one before it. In quoted-printable text a
// final '=' joins the next line as well, whatever that line starts with, and the '=' itself goes.
// The encoded breaks =0D=0A are part of the value and stay.
TEST(VcalReader, FoldsAndSoftLineBreaksAreJoined) {
    auto records = ReadOk(
        "BEGIN:VCALENDAR\nVERSION:1.0\nBEGIN:VEVENT\n"
        "UID:0400000082\n\t00E0074\n"
        "SUMMARY:Long\n  summary\n"
        "DESCRIPTION;ENCODING=QUOTED-PRINTABLE:=\nfirst=\n part=0D=0A=\nsecond\n"
        "LOCATION:ends with =\nEND:VEVENT\nEND:VCALENDAR\n");
    ASSERT_EQ(records.size(), 1u);
    // The ten characters before the fold and the seven after it meet without a gap; a tab left
    // inside would change the identifier.
    EXPECT_STREQ(records[0]->id, "040000008200E0074");
    // A fold at a blank keeps it; a tab (Outlook folds inside words) goes.
    EXPECT_EQ(SlotValues(*records[0], 9), std::vector<std::string>{"Long  summary"});
    // After a soft line break the next line belongs to the value as it stands.
    EXPECT_EQ(SlotValues(*records[0], 3), std::vector<std::string>{"first part=0D=0Asecond"});
    // Without quoted-printable a final '=' is text, not a soft break.
    EXPECT_EQ(SlotValues(*records[0], 11), std::vector<std::string>{"ends with ="});
}

// Text outside a calendar is passed over, names match in either case, and the last line needs no
// line break. The VALARM inside the third event must neither close that event nor become a record
// of its own.
TEST(VcalReader, SeveralCalendarsAndItemsKeepFileOrder) {
    auto records = ReadOk(
        "junk before\nBEGIN:VCALENDAR\nVERSION:1.0\nPRODID:x\nTZ:+01\n"
        "BEGIN:VEVENT\nSUMMARY:one\nEND:VEVENT\nBEGIN:VTODO\nSUMMARY:two\nEND:VTODO\n"
        "END:VCALENDAR\n\nbetween\nBEGIN:VCALENDAR\nversion:1.0\n"
        "begin:vevent\nsummary:three\nBEGIN:VALARM\nTRIGGER:-PT5M\nEND:VALARM\nend:vevent\n"
        "END:VCALENDAR");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(SlotValues(*records[0], 9), std::vector<std::string>{"one"});
    EXPECT_EQ(records[1]->item_kind, KAVO_ITEM_TASK);
    EXPECT_EQ(SlotValues(*records[2], 9), std::vector<std::string>{"three"});
}

// The line is usually the one where the fault shows. When the text ends with a component still
// open, the line of its BEGIN is given instead, hence 2 and 1 in the two rows that end early. The
// UID of 512 characters is one past the limit. The s suffix on the last text keeps the bytes after
// the NUL, which a plain literal would lose on conversion to a string.
TEST(VcalReader, MalformedInputNamesTheLine) {
    // clang-format off
    struct { const char *name; std::string text; int line; const char *message; } rows[] = {
        {"no colon", "BEGIN:VCALENDAR\nVERSION:1.0\nBEGIN:VEVENT\nSUMMARY\nEND:VEVENT\nEND:VCALENDAR\n", 4,
         "property line without ':'"},
        {"unterminated item", "BEGIN:VCALENDAR\nVERSION:1.0\nBEGIN:VEVENT\nEND:VCALENDAR\n", 4,
         "END:VCALENDAR inside VEVENT begun at line 3"},
        {"end of text in item", "BEGIN:VCALENDAR\nBEGIN:VTODO\nSUMMARY:x\n", 2, "BEGIN:VTODO without END:VTODO"},
        {"end of text in calendar", "BEGIN:VCALENDAR\nVERSION:1.0\n", 1,
         "BEGIN:VCALENDAR without END:VCALENDAR"},
        {"stray end", "BEGIN:VCALENDAR\nEND:VEVENT\nEND:VCALENDAR\n", 2, "END:VEVENT without BEGIN:VEVENT"},
        {"iCalendar", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n", 2,
         "VERSION 2.0 is not vCalendar 1.0 (an iCalendar file needs an iCalendar reader)"},
        {"nested calendar", "BEGIN:VCALENDAR\nBEGIN:VCALENDAR\n", 2, "BEGIN:VCALENDAR inside another component"},
        {"bad name", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUM MARY:x\nEND:VEVENT\nEND:VCALENDAR\n", 3,
         "property name with a character that names cannot hold"},
        {"long uid", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:" + std::string(512, 'u') + "\nEND:VEVENT\nEND:VCALENDAR\n",
         3, "UID longer than 511 characters"},
        {"nul byte", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:a\0b\nEND:VEVENT\n"s, 3,
         "NUL byte in the text"},
    };
    // clang-format on
    for (const auto &row : rows) {
        std::vector<vcal::ObjectPtr> out;
        vcal::ReadError error;
        // Without a vector for notes there is nowhere to report a skipped line, so a single
        // missing colon fails the whole read.
        EXPECT_FALSE(vcal::ReadVCalendar(row.text, out, error)) << row.name;
        EXPECT_EQ(error.line, row.line) << row.name;
        EXPECT_EQ(error.message, row.message) << row.name;
        EXPECT_TRUE(out.empty()) << row.name;
    }
}

// Read with notes: repairs and skips instead of failures.
struct LenientRead {
    std::vector<vcal::ObjectPtr> records;
    std::vector<std::string> notes;  // "line N: ..."
};

// Passing the address of a notes vector is what selects repairing and skipping. The read must
// still succeed, so this helper does not suit texts with structure errors.
LenientRead ReadLenient(const std::string &text) {
    LenientRead read;
    vcal::ReadError error;
    std::vector<vcal::ReadError> notes;
    EXPECT_TRUE(vcal::ReadVCalendar(text, read.records, error, &notes)) << error.Describe();
    for (const auto &note : notes) read.notes.push_back(note.Describe());
    return read;
}

TEST(VcalReader, PhoneExportWithALineBrokenAtABlankIsJoined) {
    LenientRead read = ReadLenient(
        vcaltest::ReadFile(std::string(KAVO_SAMPLES_DIR) + "/vcs/sony-ericsson-p990-daylight-monthly-pos.vcs"));
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.notes, (std::vector<std::string>{
                              "line 21: broken where a blank belongs; joined with line 22",
                              "line 18: left out, as the host's records have no place for them: SEQUENCE (line 18), "
                              "X-METHOD (line 19), LAST-MODIFIED (line 25), X-SYMBIAN-LUID (line 29)"}));
    // Repeated properties are chained through next, so this is the second ATTENDEE. The check of
    // the first node lets a missing slot fail the assertion below instead of crashing the test.
    const tKAVO_PropNode *second = read.records[0]->fields[15] ? read.records[0]->fields[15]->next : nullptr;
    ASSERT_TRUE(second);
    // Parameters keep their order and spelling, X- parameters included. The blank inside NEEDS
    // ACTION belongs to the parameter and does not end it.
    EXPECT_EQ(Params(second),
              (std::vector<std::string>{"ROLE=ATTENDEE", "STATUS=NEEDS ACTION", "RSVP=YES", "EXPECT=FYI",
                                        "X-ROLE=REQ-PARTICIPANT", "X-STATUS=NEEDS-ACTION"}));
    EXPECT_EQ(SlotValues(*read.records[0], 16),
              (std::vector<std::string>{"havardw (a) wigtil.net", "test@example.com"}));
}

// A line without a colon is joined to the next only if that one does not itself read as a
// property. "SUMMARY;X-A=B" takes in "C:two words", and the value is "two words". Before DTSTART,
// before END:VEVENT or before another line without a colon the broken line is skipped instead, so
// a good line is not lost to a bad one.
TEST(VcalReader, UnreadableLinesAreSkippedWithANoteAndEmptiedItemsLeftOut) {
    const std::string head = "BEGIN:VCALENDAR\nVERSION:1.0\nBEGIN:VEVENT\n";
    const std::string tail = "END:VEVENT\nEND:VCALENDAR\n";
    // clang-format off
    struct {
        const char *name;
        std::string text;
        std::vector<std::string> summaries;  // of the records read
        std::vector<std::string> notes;
    } rows[] = {
        {"broken before a property", head + "SUMMARY:kept\nNOTE without colon\nDTSTART:20261224T100000\n" + tail,
         {"kept"}, {"line 5: skipped, it cannot be read (property line without ':')"}},
        {"broken at the end of the item", head + "SUMMARY:kept\nDANGLING\n" + tail,
         {"kept"}, {"line 5: skipped, it cannot be read (property line without ':')"}},
        {"bad name", head + "SUM MARY:x\nSUMMARY:kept\n" + tail,
         {"kept"}, {"line 4: skipped, it cannot be read (property name with a character that names cannot hold)"}},
        {"joined where the next line is no property", head + "SUMMARY;X-A=B\nC:two words\n" + tail,
         {"two words"}, {"line 4: broken where a blank belongs; joined with line 5"}},
        {"only broken lines",
         head + "ONE\nTWO\n" + tail + "BEGIN:VCALENDAR\nBEGIN:VTODO\nSUMMARY:task\nEND:VTODO\nEND:VCALENDAR\n",
         {"task"},
         {"line 4: skipped, it cannot be read (property line without ':')",
          "line 5: skipped, it cannot be read (property line without ':')",
          "line 3: VEVENT left out: none of its lines could be read"}},
    };
    // clang-format on
    for (const auto &row : rows) {
        LenientRead read = ReadLenient(row.text);
        std::vector<std::string> summaries;
        // Titles of the records are gathered into one list, so an emptied event that was kept
        // without a title would not show here; the note about it does.
        for (const auto &r : read.records)
            for (const auto &v : SlotValues(*r, 9)) summaries.push_back(v);
        EXPECT_EQ(summaries, row.summaries) << row.name;
        EXPECT_EQ(read.notes, row.notes) << row.name;
    }
    // Structure errors still fail the read.
    std::vector<vcal::ObjectPtr> out;
    vcal::ReadError error;
    std::vector<vcal::ReadError> notes;
    // A vector for notes does not help here: with END:VCALENDAR inside an open event the reader
    // cannot tell where the item ends, so the message is the same as without notes.
    EXPECT_FALSE(vcal::ReadVCalendar(head + "END:VCALENDAR\n", out, error, &notes));
    EXPECT_EQ(error.message, "END:VCALENDAR inside VEVENT begun at line 3");
}

// The form of DTSTART decides, not the hour: a bare date sets the flag, even with a blank after
// it, but midnight written as a time does not. A task with a bare date stays at 0.
TEST(VcalReader, AnEventThatStartsOnADateIsAllDay) {
    // clang-format off
    struct {
        const char *component;
        const char *start;
        uint8_t all_day;
    } rows[] = {
        {"VEVENT", "20261224", 1},         {"VEVENT", "20261224 ", 1},     {"VEVENT", "20261224T000000", 0},
        {"VEVENT", "20261224T000000Z", 0}, {"VTODO", "20261224", 0},
    };
    // clang-format on
    for (const auto &row : rows) {
        std::string kind = row.component;
        auto records = ReadOk("BEGIN:VCALENDAR\nBEGIN:" + kind + "\nDTSTART:" + row.start + "\nEND:" + kind +
                              "\nEND:VCALENDAR\n");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]->all_day, row.all_day) << kind << " " << row.start;
    }
}

// Each round lets the failure come one allocation later, until a read gets through. This reaches
// the error path behind every allocation of this text, including those for the values rewritten by
// the zone and the all-day mark.
TEST(VcalReader, EveryAllocationFailureIsReportedAndNothingLeaks) {
    // With a zone and an all-day mark, whose values are rewritten.
    const std::string text =
        "BEGIN:VCALENDAR\nVERSION:1.0\nTZ:+01\nBEGIN:VEVENT\nSUMMARY;CHARSET=UTF-8:x\nATTENDEE:a\n"
        "DTSTART:20261224T000000\nDTEND:20261224T235900\nEND:VEVENT\nBEGIN:VTODO\nDUE:20261230T120000\n"
        "END:VTODO\nEND:VCALENDAR\n";
    // Taken before the first read, as the level that each failed read has to return to.
    int64_t live_before = KAVO_TestLiveBlocks();
    for (long n = 0;; ++n) {
        KAVO_TestFailAllocAfter(n);
        std::vector<vcal::ObjectPtr> out;
        vcal::ReadError error;
        bool ok = vcal::ReadVCalendar(text, out, error);
        // Switched off right after the read, so that the checks below and the next round's setup
        // do not run into the failure.
        KAVO_TestFailAllocAfter(-1);
        if (ok) {
            EXPECT_EQ(out.size(), 2u);
            break;
        }
        EXPECT_EQ(error.message, "out of memory") << n;
        EXPECT_GT(error.line, 0) << n;
        // Counted while out is still in scope, so a failed read must have released its partial
        // records by itself and not left them for the vector to free.
        EXPECT_EQ(KAVO_TestLiveBlocks(), live_before) << n;
        // Ends the loop if no read ever succeeds; the loop has no other limit.
        ASSERT_LT(n, 100);
    }
    // The break has destroyed out with its two records, so this checks that a successful read,
    // too, leaves nothing behind once its records are released.
    EXPECT_EQ(KAVO_TestLiveBlocks(), live_before);
}

}  // namespace
