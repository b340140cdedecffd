// What devices write and mean: the reader's repairs of real exports, the
// device's zone (TZ, DAYLIGHT), the all-day marks of phones, decoded text.
#include <gtest/gtest.h>

#include "common/prop.h"
#include "host/vcal/reader.h"
#include "host/vcal/record.h"
#include "host/vcal/value_text.h"
#include "host/vcal/writer.h"
#include "tests/host/vcal_test_util.h"

using vcaltest::SlotValues;

namespace {

// Runs short calendar texts through vcal::ReadVCalendar and compares what comes back with tables
// of expected records, slot values, notes and errors. ReadText does one read, lenient or strict,
// and flattens notes and error into "line N: ..." strings, so a row can state its message word for
// word. The zone and all-day tests follow how date values are rewritten on the way into a record,
// and one goes through vcal::WriteVCalendar and back. The last test builds property nodes by hand
// and checks how their text is decoded. Slots are counted from 1 in SlotValues but from 0 in
// AppendNode.
struct Read {
    bool ok = false;
    // These pointers own what was read, so a reference into a record holds only as long as its
    // Read does.
    std::vector<vcal::ObjectPtr> records;
    std::string error;               // "line N: ..."
    std::vector<std::string> notes;  // "line N: ..."
};

// Strictness decides whether a repairable fault ends the read; it does not silence notes. A strict
// read can succeed and still report, for instance, properties that have no slot, so callers check
// ok and notes separately.
Read ReadText(const std::string &text, bool strict) {
    Read read;
    vcal::ReadError error;
    std::vector<vcal::ReadError> notes;
    read.ok = vcal::ReadVCalendar(text, read.records, error, notes, strict);
    // Described after a successful read too, so tests can stream it into an assertion message
    // without asking first whether there was an error. Use ok, not this string, to tell success
    // from failure.
    read.error = error.Describe();
    for (const auto &note : notes) read.notes.push_back(note.Describe());
    return read;
}

std::string Item(const std::string &body) { return "BEGIN:VEVENT\r\nSUMMARY:kept\r\n" + body + "END:VEVENT\r\n"; }

// Each file reads to one event titled "kept" with exactly one note; strict
// reading refuses it with the error.
TEST(VcalDeviceRepairs, ReadWithANoteAndRefusedWhenStrict) {
    // The two messages of a row name the same line and quote the same text; the lenient one adds
    // what was done about it. Blanks at the end of a component line are taken off before quoting,
    // as in the VEVENT row, and cause no note of their own.
    const struct {
        const char *name;
        std::string text;
        std::string note, strict_error;
    } rows[] = {
        {"blank before VCALENDAR", "BEGIN: VCALENDAR\r\nVERSION:1.0\r\n" + Item("") + "END:VCALENDAR\r\n",
         "line 1: blank before the component name taken away (BEGIN: VCALENDAR)",
         "line 1: blank before the component name (BEGIN: VCALENDAR)"},
        {"blanks around VEVENT",
         "BEGIN:VCALENDAR\r\nBEGIN:  VEVENT \r\nSUMMARY:kept\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "line 2: blank before the component name taken away (BEGIN:  VEVENT)",
         "line 2: blank before the component name (BEGIN:  VEVENT)"},
        {"blank before END value", "BEGIN:VCALENDAR\r\n" + Item("") + "END: VCALENDAR\r\n",
         "line 5: blank before the component name taken away (END: VCALENDAR)",
         "line 5: blank before the component name (END: VCALENDAR)"},
        {"colon after VEVENT", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT:\r\nSUMMARY:kept\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "line 2: ':' after the component name taken away (BEGIN:VEVENT:)",
         "line 2: ':' after the component name (BEGIN:VEVENT:)"},
        {"MS Works version", "BEGIN:VCALENDAR\r\nVERSION:5.0\r\n" + Item("") + "END:VCALENDAR\r\n",
         "line 2: VERSION 5.0 is not 1.0; read as vCalendar 1.0", "line 2: VERSION 5.0 is not vCalendar 1.0"},
        // The vCard version, which some phones write into vCalendar files;
        // iCalendar has no version but 2.0.
        {"vCard version", "BEGIN:VCALENDAR\r\nVERSION:2.1\r\n" + Item("") + "END:VCALENDAR\r\n",
         "line 2: VERSION 2.1 is not 1.0; read as vCalendar 1.0", "line 2: VERSION 2.1 is not vCalendar 1.0"},
    };
    for (const auto &row : rows) {
        Read lenient = ReadText(row.text, false);
        ASSERT_TRUE(lenient.ok) << row.name << ": " << lenient.error;
        ASSERT_EQ(lenient.records.size(), 1u) << row.name;
        // Slot 9 holds SUMMARY. Finding the title there shows that the repaired BEGIN line really
        // opened the calendar or event and that the lines inside were not thrown away with it.
        EXPECT_EQ(SlotValues(*lenient.records[0], 9), std::vector<std::string>{"kept"}) << row.name;
        EXPECT_EQ(lenient.notes, std::vector<std::string>{row.note}) << row.name;
        Read strict = ReadText(row.text, true);
        EXPECT_FALSE(strict.ok) << row.name;
        EXPECT_EQ(strict.error, row.strict_error) << row.name;
        EXPECT_TRUE(strict.records.empty()) << row.name;
    }
}

// The version is compared after decoding: MS4w and 1=2E0 both give 1.0, while Mi4w gives 2.0 and
// is refused like the plain text, with the decoded number in the message. 1.1.4 also passes
// without a note, so the check is not a plain comparison with "1.0".
TEST(VcalDeviceRepairs, VersionIsReadAfterItsEncodingAndICalendarIsRefused) {
    const struct {
        const char *version_line;
        bool ok;
        const char *error;
    } rows[] = {
        {"VERSION;ENCODING=BASE64:MS4w", true, ""},  // "1.0"
        {"VERSION;ENCODING=QUOTED-PRINTABLE:1=2E0", true, ""},
        {"VERSION:1.1.4", true, ""},
        {"VERSION:2.0", false,
         "line 2: VERSION 2.0 is not vCalendar 1.0 (an iCalendar file needs an iCalendar reader)"},
        {"VERSION;ENCODING=BASE64:Mi4w", false,
         "line 2: VERSION 2.0 is not vCalendar 1.0 (an iCalendar file needs an iCalendar reader)"},
    };
    // Strictness must make no difference here. An accepted version is not a repair, so strict
    // reading lets it pass, and 2.0 is not something lenient reading may repair, unlike 5.0 or 2.1
    // in the test above.
    for (const auto &row : rows)
        for (bool strict : {false, true}) {
            Read read = ReadText(std::string("BEGIN:VCALENDAR\r\n") + row.version_line + "\r\n" + Item("") +
                                     "END:VCALENDAR\r\n",
                                 strict);
            EXPECT_EQ(read.ok, row.ok) << row.version_line;
            // Taking notes[0] is fine although the vector is expected to be empty: gtest evaluates
            // the streamed message only when the expectation fails, and then there is at least one
            // note.
            if (row.ok)
                EXPECT_TRUE(read.notes.empty()) << row.version_line << ": " << read.notes[0];
            else
                EXPECT_EQ(read.error, row.error) << row.version_line;
        }
}

TEST(VcalDeviceRepairs, PropertiesWithoutASlotAreNamedOncePerFile) {
    Read read = ReadText(
        "BEGIN:VCALENDAR\nVERSION:1.0\nBEGIN:VTODO\nSUMMARY:a\nLOCATION:Office\nDCREATED:20260101T000000\n"
        "END:VTODO\nBEGIN:VTODO\nLOCATION:Home\nX-EPOCAGENDAENTRYTYPE:TODO\nEND:VTODO\nBEGIN:VEVENT\n"
        "LOCATION:carried\nDCREATED:20260101T000000\nEND:VEVENT\nEND:VCALENDAR\n",
        true);
    ASSERT_TRUE(read.ok) << read.error;
    // One note covers the whole file and carries the line of the first property left out. The read
    // is strict, so leaving out such properties is no fault that refuses a file.
    EXPECT_EQ(read.notes, std::vector<std::string>{"line 5: left out, as the host's records have no place for them: "
                                                   "a task's LOCATION (line 5, 2 times), DCREATED (line 6, 2 times)"});
}

// The first value of a slot of the only record of a one-item file.
struct ZoneRow {
    const char *name;
    std::string calendar;  // properties before the item
    // Holds its own BEGIN and END lines, so a row can put a calendar property behind the item, as
    // the row with TZ after the items does.
    std::string item;      // VEVENT or VTODO block
    // Counted from 1. The meaning of a number depends on the kind of item: 12 is AALARM for an
    // event, while 13 is the RRULE of a task.
    int slot;
    std::string value;
};

// The offset in force is subtracted from the local time and a Z appended: 10:00 at -05 becomes
// 15:00Z, at -04 in July 14:00Z. With +05:30, 01:00 on 1 January goes back to 19:30Z on 31
// December of the year before, so the date must carry as well. Values that are dates, already in
// UTC or quoted-printable stay as they are.
TEST(VcalDeviceZone, FloatingTimesOfAFileWithTzBecomeUtc) {
    // Without a Z the boundaries are local times. On 1 November 00:30 is before the end at 02:00,
    // so -04 applies and gives 04:30Z; 03:00 is after it, so -05 applies and gives 08:00Z. The row
    // with UTC boundaries sits right on the start: 03:00 at +02 is 01:00Z, which already counts as
    // daylight time.
    const std::string eastern = "TZ:-05\nDAYLIGHT:TRUE;-04;20260308T020000;20261101T020000;EST;EDT\n";
    // clang-format off
    const ZoneRow rows[] = {
        {"standard time", eastern, "BEGIN:VEVENT\nDTSTART:20260110T100000\nEND:VEVENT\n", 7, "20260110T150000Z"},
        {"daylight time", eastern, "BEGIN:VEVENT\nDTSTART:20260710T100000\nEND:VEVENT\n", 7, "20260710T140000Z"},
        {"last hour of daylight time", eastern, "BEGIN:VEVENT\nDTSTART:20261101T003000\nEND:VEVENT\n", 7,
         "20261101T043000Z"},
        {"after daylight time", eastern, "BEGIN:VEVENT\nDTSTART:20261101T030000\nEND:VEVENT\n", 7,
         "20261101T080000Z"},
        {"UTC boundaries", "TZ:+01\nDAYLIGHT:TRUE;+02;20260329T010000Z;20261025T010000Z;;\n",
         "BEGIN:VEVENT\nDTSTART:20260329T030000\nEND:VEVENT\n", 7, "20260329T010000Z"},
        {"minutes and a colon", "TZ:+05:30\n", "BEGIN:VEVENT\nDTEND:20260101T010000\nEND:VEVENT\n", 5,
         "20251231T193000Z"},
        {"UTC stays", "TZ:+02\n", "BEGIN:VEVENT\nDTSTART:20260110T100000Z\nEND:VEVENT\n", 7, "20260110T100000Z"},
        {"alarm with its other fields", "TZ:+02\n", "BEGIN:VEVENT\nAALARM:20260110T094500;PT5M;2;Chimes\nEND:VEVENT\n",
         12, "20260110T074500Z;PT5M;2;Chimes"},
        {"rule end date", "TZ:+02\n", "BEGIN:VTODO\nRRULE:D1 20050525T143000\nEND:VTODO\n", 13,
         "D1 20050525T123000Z"},
        {"every EXDATE value", "TZ:+02\n", "BEGIN:VEVENT\nEXDATE:20260111T100000;20260112T100000\nEND:VEVENT\n", 15,
         "20260111T080000Z;20260112T080000Z"},
        {"task times", "TZ:+02\n", "BEGIN:VTODO\nDUE:20260110T100000\nCOMPLETED:20260109T100000\nEND:VTODO\n", 4,
         "20260110T080000Z"},
        {"TZ after the items", "", "BEGIN:VEVENT\nDTSTART:20260110T100000\nEND:VEVENT\nTZ:+02\n", 7,
         "20260110T080000Z"},
        {"a date stays", "TZ:+02\n", "BEGIN:VEVENT\nDTSTART:20260110\nEND:VEVENT\n", 7, "20260110"},
        {"all-day dates stay, the alarm moves", "TZ:+02\n",
         "BEGIN:VEVENT\nDTSTART:20260110T000000\nDTEND:20260110T235900\nAALARM:20260109T180000\n"
         "RRULE:D1 20260120T000000\nEND:VEVENT\n",
         12, "20260109T160000Z"},
        {"without TZ, DAYLIGHT alone moves nothing", "DAYLIGHT:TRUE;+02;20260329T010000Z;20261025T010000Z;;\n",
         "BEGIN:VEVENT\nDTSTART:20260710T100000\nEND:VEVENT\n", 7, "20260710T100000"},
        {"a zone name", "TZ:CEST\n", "BEGIN:VEVENT\nDTSTART:20260710T100000\nEND:VEVENT\n", 7, "20260710T100000"},
        {"quoted-printable stays as written", "TZ:+02\n",
         "BEGIN:VEVENT\nDTSTART;ENCODING=QUOTED-PRINTABLE:20260710T100000\nEND:VEVENT\n", 7, "20260710T100000"},
    };
    // clang-format on
    for (const auto &row : rows) {
        // Read strictly, so neither the conversion nor a TZ that is a zone name may count as a
        // fault that refuses the file.
        Read read = ReadText("BEGIN:VCALENDAR\nVERSION:1.0\n" + row.calendar + row.item + "END:VCALENDAR\n", true);
        ASSERT_TRUE(read.ok) << row.name << ": " << read.error;
        ASSERT_EQ(read.records.size(), 1u) << row.name;
        // Only the first value is compared, yet it covers lists: a property with semicolons is one
        // value. Both dates of EXDATE must have moved inside that string, and of AALARM just the
        // leading time, with duration, count and sound text untouched.
        auto values = SlotValues(*read.records[0], row.slot);
        ASSERT_FALSE(values.empty()) << row.name;
        EXPECT_EQ(values[0], row.value) << row.name;
    }
    // Each VCALENDAR has its own zone.
    Read two = ReadText(
        "BEGIN:VCALENDAR\nTZ:+02\nBEGIN:VEVENT\nDTSTART:20260110T100000\nEND:VEVENT\nEND:VCALENDAR\n"
        "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20260110T100000\nEND:VEVENT\nEND:VCALENDAR\n",
        true);
    ASSERT_EQ(two.records.size(), 2u);
    EXPECT_EQ(SlotValues(*two.records[0], 7), std::vector<std::string>{"20260110T080000Z"});
    // The second calendar has no TZ, so its time must stay floating. An offset of +02 carried over
    // from the first would turn it into 08:00Z.
    EXPECT_EQ(SlotValues(*two.records[1], 7), std::vector<std::string>{"20260110T100000"});
}

TEST(VcalDeviceZone, UnreadableZonesAreNoted) {
    Read read = ReadText(
        "BEGIN:VCALENDAR\nTZ:CEST\nDAYLIGHT:TRUE;+0\nDAYLIGHT:FALSE\nDAYLIGHT: \n"
        "BEGIN:VEVENT\nEND:VEVENT\nEND:VCALENDAR\n",
        true);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.notes,
              (std::vector<std::string>{"line 2: TZ:CEST is no offset from UTC; floating times are read as local time",
                                        "line 3: DAYLIGHT:TRUE;+0 cannot be read; left out"}));
}

// The stored end is the first day after the event. An end at 23:59 on the 10th becomes the 11th,
// an end at midnight keeps its date, and a marked event whose end equals its start or is missing
// gets the next day. Two local midnights on different days are enough as a mark, but UTC midnights
// are not unless X-EPOCAGENDAENTRYTYPE says so. An end at 23:58 or before the start leaves both
// times alone.
TEST(VcalDeviceAllDay, PhoneMarksMakeAllDayRecordsWithDates) {
    const struct {
        const char *name;
        std::string body;
        uint8_t all_day;
        std::string start, end;  // slots 7 and 5 afterwards
        const char *mark;        // in the note, "" for none
    } rows[] = {
        {"to 23:59", "DTSTART:20260110T000000\nDTEND:20260110T235900\n", 1, "20260110", "20260111", "00:00 to 23:59"},
        {"to 23:59:59", "DTSTART:20260110T000000\nDTEND:20260110T235959\n", 1, "20260110", "20260111",
         "00:00 to 23:59:59"},
        {"to 23:59 of a later day", "DTSTART:20260110T000000\nDTEND:20260112T235900\n", 1, "20260110", "20260113",
         "00:00 to 23:59"},
        {"to midnight of the next day", "DTSTART:20260110T000000\nDTEND:20260111T000000\n", 1, "20260110", "20260111",
         "00:00 to 00:00 of a later day"},
        {"over a year's end", "DTSTART:20261230T000000\nDTEND:20270102T000000\n", 1, "20261230", "20270102",
         "00:00 to 00:00 of a later day"},
        {"anniversary", "X-EPOCAGENDAENTRYTYPE:ANNIVERSARY\nDTSTART:20000110T000000Z\nDTEND:20000110T000000Z\n", 1,
         "20000110", "20000111", "X-EPOCAGENDAENTRYTYPE:ANNIVERSARY"},
        {"two-day agenda event", "X-EPOCAGENDAENTRYTYPE:EVENT\nDTSTART:20000110T000000Z\nDTEND:20000112T000000Z\n", 1,
         "20000110", "20000112", "X-EPOCAGENDAENTRYTYPE:EVENT"},
        {"agenda event without an end", "X-EPOCAGENDAENTRYTYPE:event\nDTSTART:20000110T090000\n", 1, "20000110",
         "20000111", "X-EPOCAGENDAENTRYTYPE:EVENT"},
        {"midnight to midnight of the same day", "DTSTART:20260110T000000\nDTEND:20260110T000000\n", 0,
         "20260110T000000", "20260110T000000", ""},
        {"UTC midnights", "DTSTART:20260110T000000Z\nDTEND:20260111T000000Z\n", 0, "20260110T000000Z",
         "20260111T000000Z", ""},
        {"a timed appointment", "X-EPOCAGENDAENTRYTYPE:APPOINTMENT\nDTSTART:20260110T000000\nDTEND:20260110T235800\n",
         0, "20260110T000000", "20260110T235800", ""},
        {"an end before the start", "DTSTART:20260110T000000\nDTEND:20260109T235900\n", 0, "20260110T000000",
         "20260109T235900", ""},
    };
    for (const auto &row : rows) {
        Read read = ReadText("BEGIN:VCALENDAR\nBEGIN:VEVENT\n" + row.body + "END:VEVENT\nEND:VCALENDAR\n", true);
        ASSERT_TRUE(read.ok) << row.name << ": " << read.error;
        ASSERT_EQ(read.records.size(), 1u);
        const tKAVO_Object &rec = *read.records[0];
        EXPECT_EQ(rec.all_day, row.all_day) << row.name;
        EXPECT_EQ(SlotValues(rec, 7), std::vector<std::string>{row.start}) << row.name;
        EXPECT_EQ(SlotValues(rec, 5), std::vector<std::string>{row.end}) << row.name;
        std::vector<std::string> notes;
        if (*row.mark)
            notes.push_back("line 2: VEVENT marked all-day (" + std::string(row.mark) + "); read as an all-day event");
        EXPECT_EQ(read.notes, notes) << row.name;
    }
    // A task has no all-day flag: its times stay.
    Read task = ReadText(
        "BEGIN:VCALENDAR\nBEGIN:VTODO\nDTSTART:20260110T000000\nDTEND:20260110T235900\nEND:VTODO\n"
        "END:VCALENDAR\n",
        true);
    ASSERT_EQ(task.records.size(), 1u);
    EXPECT_EQ(SlotValues(*task.records[0], 7), std::vector<std::string>{"20260110T000000"});
}

// A record may be flagged all-day while its values still hold times. The writer then gives dates
// and applies the same end rule as the reader: 23:59 on the 12th is written as the 13th, the first
// day after the event.
TEST(VcalDeviceAllDay, TheWriterGivesAnAllDayEventDatesThatReadBackAllDay) {
    vcal::ObjectPtr rec(vcal::NewObject());
    rec->item_kind = KAVO_ITEM_EVENT;
    rec->all_day = 1;
    // AppendNode counts from 0, so 6 is slot 7 (DTSTART) and the 4 below is slot 5 (DTEND).
    ASSERT_TRUE(vcal::AppendValue(vcal::AppendNode(rec.get(), 6), "20260110T000000"));
    ASSERT_TRUE(vcal::AppendValue(vcal::AppendNode(rec.get(), 4), "20260112T235900"));
    std::string text = vcal::WriteVCalendar({rec.get()});
    // The line breaks on both sides make this a match of the whole line, so a leftover time or an
    // added parameter would fail it.
    EXPECT_NE(text.find("\r\nDTSTART:20260110\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nDTEND:20260113\r\n"), std::string::npos) << text;
    Read back = ReadText(text, true);
    ASSERT_EQ(back.records.size(), 1u) << back.error;
    EXPECT_EQ(back.records[0]->all_day, 1);
    // Not all-day: the times stay.
    rec->all_day = 0;
    // The full time comes out again, which also shows that the first writing did not change the
    // value stored in the record.
    EXPECT_NE(vcal::WriteVCalendar({rec.get()}).find("\r\nDTSTART:20260110T000000\r\n"), std::string::npos);
}

// Titles in kavo-host's messages are read with the plug-in's own value
// reader; what it gives for the values phones write.
TEST(VcalValueText, DecodedTextIsWhatAReaderSees) {
    // clang-format off
    const struct {
        std::vector<std::string> params;
        // Set by hand, since no reader runs here to derive flags from the parameters. The two have
        // to agree as they would after reading a property line.
        uint32_t flags;
        // Literals are split after an escape such as \xBC when the next letter is a hex digit;
        // joined, the compiler would take the c of "ck" into the escape. Input that does not
        // decode is kept: an '=' without two hex digits stays, and so does text that is not
        // base64. In the SHIFT_JIS row the second byte has the value of a backslash but belongs to
        // the character, so it must not be taken for an escape.
        std::string value, text;
    } rows[] = {
        {{"CHARSET=UTF-8", "ENCODING=QUOTED-PRINTABLE"}, PROP_QUOTED_PRINTABLE | PROP_CHARSET, "Fr=C3=BChst=C3=BCck",
         "Fr\xC3\xBChst\xC3\xBC" "ck"},
        {{"ENCODING=QUOTED-PRINTABLE", "CHARSET=ISO-8859-1"}, PROP_QUOTED_PRINTABLE | PROP_CHARSET, "m=F6chen",
         "m\xC3\xB6" "chen"},
        {{"QUOTED-PRINTABLE"}, PROP_QUOTED_PRINTABLE, "malL==0D 100=", "malL=\r 100="},
        {{"ENCODING=BASE64"}, PROP_BASE64, "V29yaw==", "Work"},
        {{"ENCODING=BASE64"}, PROP_BASE64, "not base64!", "not base64!"},
        {{"CHARSET=SHIFT_JIS", "ENCODING=QUOTED-PRINTABLE"}, PROP_QUOTED_PRINTABLE | PROP_CHARSET, "=83=5C",
         "\xE3\x82\xBD"},
        {{}, 0, "m\xF6" "chen", "m\xC3\xB6" "chen"},                // not UTF-8: Windows-1252
        {{}, 0, "m\xC3\xB6" "chen", "m\xC3\xB6" "chen"},            // UTF-8 without a CHARSET
        {{}, 0, "a\\;b\\,c\\\\d\\ne\\x", "a;b,c\\d\r\ne\\x"},  // a line break as the records hold it
    };
    // clang-format on
    for (const auto &row : rows) {
        vcal::ObjectPtr rec(vcal::NewObject());
        // Index 8 is slot 9, the title.
        tKAVO_PropNode *node = vcal::AppendNode(rec.get(), 8);
        node->flags = row.flags;
        for (const auto &p : row.params) ASSERT_TRUE(vcal::AppendParam(node, p));
        ASSERT_TRUE(vcal::AppendValue(node, row.value));
        EXPECT_EQ(PROP_GetValueUtf8(node, 0), row.text) << row.value;
    }
    EXPECT_EQ(PROP_GetValueUtf8(nullptr, 0), "");
    // One blank replaces each control character, so CR LF leaves two blanks, and the escape
    // character adds one to the blank before it. The rest of the terminal sequence stays as
    // harmless text.
    EXPECT_EQ(vcal::OnOneLine("two\r\nlines\tand \x1B[31m"), "two  lines and  [31m");
}

}  // namespace
