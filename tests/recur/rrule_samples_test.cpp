// Real legacy rules: every RRULE and EXRULE value of the vCalendar 1.0
// sample files parses, and its mapped RRULE text is accepted by libical.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libical/ical.h>

#include "recur/rrule_map.h"
#include "recur/rule_parse.h"
#include "tests/recur/prop_chain.h"

namespace {

namespace fs = std::filesystem;

struct SampleRule {
    std::string file;
    std::string text;
};

// Values of RRULE and EXRULE lines (a line per value in these files).
std::vector<SampleRule> SampleRules() {
    std::vector<SampleRule> rules;
    const fs::path dir = fs::path(KAVO_SAMPLES_DIR) / "vcs";
    if (!fs::is_directory(dir)) return rules;
    for (const auto &entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("RRULE", 0) != 0 && line.rfind("EXRULE", 0) != 0) continue;
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            rules.push_back({entry.path().filename().string(), line.substr(colon + 1)});
        }
    }
    return rules;
}

// Values that are no legacy rule at all, and what the parser answers.
const std::map<std::string, int> kMalformed = {
    // A mail address where the rule should be: its first token is no frequency.
    {"MAILTO:reinhold@kainhofer.com#17", ERG_ERR_SYNTAX},
};

// Values whose rule has no iCalendar form, so nothing is mapped.
bool HasNoICalendarForm(const std::string &text) {
    return text.empty() || (text[0] == 'M' && text.size() > 1 && text[1] >= '0' && text[1] <= '9');
}

TEST(SampleRules, ParseAndMapToRRulesThatLibicalReads) {
    const std::vector<SampleRule> rules = SampleRules();
    if (rules.empty()) GTEST_SKIP() << "no samples under " << KAVO_SAMPLES_DIR;
    EXPECT_GE(rules.size(), 40u);
    int mapped = 0;
    for (const SampleRule &rule : rules) {
        SCOPED_TRACE(rule.file + ": '" + rule.text + "'");
        ERG_Rule parsed;
        const auto malformed = kMalformed.find(rule.text);
        const int expected = malformed == kMalformed.end() ? ERG_OK : malformed->second;
        ASSERT_EQ(ERG_Parse(rule.text.c_str(), &parsed), expected);
        ERG_FreeRule(&parsed);

        recur_test::Field field(rule.text.c_str());
        std::string out;
        ASSERT_EQ(wincal_FilliCalendarRRule(out, field.first), expected == ERG_OK ? 1 : 0);
        if (expected != ERG_OK || HasNoICalendarForm(rule.text)) {
            EXPECT_EQ(out, "");
            continue;
        }
        icalerror_clear_errno();
        const icalrecurrencetype r = icalrecurrencetype_from_string(out.c_str());
        EXPECT_NE(r.freq, ICAL_NO_RECURRENCE) << out;
        EXPECT_EQ(icalerrno, ICAL_NO_ERROR) << out;
        ++mapped;
    }
    EXPECT_GT(mapped, 30);
}

TEST(SampleRules, KnownRulesMapAsExpected) {
    struct Case {
        const char *legacy, *rrule;
    };
    for (const Case &c : {
             Case{"MP3 1- TH 20061231T000000", "FREQ=MONTHLY;INTERVAL=3;BYDAY=-1TH;UNTIL=20061231T000000"},
             Case{"MP1 1+ TH 21001231T000000", "FREQ=MONTHLY;BYDAY=1TH;UNTIL=21001231T000000"},
             Case{"D1 20100228T083000Z", "FREQ=DAILY;INTERVAL=1;UNTIL=20100228T083000Z"},
             Case{"W2 SU TU TH SA 19991130T000000", "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,TU,TH,SA;UNTIL=19991130T000000"},
             Case{"YD1 141 #17", "FREQ=YEARLY;COUNT=17;BYYEARDAY=141"},
             Case{"MP1 11+MO 2+ TU WE #10 20030105T090000Z", "FREQ=MONTHLY;COUNT=2"},
             Case{"W1 MO TU WE TH FR #0", "FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,TU,WE,TH,FR"},
         }) {
        recur_test::Field field(c.legacy);
        std::string out;
        EXPECT_EQ(wincal_FilliCalendarRRule(out, field.first), 1) << c.legacy;
        EXPECT_EQ(out, c.rrule) << c.legacy;
    }
}

}  // namespace
