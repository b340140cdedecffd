// Legacy rule texts: whatever parses is written back, and what is written
// parses again to the same tree and is written the same way. The RRULE
// text mapped from a rule is one that libical reads, and that recurrence
// maps back to legacy text without leaking.
#include <cstdlib>
#include <cstdio>
#include <string>

#include <libical/ical.h>

#include "kavo/kavolib_test.h"
#include "recur/rrule_map.h"
#include "recur/rule_generate.h"
#include "recur/rule_parse.h"
#include "tests/recur/prop_chain.h"
#include "tests/recur/rule_dump.h"

namespace {

[[noreturn]] void Fail(const char *what, const std::string &a, const std::string &b) {
    std::fprintf(stderr, "round trip broken: %s\n  first:  %s\n  second: %s\n", what, a.c_str(), b.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const int64_t live = KAVO_TestLiveBlocks();

    ERG_Rule rule{};
    if (ERG_Parse(text.c_str(), &rule) == ERG_OK) {
        char out[ERG_TEXT_SIZE];
        if (ERG_Generate(&rule, out) == ERG_OK) {
            ERG_Rule again{};
            if (ERG_Parse(out, &again) != ERG_OK) Fail("generated text does not parse", text, out);
            if (recur_test::Dump(again) != recur_test::Dump(rule))
                Fail("tree differs", recur_test::Dump(rule), recur_test::Dump(again));
            char out_again[ERG_TEXT_SIZE];
            if (ERG_Generate(&again, out_again) != ERG_OK || std::string(out) != out_again)
                Fail("text differs", out, out_again);
            ERG_FreeRule(&again);
        } else if (out[0] != '\0') {
            Fail("failed generation left text", text, out);
        }
        ERG_FreeRule(&rule);
    }
    if (KAVO_TestLiveBlocks() != live) Fail("rule blocks leaked", text, "");

    {
        recur_test::Field field(text.c_str());
        std::string rrule;
        if (wincal_FilliCalendarRRule(rrule, field.first) == 1 && !rrule.empty()) {
            icalerror_clear_errno();
            const icalrecurrencetype recurrence = icalrecurrencetype_from_string(rrule.c_str());
            if (recurrence.freq == ICAL_NO_RECURRENCE) Fail("mapped RRULE unreadable", text, rrule);
            icalerror_clear_errno();
            recur_test::Field back;
            wincal_FillVCalendarRRule(icaltime_from_string("20260615T093000"), recurrence, &back.first);
        }
    }
    if (KAVO_TestLiveBlocks() != live) Fail("mapping blocks leaked", text, "");
    return 0;
}
