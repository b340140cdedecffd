// The vCalendar 1.0 writer, and reading back what it wrote.
#include <gtest/gtest.h>

#include <random>

#include "host/vcal/reader.h"
#include "host/vcal/writer.h"
#include "tests/host/vcal_test_util.h"

using vcaltest::Params;
using vcaltest::SlotValues;

namespace {

// Checks the writer in two ways: by comparing its output with exact text, and by reading the
// output back and comparing it with what went in. Records come either from ReadOne, which parses a
// text expected to hold one item, or from nodes appended by hand when the value must hold raw
// text. ReadOne can return null after a failed read, so callers assert on its result before using
// it. ExpectWrittenWellAndReadBack joins writing, line checks, reading and decoding for the fixed
// and random texts of blanks and line breaks.
vcal::ObjectPtr ReadOne(const std::string &text) {
    std::vector<vcal::ObjectPtr> out;
    vcal::ReadError error;
    // EXPECT and not ASSERT, because a googletest ASSERT returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(vcal::ReadVCalendar(text, out, error)) << error.Describe();
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? nullptr : std::move(out[0]);
}

TEST(VcalWriter, WritesSlotsInOrderWithParameters) {
    auto rec = ReadOne(
        "BEGIN:VCALENDAR\nVERSION:1.0\nBEGIN:VEVENT\nUID:u1\nSUMMARY;CHARSET=UTF-8;"
        "ENCODING=QUOTED-PRINTABLE:Caf=C3=A9\nDTSTART:20261228T090000\nAALARM:20261228T085000\n"
        "ATTENDEE;ROLE=OWNER:a\nATTENDEE:b\nEND:VEVENT\nEND:VCALENDAR\n");
    ASSERT_TRUE(rec);
    // The input has SUMMARY before DTSTART and the output has them the other way round, since
    // order follows the slots. The two ATTENDEE nodes keep their own order, and the bare line
    // feeds of the input come out as CRLF.
    EXPECT_EQ(vcal::WriteVCalendar({rec.get()}),
              "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nUID:u1\r\n"
              "DTSTART:20261228T090000\r\nSUMMARY;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Caf=C3=A9\r\n"
              "AALARM:20261228T085000\r\nATTENDEE;ROLE=OWNER:a\r\nATTENDEE:b\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
}

TEST(VcalWriter, TaskUsesTaskSlotNamesAndUnknownKindWritesNothing) {
    auto rec = ReadOne(
        "BEGIN:VCALENDAR\nBEGIN:VTODO\nDUE:20261230\nAALARM:20261230T080000\n"
        "END:VTODO\nEND:VCALENDAR\n");
    ASSERT_TRUE(rec);
    EXPECT_EQ(vcal::WriteItem(*rec), "BEGIN:VTODO\r\nDUE:20261230\r\nAALARM:20261230T080000\r\nEND:VTODO\r\n");
    // A kind that is neither event nor task must give an empty string, not a BEGIN line without a
    // matching item.
    rec->item_kind = 3;
    EXPECT_EQ(vcal::WriteItem(*rec), "");
}

TEST(VcalWriter, LongQuotedPrintableValuesGetSoftBreaksThatReadBack) {
    std::string encoded;
    // 60 times 6 characters makes 360, far over one line of 76, so several soft breaks are needed.
    for (int i = 0; i < 60; ++i) encoded += "=C3=A9";
    auto rec = ReadOne("BEGIN:VCALENDAR\nBEGIN:VEVENT\nDESCRIPTION;ENCODING=QUOTED-PRINTABLE:" + encoded +
                       "\nEND:VEVENT\nEND:VCALENDAR\n");
    ASSERT_TRUE(rec);
    std::string written = vcal::WriteVCalendar({rec.get()});
    size_t start = 0;
    while (start < written.size()) {
        size_t end = written.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        // The 76 leaves out the CRLF but includes the = that marks a soft break.
        EXPECT_LE(end - start, 76u) << written.substr(start, end - start);
        start = end + 2;
    }
    auto again = ReadOne(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(SlotValues(*again, 3), std::vector<std::string>{encoded});
}

TEST(VcalWriter, NoSoftBrokenLineStartsWithABlank) {
    // Blanks at every position a cut could fall on.
    std::string encoded;
    for (int i = 0; i < 40; ++i) encoded += "ab =3D ";
    auto rec = ReadOne("BEGIN:VCALENDAR\nBEGIN:VEVENT\nDESCRIPTION;ENCODING=QUOTED-PRINTABLE:" + encoded +
                       "\nEND:VEVENT\nEND:VCALENDAR\n");
    ASSERT_TRUE(rec);
    std::string written = vcal::WriteVCalendar({rec.get()});
    for (size_t at = written.find("=\r\n"); at != std::string::npos; at = written.find("=\r\n", at + 1)) {
        // Keeps the index below inside the text should a soft break ever be the last thing
        // written.
        ASSERT_LT(at + 3, written.size());
        // A line that starts with a blank looks like a folded continuation, and a reader that
        // unfolds it could drop the blank from the value.
        EXPECT_NE(written[at + 3], ' ') << written;
    }
    auto again = ReadOne(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(SlotValues(*again, 3), std::vector<std::string>{encoded});
}

// The value as a reader that decodes quoted-printable sees it.
std::string DecodedValue(const tKAVO_PropNode &node) {
    std::string wire = node.values && node.values->text ? node.values->text : "";
    if (!(node.flags & PROP_QUOTED_PRINTABLE)) return wire;
    std::string out;
    for (size_t i = 0; i < wire.size(); ++i) {
        // Both digits must lie inside the text and be hexadecimal, otherwise the = is copied as it
        // is. This also keeps stoi from throwing on text that is no number.
        if (wire[i] == '=' && i + 2 < wire.size() && isxdigit(static_cast<unsigned char>(wire[i + 1])) &&
            isxdigit(static_cast<unsigned char>(wire[i + 2]))) {
            // For =C3 the two digits give 195, stored as one byte. Adding 2 here and 1 in the loop
            // header steps over all three characters.
            out += static_cast<char>(std::stoi(wire.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += wire[i];
        }
    }
    return out;
}

// Writes raw text as a DESCRIPTION twice, once as a plain value and once
// already quoted-printable, and checks both outputs: the value reads back as
// the same text, and where it went out quoted-printable (a plain value does
// when it holds a line break) no line is over 76 characters and no line after
// a soft break starts with a blank.
void ExpectWrittenWellAndReadBack(const std::string &raw, const std::string &label) {
    for (bool encoded : {false, true}) {
        vcal::ObjectPtr rec(vcal::NewObject());
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(rec);
        rec->item_kind = KAVO_ITEM_EVENT;
        // The index counts from 0, so 2 is the DESCRIPTION list that SlotValues calls slot 3.
        tKAVO_PropNode *node = vcal::AppendNode(rec.get(), 2);
        ASSERT_TRUE(node);
        if (encoded) {
            node->flags = PROP_QUOTED_PRINTABLE;
            ASSERT_TRUE(vcal::AppendParam(node, "ENCODING=QUOTED-PRINTABLE"));
        }
        ASSERT_TRUE(vcal::AppendValue(node, encoded ? vcal::EncodeQuotedPrintable(raw) : raw));
        std::string written = vcal::WriteVCalendar({rec.get()});
        // A plain value without a line break is not held to the line rules: 300 blanks may go out
        // as one long line.
        bool cut = encoded || raw.find_first_of("\r\n") != std::string::npos;
        bool after_soft_break = false;
        for (size_t start = 0; start < written.size();) {
            size_t end = written.find("\r\n", start);
            ASSERT_NE(end, std::string::npos) << label;
            std::string_view line(written.data() + start, end - start);
            if (cut) {
                EXPECT_LE(line.size(), 76u) << label << ": " << line;
            }
            if (after_soft_break && !line.empty()) {
                EXPECT_TRUE(line[0] != ' ' && line[0] != '\t') << label;
            }
            // A plain value that itself ends in = sets this too, but the line after it is
            // END:VEVENT, which starts with no blank.
            after_soft_break = !line.empty() && line.back() == '=';
            start = end + 2;
        }
        auto again = ReadOne(written);
        ASSERT_TRUE(again) << label;
        // Holds for the empty text as well, which a random round can produce: the property must
        // come back as a node even without content.
        ASSERT_TRUE(again->fields[2]) << label;
        EXPECT_EQ(DecodedValue(*again->fields[2]), raw) << label << (encoded ? " (encoded)" : " (plain)");
    }
}

TEST(VcalWriter, BlankRunsLongerThanALineAreCutAndReadBack) {
    // The runs of 78 and 120 blanks and of 93 tabs are each longer than a line, so a cut has to
    // fall inside them, where the next character is a blank again.
    const std::string exported = "starting with 78 spaces\n" + std::string(78, ' ') + "\n" + std::string(120, ' ') +
                                 "\n\t\t\t" + std::string(90, '\t') + "\n";
    const struct {
        const char *label;
        std::string raw;
    } kCases[] = {
        {"blanks only", std::string(300, ' ')},
        {"tabs only", std::string(250, '\t')},
        {"blanks and tabs", std::string(100, ' ') + std::string(100, '\t') + std::string(100, ' ')},
        {"a run after a line break", "x\n" + std::string(78, ' ')},
        {"a run after a line break at the start", "\n" + std::string(200, ' ') + "y"},
        {"a run between encoded bytes", "\xC3\xA9" + std::string(160, ' ') + "=\xC3\xA9"},
        {"a web calendar export", exported},
        {"one character then a run", "a" + std::string(500, ' ') + "b" + std::string(74, ' ') + "c"},
    };
    for (const auto &c : kCases) ExpectWrittenWellAndReadBack(c.raw, c.label);
}

TEST(VcalWriter, RandomTextsOfBlanksBreaksAndWideCharactersReadBackEqual) {
    // Four of the eleven pieces are a blank or a tab, which makes runs of them frequent around
    // breaks and multi-byte characters.
    const char *const kPieces[] = {" ", " ", " ", "\t", "\n", "\r\n", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80",
                                   "=", "a"};
    // A fixed seed repeats the same texts on each run with the same standard library, so a round
    // number in a failure label can be found again.
    std::mt19937 random(20261223);
    std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1), length(0, 400);
    for (int round = 0; round < 400; ++round) {
        std::string raw;
        for (size_t n = length(random); n > 0; --n) raw += kPieces[piece(random)];
        ExpectWrittenWellAndReadBack(raw, "round " + std::to_string(round));
        // Stops at the first round whose helper gave up, since its ASSERT does not end this loop.
        if (HasFatalFailure()) return;
    }
}

TEST(VcalWriter, RawLineBreakInAPlainValueIsEncoded) {
    vcal::ObjectPtr rec(vcal::NewObject());
    ASSERT_TRUE(rec);
    rec->item_kind = KAVO_ITEM_EVENT;
    tKAVO_PropNode *node = vcal::AppendNode(rec.get(), 8);
    ASSERT_TRUE(vcal::AppendValue(node, "two\r\nlines=x"));
    std::string written = vcal::WriteItem(*rec);
    // The node was given no parameter, so the writer adds ENCODING itself. Once the value is
    // encoded, its own = must become =3D or it would read as the start of an escape.
    EXPECT_EQ(written, "BEGIN:VEVENT\r\nSUMMARY;ENCODING=QUOTED-PRINTABLE:two=0D=0Alines=3Dx\r\nEND:VEVENT\r\n");
}

TEST(VcalWriter, SamplesRoundTripNodeForNode) {
    for (const char *name : {"outlook-2000-long-qp-description.vcs", "psion-epoc-er5-all-events.vcs",
                             "shift-jis-qp-description.vcs", "symbian-legacy-grammar-stress.vcs"}) {
        std::string text = vcaltest::ReadFile(std::string(KAVO_SAMPLES_DIR) + "/vcs/" + name);
        std::vector<vcal::ObjectPtr> first, second;
        vcal::ReadError error;
        ASSERT_TRUE(vcal::ReadVCalendar(text, first, error)) << name << ": " << error.Describe();
        std::vector<const tKAVO_Object *> views;
        // The views only borrow the records, so first has to stay alive and unchanged until the
        // writing is done.
        for (auto &r : first) views.push_back(r.get());
        ASSERT_TRUE(vcal::ReadVCalendar(vcal::WriteVCalendar(views), second, error)) << name;
        // Must stop on a difference, because the loop indexes both vectors by the size of the
        // first.
        ASSERT_EQ(first.size(), second.size()) << name;
        for (size_t i = 0; i < first.size(); ++i) {
            EXPECT_STREQ(first[i]->id, second[i]->id);
            for (int slot = 1; slot <= KAVO_FIELD_SLOTS; ++slot) {
                EXPECT_EQ(SlotValues(*first[i], slot), SlotValues(*second[i], slot)) << name << " slot " << slot;
                // Compares the parameters of the first node in each slot; an empty slot passes
                // null, which Params turns into an empty list.
                EXPECT_EQ(Params(first[i]->fields[slot - 1]), Params(second[i]->fields[slot - 1]));
            }
        }
    }
}

}  // namespace
