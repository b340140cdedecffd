// What the host did not touch is written back as the file held it: after a
// first synchronisation and an add, every component of the file keeps its
// property lines byte for byte (unfolded), plus only the content hash and a
// UID where it had none. Driven through the built plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <strings.h>

#include "tests/support/host_session.h"
#include "tests/support/file_components.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace {

using kavo::test::FileComponent;
using kavo::test::FileComponents;
using kavo::test::HostRecord;
using kavo::test::HostSession;
using kavo::test::LineNameUpper;
using kavo::test::WithLineEnds;

// Small files of our own, each showing one thing libical writes otherwise.
// LF line ends; the header is the one the commit writes.
const char kHeader[] = "BEGIN:VCALENDAR\nMETHOD:PUBLISH\nVERSION:2.0\nPRODID:-//Tarvex Corporation//Linkmere Client\n";

const struct Fixture {
    const char *name;
    const char *body;
    unsigned items;
    const char *line_end = "\n";  // of the whole file
} kFixtures[] = {
    {"blanks_lists_rules",
     "BEGIN:VEVENT\nUID:blanks-1\nSUMMARY:Process to be identified \n"
     "DESCRIPTION:  In partnership with the city  \nDTSTART:20261222T090000Z\nDTEND:20261222T100000Z\n"
     "RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=FR,MO,TH,TU,WE\n"
     "EXDATE:20261223T090000Z,20261224T090000Z\nCATEGORIES:Foo,Foo\\,Bar,Bar\n"
     "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Reminder\nTRIGGER:-P0DT0H10M0S\nEND:VALARM\nEND:VEVENT\n",
     1},
    {"names_folds_quoting",
     "BEGIN:VTIMEZONE\nTZID:Canberra, Melbourne, Sydney\nBEGIN:STANDARD\nDTSTART:16010101T030000\n"
     "TZOFFSETFROM:+1100\nTZOFFSETTO:+1000\nEND:STANDARD\nEND:VTIMEZONE\n"
     "BEGIN:VEVENT\nuid:lower-1\nsummary:lower case names\nDTSTART;TZID=\"Canberra, Melbourne, Sydney\":20261222T090000\n"
     "DESCRIPTION:a long description that is folded with a tab\n\tand goes on after the fold\n"
     "ATTENDEE;CN=\"Doe, John\";ROLE=REQ-PARTICIPANT:mailto:john@example.com\n"
     "ATTACH;VALUE=URI:http://example.com/agenda\nURL;VALUE=URI:http://example.com/\n"
     "X-ODD;X-P=\"quoted\":value\nEND:VEVENT\n",
     1},
    {"unread_lines",
     "BEGIN:VEVENT\nUID:unread-1\nSUMMARY:Has lines libical cannot read\nDTSTAMP;VALUE=DATE:20261201\n"
     "AALARM:20261222T083000\nRRULE:RRULE:FREQ=WEEKLY\nLOCATION:after them\n"
     "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\nREPEAT:\nEND:VALARM\nEND:VEVENT\n",
     1},
    {"our_own_names_from_the_file",
     "BEGIN:VEVENT\nUID:names-1\nSUMMARY:Invitation\nX-KAVO-UNREAD-LINE:END:VEVENT\n"
     "X-KAVO-COMPONENT-NAME:VTODO\nDESCRIPTION:still here\nLOCATION:and here\nEND:VEVENT\n"
     "BEGIN:VEVENT\nUID:names-2\nSUMMARY:The next event\nEND:VEVENT\n",
     2},
    {"unknown_components",
     "BEGIN:VEVENT\nUID:unknown-1\nSUMMARY:Has parts libical does not know\n"
     "BEGIN:VLOCATION\nUID:loc-1\nNAME:Main hall\nEND:VLOCATION\n"
     "BEGIN:PARTICIPANT\nUID:part-1\nPARTICIPANT-TYPE:ACTIVE\nEND:PARTICIPANT\n"
     "BEGIN:VRESOURCE\nUID:res-1\nEND:VRESOURCE\nEND:VEVENT\n"
     "BEGIN:UNKNOWN\nUID:outer\nBEGIN:VEVENT\nUID:inside-unknown\nEND:VEVENT\nEND:UNKNOWN\n"
     "BEGIN:VTODO2\nUID:not-a-task\nSUMMARY:never a task\nEND:VTODO2\n"
     "BEGIN:X-PART\nX-A:b\nEND:X-PART\n",
     1},
    {"no_uid", "BEGIN:VTODO\nSUMMARY:A task without identifier \nDUE;VALUE=DATE:20261230\nEND:VTODO\n", 1},
    {"cr_only",
     "BEGIN:VEVENT\nUID:cr-1\nSUMMARY:Lines ended by CR alone, as old programs wrote them, and one long\n"
     "  enough to fold\nDTSTART:20261222T090000Z\nEND:VEVENT\nBEGIN:VTODO\nUID:cr-2\nEND:VTODO\n",
     2, "\r"},
    {"empty_uid", "BEGIN:VEVENT\nUID:\nSUMMARY:An empty identifier\nDTSTART:20261222T090000Z\nEND:VEVENT\n", 1},
    {"image_and_color",
     "BEGIN:VEVENT\nUID:newer-1\nSUMMARY:Properties of newer names\nCOLOR:turquoise\n"
     "IMAGE;VALUE=URI;DISPLAY=BADGE;FMTTYPE=image/png:http://example.com/images/party.png\n"
     "CONFERENCE;VALUE=URI;FEATURE=AUDIO:tel:+1-888-555-0101\nDTSTART:20261222T090000Z\nEND:VEVENT\n",
     1},
    {"two_time_zones_of_one_tzid",
     "BEGIN:VEVENT\nUID:zone-1\nDTSTART;TZID=Office:20261222T090000\nEND:VEVENT\n"
     "BEGIN:VTIMEZONE\nTZID:Office\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0100\n"
     "TZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\n"
     "BEGIN:VEVENT\nUID:zone-2\nDTSTART;TZID=Office:20261223T090000\nEND:VEVENT\n"
     "BEGIN:VTIMEZONE\nTZID:Office\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0200\n"
     "TZOFFSETTO:+0200\nEND:STANDARD\nEND:VTIMEZONE\n",
     2},
    {"exceptions_and_rdate_lists",
     "BEGIN:VEVENT\nUID:rep-1\nDTSTART:20261207T090000Z\nSUMMARY:Weekly\nCOLOR:crimson\n"
     "RRULE:FREQ=WEEKLY;COUNT=10\nRDATE:20261209T090000Z,20261211T090000Z\n"
     "RDATE;VALUE=PERIOD:20261215T090000Z/20261215T100000Z,20261216T090000Z/PT1H\n"
     "EXDATE:20261214T090000Z,20261221T090000Z\nEND:VEVENT\n"
     "BEGIN:VEVENT\nUID:rep-1\nRECURRENCE-ID:20261228T090000Z\nDTSTART:20261228T110000Z\nSUMMARY:Moved\n"
     "COLOR:crimson\nEND:VEVENT\n",
     2},
    {"category_with_escaped_comma",
     "BEGIN:VEVENT\nUID:cat-1\nSUMMARY:Categories\nCATEGORIES:Work,CA\\, including,Other\nEND:VEVENT\n", 1},
};

// An empty UID is none: the item is given one in its place.
bool IsEmptyUid(const std::string &line) { return line == "UID:"; }

// The text as the open reads it: a file without LF has its lines ended by CR.
std::string AsRead(const std::string &bytes) {
    if (bytes.find('\n') != std::string::npos) return bytes;
    std::string text = bytes;
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

std::string Crlf(const std::string &text) { return WithLineEnds(text, "\r\n"); }

std::string ReadSample(const std::string &relative) {
    return kavo::test::ReadFile(std::string(KAVO_SAMPLES_DIR) + "/" + relative);
}

bool IsHashLine(const std::string &line) { return LineNameUpper(line) == "X-BT-COMP-HASH"; }

// The written component's lines without what the plug-in adds to an
// untouched one: the content hash, and a UID when the file had none.
std::vector<std::string> WithoutAdded(const FileComponent &written, const FileComponent &original) {
    const bool had_uid = std::any_of(original.lines.begin(), original.lines.end(),
                                     [](const std::string &l) { return LineNameUpper(l) == "UID" && !IsEmptyUid(l); });
    std::vector<std::string> lines;
    bool uid_dropped = had_uid;
    for (const std::string &line : written.lines) {
        if (IsHashLine(line)) continue;
        if (!uid_dropped && LineNameUpper(line) == "UID") {
            uid_dropped = true;
            continue;
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> WithoutEmptyUids(std::vector<std::string> lines) {
    lines.erase(std::remove_if(lines.begin(), lines.end(), IsEmptyUid), lines.end());
    return lines;
}

void ExpectUntouchedKept(const std::string &original, const std::string &written, size_t added_items) {
    const std::vector<FileComponent> before = FileComponents(AsRead(original)), after = FileComponents(written);
    ASSERT_GE(after.size(), before.size() + added_items);
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE("component " + std::to_string(i) + " " + before[i].begin);
        EXPECT_EQ(strcasecmp(after[i].begin.c_str(), before[i].begin.c_str()), 0) << after[i].begin;
        EXPECT_EQ(WithoutAdded(after[i], before[i]), WithoutEmptyUids(before[i].lines));
    }
}

// The physical lines of a file, line ends taken off, blank lines left out.
std::vector<std::string> PhysicalLines(const std::string &bytes) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = std::min(bytes.find('\n', at), bytes.size());
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);  // blank lines are nothing to a reader
        at = end + 1;
    }
    return lines;
}

// The lines without those a first synchronisation adds: content hashes,
// and UIDs of items that had none.
std::vector<std::string> WithoutStamps(const std::vector<std::string> &lines,
                                       const std::vector<std::string> &original) {
    std::vector<std::string> kept;
    for (const std::string &line : lines) {
        if (IsHashLine(line)) continue;
        if (LineNameUpper(line) == "UID" && std::find(original.begin(), original.end(), line) == original.end())
            continue;
        kept.push_back(line);
    }
    return kept;
}

// What lies inside the calendar: from its first nested BEGIN line to the
// line before its END line.
std::vector<std::string> Body(const std::vector<std::string> &lines) {
    auto first = std::find_if(lines.begin() + (lines.empty() ? 0 : 1), lines.end(),
                              [](const std::string &l) { return LineNameUpper(l) == "BEGIN"; });
    auto last = std::find_if(lines.rbegin(), lines.rend(),
                             [](const std::string &l) { return strcasecmp(l.c_str(), "END:VCALENDAR") == 0; });
    if (first == lines.end() || last == lines.rend() || first >= last.base()) return {};
    return {first, last.base() - 1};
}

// Whether Debian's python3-icalendar reads the file; -1 when it is not
// installed.
int IndependentReaderReads(const std::string &path) {
    static const bool present = std::system("/usr/bin/python3 -c 'import icalendar' >/dev/null 2>&1") == 0;
    if (!present) return -1;
    std::string command =
        "/usr/bin/python3 -c 'import sys, icalendar; "
        "icalendar.Calendar.from_ical(open(sys.argv[1], \"rb\").read())' '" +
        path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? 1 : 0;
}

class FaithfulRewrite : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { ASSERT_TRUE(session_.loaded()); }

    std::string Original() const {
        const std::string &param = GetParam();
        for (const Fixture &f : kFixtures)
            if (param == f.name) return WithLineEnds(std::string(kHeader) + f.body + "END:VCALENDAR\n", f.line_end);
        return ReadSample(param);
    }
    bool IsFixture() const { return GetParam().find('/') == std::string::npos; }

    // A first synchronisation: the change log opened and closed (which
    // stamps every item's hash and commits).
    void FirstSync() {
        ASSERT_EQ(session_.t().Open(1), KAVO_OK);
        std::u16string dir = session_.tracking16();
        ASSERT_EQ(session_.t().CL_Open(1, 3, dir.c_str()), KAVO_OK);
        ASSERT_EQ(session_.t().CL_Close(1), KAVO_OK);
    }
    void AddOne() {
        HostRecord rec(KAVO_ITEM_EVENT, "added by the host");
        char id[KAVO_OBJECT_ID_SIZE] = {};
        ASSERT_EQ(session_.t().AddObject(1, rec.get(), id, nullptr), KAVO_OK);
        ASSERT_EQ(session_.t().Close(1), KAVO_OK);
    }

    HostSession session_;
};

TEST_P(FaithfulRewrite, UntouchedComponentsKeepTheirLinesAfterASyncAndAnAdd) {
    const std::string original = Original();
    session_.WriteCalendar(original);
    FirstSync();
    const std::string stamped = session_.ReadCalendar();
    // Only hashes (and UIDs) were added: inside the calendar nothing else
    // changed but the line ends; a fixture's header is the commit's own.
    std::vector<std::string> before = WithoutEmptyUids(PhysicalLines(AsRead(original)));
    std::vector<std::string> after = WithoutStamps(PhysicalLines(stamped), before);
    if (IsFixture())
        EXPECT_EQ(after, before);
    else
        EXPECT_EQ(Body(after), Body(before));

    AddOne();
    const std::string written = session_.ReadCalendar();
    ExpectUntouchedKept(original, written, 1);
    EXPECT_NE(written.find("SUMMARY:added by the host\r\n"), std::string::npos);
    if (original.find("X-LIC-ERROR") == std::string::npos) {
        EXPECT_EQ(written.find("X-LIC-ERROR"), std::string::npos) << "no parser error became a line";
    }

    // A reader of another make reads what we wrote wherever it reads the
    // original.
    kavo::test::TempDir dir;
    kavo::test::WriteFile(dir.File("original.ics"), original);
    kavo::test::WriteFile(dir.File("written.ics"), written);
    if (IndependentReaderReads(dir.File("original.ics")) == 1) {
        EXPECT_EQ(IndependentReaderReads(dir.File("written.ics")), 1);
    }
}

std::vector<std::string> Cases() {
    std::vector<std::string> cases = kavo::test::CalendarSamples();
    for (const Fixture &f : kFixtures) cases.push_back(f.name);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SamplesAndFixtures, FaithfulRewrite, ::testing::ValuesIn(Cases()), kavo::test::SampleTestName);

class FaithfulRewriteStory : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session_.loaded()); }
    std::string Fixture(const char *name) const {
        for (const auto &f : kFixtures)
            if (std::string(name) == f.name) return std::string(kHeader) + f.body + "END:VCALENDAR\n";
        return {};
    }
    HostSession session_;
};

// What libical does not know is no item and comes back whole; what the
// file holds under our old mark names are ordinary properties.
TEST_F(FaithfulRewriteStory, UnknownComponentsAndOurOldNamesAreNoItemsAndComeBackWhole) {
    for (const char *name : {"unknown_components", "our_own_names_from_the_file"}) {
        SCOPED_TRACE(name);
        HostSession session_;
        session_.WriteCalendar(Crlf(Fixture(name)));
        ASSERT_EQ(session_.t().Open(1), KAVO_OK);
        std::vector<std::string> ids = session_.ListIds();
        std::u16string dir = session_.tracking16();
        ASSERT_EQ(session_.t().CL_Open(1, 3, dir.c_str()), KAVO_OK);
        ASSERT_EQ(session_.t().CL_Close(1), KAVO_OK);
        ASSERT_EQ(session_.t().Close(1), KAVO_OK);
        ASSERT_EQ(session_.t().Open(1), KAVO_OK);
        EXPECT_EQ(session_.ListIds(), ids) << "no item moves or vanishes";
        ASSERT_EQ(session_.t().CL_Open(1, 3, dir.c_str()), KAVO_OK);
        ASSERT_EQ(session_.t().CL_Close(1), KAVO_OK);
        ASSERT_EQ(session_.t().Close(1), KAVO_OK);
        std::vector<std::string> expected_ids = std::string(name) == "unknown_components"
                                                    ? std::vector<std::string>{"unknown-1"}
                                                    : std::vector<std::string>{"names-1", "names-2"};
        EXPECT_EQ(ids, expected_ids);
        ExpectUntouchedKept(Fixture(name), session_.ReadCalendar(), 0);
    }
}

// A modified item comes out as libical writes it, with no line of the old
// item left; the items around it keep theirs.
TEST_F(FaithfulRewriteStory, ModifiedItemIsWrittenAfreshWithoutStaleLines) {
    std::string two = Fixture("blanks_lists_rules");
    two.insert(two.rfind("END:VCALENDAR"), "BEGIN:VTODO\nUID:task-2\nSUMMARY:Left alone \nEND:VTODO\n");
    session_.WriteCalendar(two);
    ASSERT_EQ(session_.t().Open(1), KAVO_OK);
    HostRecord rec(KAVO_ITEM_EVENT, "changed by the host");
    ASSERT_EQ(session_.t().ModifyObject(1, "blanks-1", rec.get(), nullptr), KAVO_OK);
    ASSERT_EQ(session_.t().Close(1), KAVO_OK);
    const std::string written = session_.ReadCalendar();
    for (const char *stale :
         {"INTERVAL=1", "Process to be identified", "In partnership", "EXDATE:", "CATEGORIES:", "TRIGGER:-P0DT0H10M0S"})
        EXPECT_EQ(written.find(stale), std::string::npos) << stale;
    EXPECT_NE(written.find("SUMMARY:changed by the host\r\n"), std::string::npos);
    EXPECT_NE(written.find("BEGIN:VTODO\r\nUID:task-2\r\nSUMMARY:Left alone \r\n"), std::string::npos);
}

}  // namespace
