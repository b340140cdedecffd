// UTF-8 fallback coders, the character-set table and the iconv code pages.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "common/text.h"
#include "platform/codepage.h"

namespace {

using kavo::platform::CodePage_FromWide;
using kavo::platform::CodePage_IsAvailable;
using kavo::platform::CodePage_ToWide;
using kavo::platform::CodePageErrors;

// Pins the results of the two text converters and of the table that links character-set names with
// code pages. UTF8_FromWide and UTF8_ToWide write into a caller's buffer: the first counts the
// terminating zero in its result, the second does not. The CodePage calls return optionals
// instead, which are empty for a page without a converter and for input refused under Reject. The
// round-trip list joins the table to the converters, because it must name each code page that the
// table holds.
TEST(Utf8FromWide, EncodesOneTwoAndThreeByteUnits) {
    struct Case {
        std::u16string text;
        std::string bytes;
        // Bytes written including the terminating zero: "Caf" takes 3, U+00E9 takes 2 and the zero
        // 1, so the last row expects 6.
        int result;
    } cases[] = {
        {u"A", "A", 2},
        {u"\u00E9", "\xC3\xA9", 3},
        {u"\u0800", "\xE0\xA0\x80", 4},
        {u"\u07FF", "\xDF\xBF", 3},
        {u"\uFFFF", "\xEF\xBF\xBF", 4},
        {u"Caf\u00E9", "Caf\xC3\xA9", 6},
    };
    for (const auto &c : cases) {
        char out[16];
        // The fill makes sure that a zero left on the stack cannot stand in for a terminator the
        // coder failed to write.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(UTF8_FromWide(c.text.c_str(), -1, out, sizeof out), c.result);
        EXPECT_EQ(std::string(out), c.bytes);
    }
}

TEST(Utf8FromWide, FailsOnSurrogatesAndMissingArguments) {
    char out[8];
    EXPECT_EQ(UTF8_FromWide(u"\xD800", -1, out, sizeof out), 0);
    EXPECT_EQ(UTF8_FromWide(u"a\xDC00", -1, out, sizeof out), 0);
    EXPECT_STREQ(out, "a");  // what was written before stays
    EXPECT_EQ(UTF8_FromWide(nullptr, -1, out, sizeof out), 0);
    EXPECT_EQ(UTF8_FromWide(u"a", -1, nullptr, 8), 0);
    EXPECT_EQ(UTF8_FromWide(u"a", -1, out, 0), 0);
    // A length of 0 counts as a failure and gives 0, not 1 for an empty string with its
    // terminator.
    EXPECT_EQ(UTF8_FromWide(u"a", 0, out, sizeof out), 0);
}

TEST(Utf8FromWide, StopsBeforeACharacterThatDoesNotFit) {
    // The first call is told of only 4 of these 5 bytes, so the last one serves as a guard.
    char out[5] = {'x', 'x', 'x', 'x', 'x'};
    // "a" fits (2), then the three bytes of U+4E2D need 5 + 1 > 5: stop.
    EXPECT_EQ(UTF8_FromWide(u"a\u4E2Db", -1, out, 4), 2);
    // A "b" and its zero would still have fitted behind "a", but the coder ends at the first
    // character without room instead of skipping it.
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(out[4], 'x');  // nothing past the given size
    // Only 3 of the 6 units are read: 3 bytes and the zero make 4, which fits into 5.
    EXPECT_EQ(UTF8_FromWide(u"abcdef", 3, out, 5), 4);
    EXPECT_STREQ(out, "abc");
}

TEST(Utf8ToWide, DecodesAndStopsAtBadBytes) {
    char16_t out[8];
    EXPECT_EQ(UTF8_ToWide("\xE4\xB8\xAD", -1, out, 8), 1);
    EXPECT_EQ(out[0], u'\u4E2D');
    EXPECT_EQ(UTF8_ToWide("Caf\xC3\xA9", -1, out, 8), 4);
    // This reads up to a zero, so it also needs the decoder to end the text when the buffer has
    // room.
    EXPECT_EQ(std::u16string(out), u"Caf\u00E9");
    // A bad byte ends the decoding with the count so far, while a surrogate makes the encoder
    // return 0.
    EXPECT_EQ(UTF8_ToWide("ab\x80z", -1, out, 8), 2);     // continuation byte as lead
    EXPECT_EQ(UTF8_ToWide("ab\xE4\xB8", -1, out, 8), 2);  // cut short by the end
    EXPECT_EQ(UTF8_ToWide("abc\xC3\xA9", 4, out, 8), 3);  // length ends inside the sequence
    // A result equal to the size leaves no room for a terminator, so such text has to be bounded
    // by the count.
    EXPECT_EQ(UTF8_ToWide("abcdef", -1, out, 3), 3);      // never past the buffer
    EXPECT_EQ(UTF8_ToWide(nullptr, -1, out, 8), 0);
    EXPECT_EQ(UTF8_ToWide("a", -1, out, 0), 0);
}

TEST(CharsetTable, NamesAndCodePagesTakeTheFirstRow) {
    EXPECT_EQ(CHARSET_TableSize(), 47u);
    EXPECT_EQ(CHARSET_CodePageFromName("shift_jis"), 932u);
    // The two directions are not inverse: this name leads to 1252, yet 28591 further down leads
    // back to the same name.
    EXPECT_EQ(CHARSET_CodePageFromName("iso-8859-1"), 1252u);
    EXPECT_EQ(CHARSET_CodePageFromName("ISO-2022-JP"), 50220u);
    EXPECT_EQ(CHARSET_CodePageFromName("utf-8"), 65001u);
    EXPECT_EQ(CHARSET_CodePageFromName(""), 0u);
    EXPECT_EQ(CHARSET_CodePageFromName(nullptr), 0u);
    // Names have to match as the table spells them apart from case; without the hyphen the lookup
    // gives 0, the value for no match.
    EXPECT_EQ(CHARSET_CodePageFromName("UTF8"), 0u);
    EXPECT_STREQ(CHARSET_NameFromCodePage(1252), "US-ASCII");
    EXPECT_STREQ(CHARSET_NameFromCodePage(932), "SHIFT-JIS");
    EXPECT_STREQ(CHARSET_NameFromCodePage(51932), "X-EUC");
    EXPECT_STREQ(CHARSET_NameFromCodePage(28591), "ISO-8859-1");
    EXPECT_STREQ(CHARSET_NameFromCodePage(50222), "ISO-2022-JP");
    EXPECT_EQ(CHARSET_NameFromCodePage(437), nullptr);
}

// A character each available code page of the table holds, with its bytes.
struct RoundTrip {
    uint32_t code_page;
    // False for a page that must be reported as having no converter; text and bytes are then not
    // looked at.
    bool available;
    std::u16string text;
    std::string bytes;
};

const RoundTrip kRoundTrips[] = {
    {65001, true, u"\u00E9\u4E2D", "\xC3\xA9\xE4\xB8\xAD"},
    {1252, true, u"\u00E9\u20AC", "\xE9\x80"},
    {932, true, u"\u3042", "\x82\xA0"},
    {950, true, u"\u4E2D", "\xA4\xA4"},
    {65000, true, u"\u00E9", "+AOk-"},
    {20106, true, u"\u00C4", "["},
    {20108, true, u"\u00C6", "["},
    {20107, true, u"\u00C4", "["},
    {50932, false, u"", ""},
    {50949, false, u"", ""},
    {50221, true, u"\u3042", "\x1B$B$\"\x1B(B"},
    {51949, true, u"\uAC00", "\xB0\xA1"},
    {936, true, u"\u4E2D", "\xD6\xD0"},
    {52936, false, u"", ""},
    {852, true, u"\u0139", "\x91"},
    {866, true, u"\u0410", "\x80"},
    {20105, true, u"A", "A"},
    {50220, true, u"\u3042", "\x1B$B$\"\x1B(B"},
    {50222, true, u"\u3042", "\x1B$B$\"\x1B(B"},
    {50225, true, u"\uAC00", "\x1B$)C\x0E\x30\x21\x0F"},
    {28591, true, u"\u00E9", "\xE9"},
    {28592, true, u"\u0139", "\xC5"},
    {28593, true, u"\u0126", "\xA1"},
    {28594, true, u"\u0138", "\xA2"},
    {28595, true, u"\u0410", "\xB0"},
    {28596, true, u"\u0627", "\xC7"},
    {28597, true, u"\u0391", "\xC1"},
    {28598, true, u"\u05D0", "\xE0"},
    {28599, true, u"\u011E", "\xD0"},
    {28605, true, u"\u20AC", "\xA4"},
    {20866, true, u"\u0410", "\xE1"},
    {949, true, u"\uAC00", "\xB0\xA1"},
    {1250, true, u"\u0139", "\xC5"},
    {1251, true, u"\u0410", "\xC0"},
    {1253, true, u"\u0391", "\xC1"},
    {1254, true, u"\u011E", "\xD0"},
    {1255, true, u"\u05D0", "\xE0"},
    {1256, true, u"\u0627", "\xC7"},
    {1257, true, u"\u0100", "\xC2"},
    {1258, true, u"\u20AB", "\xFE"},
    {874, true, u"\u0E01", "\xA1"},
    {51932, true, u"\u3042", "\xA4\xA2"},
};

TEST(CodePages, EveryTablePageIsCoveredAndRoundTrips) {
    // A code page added to the table fails here until kRoundTrips has an entry for it; an entry
    // the table lacks does no harm.
    std::set<uint32_t> covered;
    for (const auto &c : kRoundTrips) covered.insert(c.code_page);
    for (size_t row = 0; row < CHARSET_TableSize(); ++row)
        EXPECT_TRUE(covered.count(CHARSET_TableCodePage(row))) << CHARSET_TableName(row);

    for (const auto &c : kRoundTrips) {
        SCOPED_TRACE(c.code_page);
        EXPECT_EQ(CodePage_IsAvailable(c.code_page), c.available);
        if (!c.available) {
            // Even plain ASCII has to fail in both directions, so a missing converter cannot pass
            // for a working one.
            EXPECT_FALSE(CodePage_ToWide(c.code_page, "a"));
            EXPECT_FALSE(CodePage_FromWide(c.code_page, u"a"));
            continue;
        }
        auto bytes = CodePage_FromWide(c.code_page, c.text);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, c.bytes);
        // Decodes the expected bytes and not the ones just produced, so that an encoder error
        // cannot cancel out a matching decoder error.
        auto wide = CodePage_ToWide(c.code_page, c.bytes);
        ASSERT_TRUE(wide);
        EXPECT_EQ(*wide, c.text);
    }
}

TEST(CodePages, InvalidInputIsReplacedOrRejected) {
    EXPECT_EQ(*CodePage_ToWide(932, "a\x82"), u"a\uFFFD");  // lead byte cut short
    EXPECT_FALSE(CodePage_ToWide(932, "a\x82", CodePageErrors::Reject));
    EXPECT_FALSE(CodePage_ToWide(65001, "\xFF", CodePageErrors::Reject));
    // Decoding goes on behind the replaced byte, unlike UTF8_ToWide, which stops there.
    EXPECT_EQ(*CodePage_ToWide(65001, "a\xFFz"), u"a\uFFFDz");
    EXPECT_EQ(*CodePage_FromWide(1252, u"a\u4E2Dz"), "a?z");
    EXPECT_FALSE(CodePage_FromWide(1252, u"a\u4E2Dz", CodePageErrors::Reject));
    // Empty input is a success with an empty string, not an empty optional.
    EXPECT_EQ(*CodePage_ToWide(1252, ""), u"");
}

}  // namespace
