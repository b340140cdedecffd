// Item lines: a line the clean-line test calls clean is one libical's
// parser reads without an error, into properties named as the line, and
// the text the test gives for it is libical's; a line the serialised-form
// test is sure of is clean, and libical writes the one property it makes
// of it back as the line folded. The first byte picks the component the
// line stands in; the rest is the line.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugin/text/line_certainty.h"
#include "plugin/text/line_serialised.h"
#include "tests/plugin/clean_line_oracle.h"

namespace {

[[noreturn]] void Fail(const char *what, const std::string &line, const std::string &why) {
    std::fprintf(stderr, "clean_line_fuzz: %s [%s]: %s\n", what, line.c_str(), why.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    static constexpr icalcomponent_kind kParents[] = {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT,
                                                      ICAL_VALARM_COMPONENT, ICAL_VJOURNAL_COMPONENT};
    const icalcomponent_kind parent = kParents[data[0] % 4];
    const std::string line(reinterpret_cast<const char *>(data) + 1, size - 1);
    // Only what the parser can be given as one line.
    if (!kavo::test::IsParserLine(line)) return 0;

    const bool clean = wincal_IsCleanItemLine(parent, line);
    std::string text;
    const bool has_text = wincal_CleanTextValue(line, &text);
    if (parent == ICAL_VJOURNAL_COMPONENT && clean) Fail("clean in a journal", line, "");
    if (has_text && !wincal_IsCleanItemLine(ICAL_VEVENT_COMPONENT, line)) Fail("text of an unclean line", line, "");
    const bool serialised = wincal_IsSerialisedForm(parent, line);
    if (serialised && !clean) Fail("serialised form of an unclean line", line, "");
    if (!clean && !has_text) return 0;
    const kavo::test::LineOutcome outcome =
        kavo::test::ReadLineWithLibical(parent == ICAL_VJOURNAL_COMPONENT ? ICAL_VEVENT_COMPONENT : parent, line);
    if (const std::string broken = kavo::test::BrokenCleanPromise(line, outcome); !broken.empty())
        Fail("judged clean", line, broken);
    if (has_text) {
        if (const std::string broken = kavo::test::BrokenTextPromise(text, outcome); !broken.empty())
            Fail("text", line, broken);
    }
    if (serialised) {
        if (const std::string broken = kavo::test::BrokenSerialisedPromise(line, outcome); !broken.empty())
            Fail("judged in serialised form", line, broken);
    }
    return 0;
}
