// Every vCalendar sample through the reader: what a sound reader makes of
// each, including the ones that are damaged on purpose.
#include <gtest/gtest.h>

#include "host/vcal/reader.h"
#include "tests/host/vcal_test_util.h"

namespace {

// Runs each sample file through ReadVCalendar and holds the result against a table row, either the
// numbers of events and tasks or the line and wording of the refusal. The rows feed a
// parameterized suite, so every file becomes a test of its own, named by CaseName. A separate test
// then looks inside three of the samples and checks that values and flags arrive as they stood in
// the file, with quoted-printable escapes still undecoded.
struct SampleCase {
    const char *file;
    int events;  // -1: the file is refused
    // Not compared when events is -1, since the test returns before the counts.
    int tasks;
    int error_line;     // line named by the refusal
    const char *error;  // part of the refusal message
};

// Junk outside the VCALENDAR objects is passed over; property names and
// "vERSION" compare without regard to case; a VERSION of 1.x is accepted.
// A property line cut in two without a fold (p990) and an item left open are
// refused: importing them would lose or misplace data.
const SampleCase kSamples[] = {
    {"epoc-qp-iso-8859-1-summary.vcs", 1, 0, 0, ""},
    {"gnome-calendar-pilot-version-1.1.4.vcs", 4, 0, 0, ""},
    {"korganizer-3.4-all-legacy-rules.vcs", 13, 0, 0, ""},
    {"korganizer-monthly-last-thursday-until.vcs", 1, 0, 0, ""},
    {"korganizer-yearly-by-day-count.vcs", 1, 0, 0, ""},
    {"malformed-junk-line-before-begin.vcs", 1, 0, 0, ""},
    {"malformed-lowercase-version-empty-events.vcs", 3, 0, 0, ""},
    {"malformed-unterminated-vevent.vcs", -1, 0, 4, "END:VCALENDAR inside VEVENT begun at line 3"},
    {"nokia-9110-monthly-dalarm-aalarm.vcs", 1, 0, 0, ""},
    {"nokia-9110-workdays-forever.vcs", 1, 0, 0, ""},
    {"outlook-2000-long-qp-description.vcs", 1, 0, 0, ""},
    {"outlook-2007-qp-soft-breaks.vcs", 1, 0, 0, ""},
    {"palm-biweekly-four-days-until.vcs", 1, 0, 0, ""},
    {"palm-todo-completed-qp-attach.vcs", 0, 1, 0, ""},
    {"psion-epoc-er5-all-events.vcs", 14, 9, 0, ""},
    {"qp-utf8-soft-line-breaks.vcs", 1, 0, 0, ""},
    {"shift-jis-qp-description.vcs", 1, 0, 0, ""},
    {"sony-ericsson-k770-yearly-forever.vcs", 2, 0, 0, ""},
    {"sony-ericsson-p990-daylight-monthly-pos.vcs", -1, 0, 21, "property line without ':'"},
    {"sony-ericsson-todo-empty-due-alarms.vcs", 0, 1, 0, ""},
    {"symbian-legacy-grammar-stress.vcs", 1, 0, 0, ""},
    {"symbian-recurring-todo-exdate.vcs", 0, 3, 0, ""},
    {"symbian-todos-due-completed.vcs", 0, 7, 0, ""},
    {"web-export-qp-utf8-daily-until.vcs", 1, 0, 0, ""},
};

class VcalSamples : public testing::TestWithParam<SampleCase> {};

TEST_P(VcalSamples, ReadsAsExpected) {
    const SampleCase &c = GetParam();
    std::string text = vcaltest::ReadFile(std::string(KAVO_SAMPLES_DIR) + "/vcs/" + c.file);
    // ReadFile gives an empty string for a file it cannot open, so a missing sample stops here
    // under its own name and not as a puzzling count.
    ASSERT_FALSE(text.empty()) << c.file;
    std::vector<vcal::ObjectPtr> records;
    vcal::ReadError error;
    bool ok = vcal::ReadVCalendar(text, records, error);
    if (c.events < 0) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(error.line, c.error_line);
        EXPECT_NE(error.message.find(c.error), std::string::npos) << error.message;
        // A refusal is all or nothing: no item read before the bad line may be left in records.
        EXPECT_TRUE(records.empty());
        return;
    }
    ASSERT_TRUE(ok) << error.Describe();
    int events = 0, tasks = 0;
    // The conditional picks the counter that ++ raises. Whatever is not an event counts as a task,
    // so the 23 records of the psion sample must split into 14 and 9.
    for (const auto &r : records) (r->item_kind == KAVO_ITEM_EVENT ? events : tasks)++;
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(tasks, c.tasks);
}

std::string CaseName(const testing::TestParamInfo<SampleCase> &info) {
    std::string name = info.param.file;
    // Cuts at the last dot only, so korganizer-3.4-all-legacy-rules.vcs keeps its 3.4 and ends up
    // as korganizer_3_4_all_legacy_rules. Googletest needs unique names of letters, digits and
    // underscores.
    name = name.substr(0, name.rfind('.'));
    for (char &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, VcalSamples, testing::ValuesIn(kSamples), CaseName);

TEST(VcalSampleDetails, QuotedPrintableSamplesKeepTheirWireText) {
    std::vector<vcal::ObjectPtr> records;
    vcal::ReadError error;
    std::string dir = std::string(KAVO_SAMPLES_DIR) + "/vcs/";
    ASSERT_TRUE(vcal::ReadVCalendar(vcaltest::ReadFile(dir + "qp-utf8-soft-line-breaks.vcs"), records, error));
    // Slots count from 1 here, so slot 3 is the same list as fields[2] below.
    auto description = vcaltest::SlotValues(*records[0], 3);
    ASSERT_EQ(description.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(description[0].rfind("L=C3=B6remips=C3=BCmd", 0), 0u);
    EXPECT_EQ(description[0].find("=\r"), std::string::npos);
    EXPECT_NE(description[0].find("c=C3=B6nsectet=C3=BCer=C3=A4dipiscingelit"), std::string::npos);
    // Compared for equality, so a further flag bit would fail as well as a missing one.
    EXPECT_EQ(records[0]->fields[2]->flags, PROP_QUOTED_PRINTABLE | PROP_CHARSET);

    ASSERT_TRUE(vcal::ReadVCalendar(vcaltest::ReadFile(dir + "epoc-qp-iso-8859-1-summary.vcs"), records, error));
    // The same vector goes into every read, and records[0] must now come from this file, so the
    // check relies on a read replacing the earlier contents.
    EXPECT_EQ(vcaltest::SlotValues(*records[0], 9), std::vector<std::string>{"m=F6chen"});

    ASSERT_TRUE(vcal::ReadVCalendar(vcaltest::ReadFile(dir + "sony-ericsson-k770-yearly-forever.vcs"), records, error));
    EXPECT_EQ(vcaltest::SlotValues(*records[1], 14), std::vector<std::string>{"YM1 #0"});
    EXPECT_EQ(vcaltest::SlotValues(*records[1], 12), std::vector<std::string>{"19850519T090000Z"});
    EXPECT_EQ(vcaltest::SlotValues(*records[1], 13), std::vector<std::string>{"19850519T090000Z"});
}

}  // namespace
