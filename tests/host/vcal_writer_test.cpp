// The vCalendar 1.0 writer, and reading back what it wrote.
#include <gtest/gtest.h>

#include "host/vcal/reader.h"
#include "host/vcal/writer.h"
#include "tests/host/vcal_test_util.h"

using vcaltest::Params;
using vcaltest::SlotValues;

namespace {

vcal::ObjectPtr ReadOne(const std::string &text) {
    std::vector<vcal::ObjectPtr> out;
    vcal::ReadError error;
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
    EXPECT_EQ(vcal::WriteVCalendar({rec.get()}),
              "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nUID:u1\r\n"
              "DTSTART:20261228T090000\r\nSUMMARY;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Caf=C3=A9\r\n"
              "AALARM:20261228T085000\r\nATTENDEE;ROLE=OWNER:a\r\nATTENDEE:b\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
}

TEST(VcalWriter, TaskUsesTaskSlotNamesAndUnknownKindWritesNothing) {
    auto rec = ReadOne("BEGIN:VCALENDAR\nBEGIN:VTODO\nDUE:20261230\nAALARM:20261230T080000\n"
                       "END:VTODO\nEND:VCALENDAR\n");
    ASSERT_TRUE(rec);
    EXPECT_EQ(vcal::WriteItem(*rec), "BEGIN:VTODO\r\nDUE:20261230\r\nAALARM:20261230T080000\r\nEND:VTODO\r\n");
    rec->item_kind = 3;
    EXPECT_EQ(vcal::WriteItem(*rec), "");
}

TEST(VcalWriter, LongQuotedPrintableValuesGetSoftBreaksThatReadBack) {
    std::string encoded;
    for (int i = 0; i < 60; ++i) encoded += "=C3=A9";
    auto rec = ReadOne("BEGIN:VCALENDAR\nBEGIN:VEVENT\nDESCRIPTION;ENCODING=QUOTED-PRINTABLE:" + encoded +
                       "\nEND:VEVENT\nEND:VCALENDAR\n");
    ASSERT_TRUE(rec);
    std::string written = vcal::WriteVCalendar({rec.get()});
    size_t start = 0;
    while (start < written.size()) {
        size_t end = written.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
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
        ASSERT_LT(at + 3, written.size());
        EXPECT_NE(written[at + 3], ' ') << written;
    }
    auto again = ReadOne(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(SlotValues(*again, 3), std::vector<std::string>{encoded});
}

TEST(VcalWriter, RawLineBreakInAPlainValueIsEncoded) {
    vcal::ObjectPtr rec(vcal::NewObject());
    ASSERT_TRUE(rec);
    rec->item_kind = KAVO_ITEM_EVENT;
    tKAVO_PropNode *node = vcal::AppendNode(rec.get(), 8);
    ASSERT_TRUE(vcal::AppendValue(node, "two\r\nlines=x"));
    std::string written = vcal::WriteItem(*rec);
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
        for (auto &r : first) views.push_back(r.get());
        ASSERT_TRUE(vcal::ReadVCalendar(vcal::WriteVCalendar(views), second, error)) << name;
        ASSERT_EQ(first.size(), second.size()) << name;
        for (size_t i = 0; i < first.size(); ++i) {
            EXPECT_STREQ(first[i]->id, second[i]->id);
            for (int slot = 1; slot <= KAVO_FIELD_SLOTS; ++slot) {
                EXPECT_EQ(SlotValues(*first[i], slot), SlotValues(*second[i], slot)) << name << " slot " << slot;
                EXPECT_EQ(Params(first[i]->fields[slot - 1]), Params(second[i]->fields[slot - 1]));
            }
        }
    }
}

}  // namespace
