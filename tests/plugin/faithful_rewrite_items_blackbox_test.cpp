// The calendar read as libical reads it and written as it was read, through
// the built plug-in: items behind every boundary line libical accepts stay
// items commit after commit; an item with an empty UID ends with one UID;
// properties libical knows by newer names, the components' places and the
// lines of a repeating event with its exceptions are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/host_session.h"
#include "tests/support/file_components.h"

namespace {

using kavo::test::Count;
using kavo::test::FileComponents;
using kavo::test::HostRecord;
using kavo::test::HostSession;
using kavo::test::LineNameUpper;
using kavo::test::SplitLines;
using kavo::test::WithLineEnds;

class StoreRounds : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session_->loaded()); }
    // A calendar and tracking folder of its own for the next case.
    void Fresh() {
        holder_.reset();
        holder_ = std::make_unique<HostSession>();
    }
    // A synchronisation (which stamps and commits) and a close.
    void SyncAndClose() {
        ASSERT_EQ(session_->t().Open(1), KAVO_OK);
        const std::u16string dir = session_->tracking16();
        ASSERT_EQ(session_->t().CL_Open(1, 3, dir.c_str()), KAVO_OK);
        ASSERT_EQ(session_->t().CL_Close(1), KAVO_OK);
        ASSERT_EQ(session_->t().Close(1), KAVO_OK);
    }
    std::string AddAndClose(const std::string &summary) {
        EXPECT_EQ(session_->t().Open(1), KAVO_OK);
        HostRecord rec(KAVO_ITEM_EVENT, summary);
        char id[KAVO_OBJECT_ID_SIZE] = {};
        EXPECT_EQ(session_->t().AddObject(1, rec.get(), id, nullptr), KAVO_OK);
        EXPECT_EQ(session_->t().Close(1), KAVO_OK);
        return id;
    }
    std::vector<std::string> Ids() {
        EXPECT_EQ(session_->t().Open(1), KAVO_OK);
        std::vector<std::string> ids = session_->ListIds();
        EXPECT_EQ(session_->t().Close(1), KAVO_OK);
        return ids;
    }
    // Every item libical reads is listed, and stays listed over rounds of
    // synchronisations and an add.
    void ExpectItemsStay(const std::string &bytes, std::vector<std::string> ids, const std::string &what) {
        SCOPED_TRACE(what);
        session_->WriteCalendar(bytes);
        EXPECT_EQ(Ids(), ids);
        for (int round = 0; round < 3; ++round) {
            SyncAndClose();
            if (round == 1) ids.push_back(AddAndClose("added in round " + std::to_string(round)));
            EXPECT_EQ(Ids(), ids) << "after round " << round << ":\n" << session_->ReadCalendar();
        }
    }
    std::unique_ptr<HostSession> holder_ = std::make_unique<HostSession>();
    std::unique_ptr<HostSession> &session_ = holder_;
};

using BoundaryLines = StoreRounds;

TEST_F(BoundaryLines, ItemsBehindEveryBoundaryFormLibicalReadsStayItems) {
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"a blank after VCALENDAR",
         "BEGIN:VCALENDAR \r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:b-1\r\nSUMMARY:one\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"a tab after VEVENT",
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\t\r\nUID:b-1\r\nSUMMARY:one\r\nEND:VEVENT\t\r\nEND:VCALENDAR\r\n"},
        {"CR alone",
         "BEGIN:VCALENDAR\rVERSION:2.0\rBEGIN:VEVENT\rUID:b-1\rSUMMARY:a summary long enough to be folded by the "
         "writer, more than\r  seventy-eight bytes\rEND:VEVENT\rEND:VCALENDAR\r"},
        {"CR CR LF",
         "BEGIN:VCALENDAR\r\r\nBEGIN:VEVENT\r\r\nUID:b-1\r\r\nSUMMARY:one\r\r\n folded\r\r\nEND:VEVENT\r\r\n"
         "END:VCALENDAR\r\r\n"},
    };
    for (const auto &c : cases) ExpectItemsStay(c.bytes, {"b-1"}, c.what);
}

// A line that begins with a blank after an empty line is a line of its own
// (libical never continues an empty line): it is kept as text, written after
// an empty line again, and does not join the line written before it, which
// turned a BEGIN line into an unknown component and lost its item.
TEST_F(BoundaryLines, ALineBeginningWithABlankAfterAnEmptyLineStaysItsOwnLine) {
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"after BEGIN", "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\n\n R\nUID:b-1\nEND:VEVENT\nEND:VCALENDAR\n"},
        {"after a property",
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:b-1\r\nX-A:1\r\n\r\n T0018;CN=\"x\":y\r\n"
         "SUMMARY:one\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"a tab, before END", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:b-1\n\n\tR\nEND:VEVENT\nEND:VCALENDAR\n"},
    };
    for (const auto &c : cases) {
        Fresh();
        ExpectItemsStay(c.bytes, {"b-1"}, c.what);
        const std::string written = session_->ReadCalendar();
        EXPECT_NE(written.find("\r\n\r\n"), std::string::npos) << c.what << ":\n" << written;
    }
    // The shortest such calendar: an item without a UID, and ends without line feeds.
    Fresh();
    session_->WriteCalendar("BEGIN:VCALENDAR\nBEGIN:VEVENT\n\n R\nEND:\nEND:");
    const std::vector<std::string> ids = Ids();
    ASSERT_EQ(ids.size(), 1u);
    SyncAndClose();
    EXPECT_EQ(Ids(), ids) << session_->ReadCalendar();
    const std::string added = AddAndClose("added");
    EXPECT_EQ(Ids(), (std::vector<std::string>{ids[0], added})) << session_->ReadCalendar();
}

// Random calendars: each boundary line in one of the forms libical reads as
// its name (blanks and tabs after it or after BEGIN and END, folds inside
// it, any letter case), and one line end for the whole file.
TEST_F(BoundaryLines, RandomBoundaryFormsAndLineEnds) {
    std::mt19937 rng(2026);
    auto pick = [&](std::initializer_list<const char *> forms) {
        std::vector<const char *> all(forms);
        return std::string(all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)]);
    };
    auto boundary = [&](const std::string &word, const std::string &name) {
        std::string line = pick({"", "", "lower"}) == "lower" ? std::string(word == "BEGIN" ? "begin" : "end") : word;
        line += pick({"", "", " ", "\t"}) + ":";
        line += name + pick({"", "", " ", "\t", " \t"});
        // A fold inside the name or the word.
        if (pick({"", "", "", "fold"}) == "fold") line.insert(2 + rng() % (line.size() - 2), "\n ");
        return line + "\n";
    };
    for (int i = 0; i < 12; ++i) {
        std::string text = boundary("BEGIN", "VCALENDAR") + "VERSION:2.0\n";
        std::vector<std::string> ids;
        for (int n = 0; n < 3; ++n) {
            const bool task = rng() % 3 == 0;
            const std::string kind = task ? "VTODO" : "VEVENT", uid = "r" + std::to_string(i) + "-" + std::to_string(n);
            text += boundary("BEGIN", kind) + "UID:" + uid + "\nSUMMARY:item " + uid + "\n";
            if (rng() % 2)
                text += boundary("BEGIN", "VALARM") + "ACTION:DISPLAY\nTRIGGER:-PT5M\n" + boundary("END", "VALARM");
            text += boundary("END", kind);
            ids.push_back(uid);
        }
        text += boundary("END", "VCALENDAR");
        const std::string end = pick({"\n", "\r\n", "\r", "\r\r\n"});
        Fresh();
        ExpectItemsStay(WithLineEnds(text, end), ids, "calendar " + std::to_string(i) + ":\n" + text);
        if (HasFailure()) break;
    }
}

using OneUid = StoreRounds;

// An empty UID is no identifier: the item is given one, in its place.
TEST_F(OneUid, AnEmptyUidIsGivenTheNewUidInPlace) {
    for (const char *empty : {"UID:", "UID;X-FROM=old:"}) {
        SCOPED_TRACE(empty);
        Fresh();
        session_->WriteCalendar(std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n") + empty +
                                "\r\nSUMMARY:empty uid\r\nDTSTART:20260105T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        const std::vector<std::string> ids = Ids();
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_EQ(ids[0].size(), 36u);
        SyncAndClose();
        const std::vector<std::string> lines = SplitLines(session_->ReadCalendar());
        const auto begin = std::find(lines.begin(), lines.end(), "BEGIN:VEVENT");
        ASSERT_NE(begin, lines.end());
        EXPECT_EQ(*(begin + 1), "UID:" + ids[0]) << "in the empty one's place";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string &l) { return LineNameUpper(l) == "UID"; }),
                  1);
        EXPECT_EQ(Ids(), ids) << "the same identifier when read again";
    }
}

// The same when another program changed the file meanwhile: the UID is
// given again on the file as that program left it, in the same place.
TEST_F(OneUid, AnEmptyUidIsGivenInPlaceAlsoWhenMerged) {
    const std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:\r\nSUMMARY:empty uid\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    session_->WriteCalendar(text);
    ASSERT_EQ(session_->t().Open(1), KAVO_OK);
    const std::vector<std::string> ids = session_->ListIds();
    ASSERT_EQ(ids.size(), 1u);
    std::string changed = text;
    changed.insert(changed.find("END:VCALENDAR"), "BEGIN:VTODO\r\nUID:theirs\r\nEND:VTODO\r\n");
    session_->WriteCalendar(changed);  // by another program, while the store is open
    ASSERT_EQ(session_->t().Close(1), KAVO_OK);
    const std::string written = session_->ReadCalendar();
    EXPECT_NE(written.find("BEGIN:VEVENT\r\nUID:" + ids[0] + "\r\nSUMMARY:empty uid\r\n"), std::string::npos)
        << written;
    EXPECT_EQ(Count(written, "UID:"), 2u) << written;
    EXPECT_EQ(Ids(), (std::vector<std::string>{ids[0], "theirs"}));
}

using WrittenAsRead = StoreRounds;

constexpr const char kRepeating[] =
    "BEGIN:VCALENDAR\nVERSION:2.0\n"
    "BEGIN:VTIMEZONE\nTZID:Europe/Berlin\nBEGIN:STANDARD\nDTSTART:19701025T030000\nTZOFFSETFROM:+0200\n"
    "TZOFFSETTO:+0100\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\nEND:STANDARD\nEND:VTIMEZONE\n"
    "BEGIN:VEVENT\nUID:rep-1\nDTSTAMP:20260101T000000Z\nDTSTART;TZID=Europe/Berlin:20260105T100000\n"
    "SUMMARY:Weekly with extras\nCOLOR:crimson\n"
    "IMAGE;VALUE=URI;DISPLAY=BADGE;FMTTYPE=image/png:http://example.com/images/party.png\n"
    "RRULE:FREQ=WEEKLY;COUNT=10\nRDATE;TZID=Europe/Berlin:20260107T100000,20260109T100000\n"
    "RDATE;VALUE=PERIOD:20260201T090000Z/20260201T100000Z,20260202T090000Z/PT1H\n"
    "EXDATE;TZID=Europe/Berlin:20260112T100000,20260119T100000\nCATEGORIES:Work,CA\\, including\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:rep-1\nRECURRENCE-ID;TZID=Europe/Berlin:20260126T100000\n"
    "DTSTART;TZID=Europe/Berlin:20260126T120000\nSUMMARY:Moved once\nCOLOR:crimson\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:rep-1\nRECURRENCE-ID;TZID=Europe/Berlin:20260202T100000\n"
    "DTSTART;TZID=Europe/Berlin:20260202T140000\nSUMMARY:Moved twice\nEND:VEVENT\n"
    "END:VCALENDAR\n";

// The lines inside the calendar (after its first `header` lines, before its
// last), hashes left out.
std::vector<std::string> Inside(const std::string &bytes, size_t header) {
    std::vector<std::string> lines = SplitLines(bytes), inside;
    for (size_t i = header; i + 1 < lines.size(); ++i)
        if (LineNameUpper(lines[i]) != "X-BT-COMP-HASH" && !lines[i].empty()) inside.push_back(lines[i]);
    return inside;
}

TEST_F(WrittenAsRead, RepeatingEventWithNewerPropertiesAndExceptionsKeepsEveryLine) {
    session_->WriteCalendar(WithLineEnds(kRepeating, "\r\n"));
    SyncAndClose();
    const std::string written = session_->ReadCalendar();
    EXPECT_EQ(Inside(written, 4), Inside(WithLineEnds(kRepeating, "\r\n"), 2));
    EXPECT_EQ(Count(written, "X-BT-COMP-HASH:"), 3u);
    EXPECT_NE(written.find("CATEGORIES:Work,CA\\, including\r\n"), std::string::npos);
}

// Two time zones of one TZID, each after the event that uses it: each keeps
// its place, and a new item goes at the end.
TEST_F(WrittenAsRead, ComponentsKeepTheirPlacesTimeZonesIncluded) {
    const std::string zone_a =
        "BEGIN:VTIMEZONE\nTZID:Office\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
        "TZOFFSETFROM:+0100\nTZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\n";
    std::string zone_b = zone_a;
    zone_b.replace(zone_b.find("+0100\nTZOFFSETTO:+0100"), 22, "+0200\nTZOFFSETTO:+0200");
    const std::string text =
        "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:tz-a\nDTSTART;TZID=Office:20260105T100000\n"
        "END:VEVENT\n" +
        zone_a + "BEGIN:VTODO\nUID:tz-b\nEND:VTODO\n" + zone_b + "BEGIN:VEVENT\nUID:tz-c\nEND:VEVENT\nEND:VCALENDAR\n";
    session_->WriteCalendar(WithLineEnds(text, "\r\n"));
    SyncAndClose();
    AddAndClose("added at the end");
    std::vector<std::string> order;
    for (const auto &component : FileComponents(session_->ReadCalendar()))
        if (component.begin != "BEGIN:STANDARD")
            order.push_back(component.begin + " " + (component.lines.empty() ? "" : component.lines[0]));
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.end() - 1),
              (std::vector<std::string>{"BEGIN:VEVENT UID:tz-a", "BEGIN:VTIMEZONE TZID:Office", "BEGIN:VTODO UID:tz-b",
                                        "BEGIN:VTIMEZONE TZID:Office", "BEGIN:VEVENT UID:tz-c"}));
    EXPECT_EQ(order.back().substr(0, 12), "BEGIN:VEVENT");
    const std::string written = session_->ReadCalendar();
    EXPECT_LT(written.find("TZOFFSETTO:+0100"), written.find("TZOFFSETTO:+0200")) << "the first definition first";
}

// A category holding an escaped comma reads back as one category, also when
// its item must be serialised: the file was removed while the store was
// open, and the commit writes the calendar anew from memory.
TEST_F(WrittenAsRead, EscapedCommaOfACategoryStaysEscaped) {
    session_->WriteCalendar(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:cat-1\r\nSUMMARY:Categories\r\n"
        "CATEGORIES:Work,CA\\, including\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(session_->t().Open(1), KAVO_OK);
    ASSERT_EQ(session_->ListIds().size(), 1u);
    std::filesystem::remove(session_->calendar_path());
    HostRecord rec(KAVO_ITEM_EVENT, "ours");
    char id[KAVO_OBJECT_ID_SIZE] = {};
    ASSERT_EQ(session_->t().AddObject(1, rec.get(), id, nullptr), KAVO_OK);
    ASSERT_EQ(session_->t().Close(1), KAVO_OK);
    const std::string written = session_->ReadCalendar();
    EXPECT_NE(written.find("CATEGORIES:CA\\, including\r\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("CATEGORIES:including"), std::string::npos) << written;
}

// Places hold over several commits of one session, after components were
// copied from the file whole (and the header before them changed length):
// a component libical does not know and a time zone stay between the items
// around them, and the items the host added follow all of them.
TEST_F(WrittenAsRead, PlacesHoldOverCommitsOfOneSession) {
    const std::string text =
        "BEGIN:VCALENDAR\nVERSION:2.0\nX-WR-CALNAME:" + std::string(300, 'n') +
        "\n"
        "BEGIN:VEVENT\nUID:p-1\nEND:VEVENT\nBEGIN:VLOCATION\nUID:loc-1\nEND:VLOCATION\nBEGIN:VEVENT\nUID:p-2\nEND:VEVENT\n"
        "BEGIN:VTIMEZONE\nTZID:Office\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0100\n"
        "TZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\nBEGIN:VEVENT\nUID:p-3\nEND:VEVENT\n"
        "BEGIN:VLOCATION\nUID:loc-2\nEND:VLOCATION\nEND:VCALENDAR\n";
    session_->WriteCalendar(WithLineEnds(text, "\r\n"));
    SyncAndClose();  // every item stamped: from now on the items are copied whole
    ASSERT_EQ(session_->t().Open(1), KAVO_OK);
    const std::u16string dir = session_->tracking16();
    ASSERT_EQ(session_->t().CL_Open(1, 3, dir.c_str()), KAVO_OK);
    for (const char *summary : {"first added", "second added"}) {
        HostRecord rec(KAVO_ITEM_EVENT, summary);
        char id[KAVO_OBJECT_ID_SIZE] = {};
        ASSERT_EQ(session_->t().AddObject(1, rec.get(), id, nullptr), KAVO_OK);
        if (summary[0] == 'f') {
            ASSERT_EQ(session_->t().CL_Close(1), KAVO_OK);  // the first commit
        }
    }
    ASSERT_EQ(session_->t().Close(1), KAVO_OK);  // the second
    std::vector<std::string> order;
    for (const auto &component : FileComponents(session_->ReadCalendar())) {
        if (component.begin == "BEGIN:STANDARD") continue;
        std::string first = component.lines.empty() ? "" : component.lines[0];
        for (const std::string &line : component.lines)
            if (LineNameUpper(line) == "SUMMARY") first = line;
        order.push_back(component.begin.substr(6) + " " + first);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"VEVENT UID:p-1", "VLOCATION UID:loc-1", "VEVENT UID:p-2",
                                               "VTIMEZONE TZID:Office", "VEVENT UID:p-3", "VLOCATION UID:loc-2",
                                               "VEVENT SUMMARY:first added", "VEVENT SUMMARY:second added"}));
}

}  // namespace
