// Property value nodes: setters, getters, parameters, quoted-printable and
// the string helpers, under the default character sets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/date.h"
#include "common/prop.h"
#include "kavo/kavolib_test.h"
#include "tests/common/prop_node_fixture.h"
#include "tests/common/registry_fixture.h"

namespace {

using kavo::test::ExpectWellFormed;
using kavo::test::FreeNodes;
using kavo::test::Texts;
using Strings = std::vector<std::string>;

// 0x0411 is the Windows language identifier for Japanese. The setting steers the guess for text
// that carries no character set.
const char *kJapaneseDesktop = "[HKEY_CURRENT_USER\\Control Panel\\Appearance]\r\n\"schemelangid\"=dword:00000411\r\n";

class PropTest : public ::testing::Test {
protected:
    void SetUp() override {
        kavo::test::UseRegistry("");
        // Taken after the registry is set up, so that what the setup holds is not mistaken for a
        // leak of the test.
        live_ = KAVO_TestLiveBlocks();
    }
    void TearDown() override {
        // The nodes made through Node hang on this one chain, so tests do not free them. The chain
        // must be released before the blocks are counted.
        FreeNodes(slot_);
        EXPECT_EQ(KAVO_TestLiveBlocks(), live_) << "blocks leaked";
        kavo::test::UseRegistry("");
    }
    // Appends to the fixture's chain. One test can make several independent nodes, and they stay
    // valid until TearDown.
    tKAVO_PropNode *Node() {
        tKAVO_PropNode *node = PROP_AddNode(&slot_);
        EXPECT_NE(node, nullptr);
        return node;
    }
    // A node as another writer might have made it.
    tKAVO_PropNode *NodeWith(const char *value, uint32_t flags, std::vector<const char *> params) {
        // Sets flags, parameters and text directly, without the setters. The value is stored
        // exactly as given, so getters can be tested on input that the setters would not produce.
        tKAVO_PropNode *node = Node();
        node->flags = flags;
        for (const char *p : params) PROP_AddParam(node, p);
        auto *text = static_cast<char *>(KAVO_Alloc(std::strlen(value) + 1));
        std::strcpy(text, value);
        // The node owns the text from here on; it must come from KAVO_Alloc to be released with
        // the chain.
        PROP_PutText(node, text, 0);
        return node;
    }

    tKAVO_PropNode *slot_ = nullptr;
    int64_t live_ = 0;
};

TEST_F(PropTest, AddNodeAppendsZeroedNodes) {
    EXPECT_EQ(PROP_AddNode(nullptr), nullptr);
    tKAVO_PropNode *first = Node();
    EXPECT_EQ(slot_, first);
    tKAVO_PropNode *second = Node();
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->flags, 0u);
    EXPECT_EQ(second->params, nullptr);
    EXPECT_EQ(second->values, nullptr);
    EXPECT_EQ(second->code_page, 0u);
    EXPECT_EQ(second->next, nullptr);
}

// Text is escaped first and then encoded: "a;b" becomes "a\;b" and, with quoted-printable,
// "a=5C=3Bb". Asking for quoted-printable marks the node only if something was encoded, so
// "Meeting" gets neither parameter nor flag. An empty or null text stores no entry.
TEST_F(PropTest, SetterCasesStoreTheEncodedForm) {
    // clang-format off
    struct Case {
        const char *name;
        // A function pointer, so that the UTF-8 and the ANSI setter share one table.
        void (*set)(const char *, tKAVO_PropNode *, uint32_t, uint32_t);
        const char *text;
        uint32_t qp;
        Strings values, params;
        // Bit 1 goes with the ENCODING parameter and bit 8 with CHARSET; 9 means both. Code page
        // 65001 is UTF-8 and is recorded once a non-ASCII value has been written.
        uint32_t flags, code_page;
    } cases[] = {
        {"plain", PROP_SetValueUtf8, "Meeting", 1, {"Meeting"}, {}, 0, 0},
        {"escaped qp", PROP_SetValueUtf8, "a;b", 1, {"a=5C=3Bb"}, {"ENCODING=QUOTED-PRINTABLE"}, 1, 0},
        {"escaped ansi", PROP_SetValueAnsi, "a;b", 0, {"a\\;b"}, {}, 0, 0},
        {"backslash", PROP_SetValueUtf8, "x\\y", 0, {"x\\\\y"}, {}, 0, 0},
        {"utf-8 qp", PROP_SetValueUtf8, "Caf\xC3\xA9", 1, {"Caf=C3=A9"},
         {"CHARSET=UTF-8", "ENCODING=QUOTED-PRINTABLE"}, 9, 65001},
        {"utf-8 raw", PROP_SetValueUtf8, "Caf\xC3\xA9", 0, {"Caf\xC3\xA9"}, {"CHARSET=UTF-8"}, 8, 65001},
        {"line break", PROP_SetValueUtf8, "one\r\ntwo", 1, {"one=0D=0Atwo"},
         {"ENCODING=QUOTED-PRINTABLE"}, 1, 0},
        {"ansi 1252", PROP_SetValueAnsi, "Caf\xE9", 0, {"Caf\xC3\xA9"}, {"CHARSET=UTF-8"}, 8, 65001},
        {"empty", PROP_SetValueUtf8, "", 1, {}, {}, 0, 0},
        {"none", PROP_SetValueUtf8, nullptr, 1, {}, {}, 0, 0},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh node per case, because the code page and parameters left by one value influence
        // how the next is written.
        tKAVO_PropNode *node = Node();
        c.set(c.text, node, c.qp, 0);
        EXPECT_EQ(Texts(node->values), c.values);
        EXPECT_EQ(Texts(node->params), c.params);
        EXPECT_EQ(node->flags, c.flags);
        EXPECT_EQ(node->code_page, c.code_page);
        ExpectWellFormed(node);
    }
}

TEST_F(PropTest, RecordedCodePageDecidesLaterValues) {
    tKAVO_PropNode *node = Node();
    PROP_SetValueUtf8("Caf\xC3\xA9", node, 1, 0);
    // The node already has its code page and both parameters, so this value is encoded the same
    // way and no parameter is added twice.
    PROP_SetValueUtf8("na\xC3\xAFve", node, 1, 1);
    PROP_SetValueUtf8("x;y", node, 1, 2);
    EXPECT_EQ(Texts(node->values), (Strings{"Caf=C3=A9", "na=C3=AFve", "x=5C=3By"}));
    EXPECT_EQ(Texts(node->params), (Strings{"CHARSET=UTF-8", "ENCODING=QUOTED-PRINTABLE"}));
    EXPECT_EQ(PROP_GetValueUtf8(node, 1), "na\xC3\xAFve");
    EXPECT_EQ(PROP_GetValueUtf8(node, 2), "x;y");

    tKAVO_PropNode *preset = Node();
    // A code page that is already set counts as decided: the text is stored in it, but neither the
    // CHARSET parameter nor its flag is added.
    preset->code_page = 65001;
    PROP_SetValueUtf8("\xC3\xA9", preset, 0, 0);
    EXPECT_EQ(preset->params, nullptr);
    EXPECT_EQ(preset->flags, 0u);
}

TEST_F(PropTest, ReplacingAValueReleasesTheOldText) {
    tKAVO_PropNode *node = Node();
    PROP_SetValueUtf8("first", node, 0, 0);
    // Same index, so the entry is reused. The old text has to be freed on the way; the block count
    // in TearDown would reveal it otherwise.
    PROP_SetValueUtf8("second", node, 0, 0);
    EXPECT_EQ(Texts(node->values), Strings{"second"});
}

TEST_F(PropTest, OutputCharsetSettingsShapeTheParameters) {
    kavo::test::UseRegistry(kavo::test::GeneralKey("\"DefaultOutputCharset\"=\"shift_jis\""));
    tKAVO_PropNode *sjis = Node();
    PROP_SetValueUtf8("\xE3\x81\x82", sjis, 1, 0);  // U+3042
    // The parameter carries the library's own spelling "SHIFT-JIS", not the "shift_jis" from the
    // setting.
    EXPECT_EQ(Texts(sjis->params), (Strings{"CHARSET=SHIFT-JIS", "ENCODING=QUOTED-PRINTABLE"}));
    EXPECT_EQ(Texts(sjis->values), Strings{"=82=A0"});
    EXPECT_EQ(sjis->code_page, 932u);
    EXPECT_EQ(PROP_GetValueUtf8(sjis, 0), "\xE3\x81\x82");

    // Changed in the middle of the test: the new setting must apply to the next node without a
    // restart.
    kavo::test::UseRegistry(kavo::test::GeneralKey("\"DefaultOutputCharset\"=\"ISO-8859-1\""));
    tKAVO_PropNode *latin = Node();
    PROP_SetValueUtf8("Caf\xC3\xA9", latin, 0, 0);
    // With ISO-8859-1 the byte E9 is stored unmarked and no code page is recorded, unlike the
    // Shift_JIS node above.
    EXPECT_EQ(latin->params, nullptr);
    EXPECT_EQ(Texts(latin->values), Strings{"Caf\xE9"});
    EXPECT_EQ(latin->code_page, 0u);
}

// The table covers three decisions: how the text is decoded, which escapes are undone, and which
// code page is used. "=0D=0A" becomes a line break even without a quoted-printable mark. An
// ENCODING parameter works without a flag, while CHARSET counts only with PROP_CHARSET: the byte
// E9 with an unflagged shift_jis parameter is read as 1252.
TEST_F(PropTest, GetterCases) {
    // clang-format off
    struct Case {
        const char *name;
        const char *stored;
        uint32_t flags;
        std::vector<const char *> params;
        std::string utf8;
        // What the getter leaves on the node. Plain ASCII text without marks records 1252, valid
        // unmarked UTF-8 records 65001, and a value that is empty after decoding leaves 0.
        uint32_t code_page_after;
    } cases[] = {
        {"crlf unmarked", "a=0D=0Ab", 0, {}, "a\r\nb", 1252},
        {"backslash n", "x\\ny", 0, {}, "x\r\ny", 1252},
        {"backslash N and others", "x\\Ny\\;z\\\\w", 0, {}, "x\r\ny;z\\w", 1252},
        // A backslash without escape meaning is text (a Shift_JIS trail byte
        // 0x5C read in another code page among them), at the end too.
        {"backslash without meaning", "C:\\temp \\, \\q", 0, {}, "C:\\temp , \\q", 1252},
        {"trailing backslash", "end\\", 0, {}, "end\\", 1252},
        {"sjis trail byte in 1252", "\x95\x5C\x8E\xA6", 0, {}, "\xE2\x80\xA2\\\xC5\xBD\xC2\xA6", 1252},
        // Unmarked bytes that are valid UTF-8 are UTF-8; others the input code page.
        {"unmarked utf-8", "m\xC3\xB6" "chen", 0, {}, "m\xC3\xB6" "chen", 65001},
        {"unmarked 1252", "m\xF6" "chen", 0, {}, "m\xC3\xB6" "chen", 1252},
        {"qp equals without digits", "malL==0D", PROP_QUOTED_PRINTABLE, {}, "malL=\r", 1252},
        {"base64 parameter", "RnLDvGhzdMO8Y2s=", PROP_CHARSET, {"CHARSET=UTF-8", "ENCODING=BASE64"},
         "Fr\xC3\xBChst\xC3\xBC" "ck", 65001},
        {"base64 B without padding", "TcO2d2U", 0, {"ENCODING=b"}, "M\xC3\xB6we", 65001},
        {"qp flag", "Caf=C3=A9", PROP_QUOTED_PRINTABLE | PROP_CHARSET, {"CHARSET=UTF-8"}, "Caf\xC3\xA9", 65001},
        {"qp parameter only", "a=5C=3Bb", 0, {"encoding=quoted-printable"}, "a;b", 1252},
        {"quoted shift_jis", "\x82\xA0", PROP_CHARSET, {"CHARSET=\"shift_jis\""}, "\xE3\x81\x82", 932},
        {"charset without flag", "\xE9", 0, {"CHARSET=\"shift_jis\""}, "\xC3\xA9", 1252},
        {"unknown charset", "\xE9", PROP_CHARSET, {"CHARSET=klingon"}, "\xC3\xA9", 1252},
        {"empty after decoding", "", PROP_QUOTED_PRINTABLE, {}, "", 0},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tKAVO_PropNode *node = NodeWith(c.stored, c.flags, c.params);
        // Has to come before the code page check, since it is the read that records the page.
        EXPECT_EQ(PROP_GetValueUtf8(node, 0), c.utf8);
        EXPECT_EQ(node->code_page, c.code_page_after);
        ExpectWellFormed(node);
    }
}

TEST_F(PropTest, Base64FlagDecodesAndTextThatIsNoBase64StaysAsWritten) {
    // The flag alone is enough; no ENCODING parameter is present.
    EXPECT_EQ(PROP_GetValueUtf8(NodeWith("SGFsbG8=", PROP_BASE64, {}), 0), "Hallo");
    // "*" is not in the Base64 alphabet, so the value comes back unchanged although the parameter
    // announces Base64.
    EXPECT_EQ(PROP_GetValueUtf8(NodeWith("not*base64", 0, {"ENCODING=BASE64"}), 0), "not*base64");
}

TEST_F(PropTest, ValueItemsSplitAtUnescapedSeparatorsOnly) {
    using Items = std::vector<std::string>;
    EXPECT_EQ(PROP_GetValueItemsUtf8(NodeWith("A;B,C", 0, {}), 0, u";,"), (Items{"A", "B", "C"}));
    // Escaped separators stay in the text and lose their backslash. In "D\\;E" the two backslashes
    // form one escaped backslash, so the semicolon after them does split.
    EXPECT_EQ(PROP_GetValueItemsUtf8(NodeWith("A\\;B\\,C;D\\\\;E", 0, {}), 0, u";,"), (Items{"A;B,C", "D\\", "E"}));
    // Quoted-printable is decoded before the split, so "=3B" acts as a separator just like the
    // written semicolon.
    EXPECT_EQ(PROP_GetValueItemsUtf8(NodeWith("A=3BB;C", PROP_QUOTED_PRINTABLE, {}), 0, u";"), (Items{"A", "B", "C"}));
    // A separator at the end opens a last, empty item.
    EXPECT_EQ(PROP_GetValueItemsUtf8(NodeWith("x;", 0, {}), 0, u";"), (Items{"x", ""}));
    EXPECT_EQ(PROP_GetValueItemsUtf8(NodeWith("end\\", 0, {}), 0, u";"), (Items{"end\\"}));
    // A node without values gives one empty item, not an empty list.
    EXPECT_EQ(PROP_GetValueItemsUtf8(Node(), 0, u";"), (Items{""}));
}

TEST_F(PropTest, AbsentValuesReadEmptyAndLeaveTheNode) {
    EXPECT_EQ(PROP_GetValueUtf8(nullptr, 0), "");
    EXPECT_EQ(PROP_GetDate(nullptr), DATE_NONE);
    tKAVO_PropNode *empty = Node();
    EXPECT_EQ(PROP_GetValue(empty, 0), u"");
    EXPECT_EQ(PROP_GetDate(empty), DATE_NONE);
    tKAVO_PropNode *one = NodeWith("only", 0, {});
    // Makes sure that the check below sees a page recorded by the read and not an earlier one.
    one->code_page = 0;
    // Index 1 does not exist. A read that finds no value must not record a code page, because that
    // would change how later values are written.
    EXPECT_EQ(PROP_GetValueUtf8(one, 1), "");
    EXPECT_EQ(one->code_page, 0u);
    // A null text is ignored before the list is extended; otherwise empty entries up to index 3
    // would appear.
    PROP_PutText(one, nullptr, 3);
    EXPECT_EQ(Texts(one->values), Strings{"only"});
}

TEST_F(PropTest, ReadingPlainTextRecords1252ForLaterWrites) {
    tKAVO_PropNode *node = NodeWith("plain", 0, {});
    EXPECT_EQ(PROP_GetValueAnsi(node, 0), "plain");
    EXPECT_EQ(node->code_page, 1252u);
    // The read above fixed the page at 1252, so the text is stored as the single byte E9 without a
    // CHARSET parameter. A node that had not been read would get UTF-8 and the parameter, as in
    // the setter table.
    PROP_SetValueUtf8("Caf\xC3\xA9", node, 0, 1);
    EXPECT_EQ(Texts(node->values), (Strings{"plain", "Caf\xE9"}));
    EXPECT_EQ(node->params, nullptr);
    EXPECT_EQ(PROP_GetValueAnsi(node, 1), "Caf\xE9");
}

TEST_F(PropTest, ShiftJisGuessOnAJapaneseDesktop) {
    kavo::test::UseRegistry(kJapaneseDesktop);
    // 82 is a continuation byte and cannot start a UTF-8 character, so the unmarked text is not
    // taken for UTF-8 and the desktop language decides: 932.
    tKAVO_PropNode *node = NodeWith("\x82\xA0", 0, {});
    EXPECT_EQ(PROP_GetValueUtf8(node, 0), "\xE3\x81\x82");
    EXPECT_EQ(node->code_page, 932u);
}

TEST_F(PropTest, DateOfTheFirstRawValue) {
    // The stored time names no zone. Fixing the local zone keeps the expected number the same on
    // machines set to other zones.
    setenv("TZ", "UTC", 1);
    tzset();
    tKAVO_PropNode *node = NodeWith("20080315T093000", PROP_QUOTED_PRINTABLE, {});
    // Days since 30 December 1899: 15 March 2008 is day 39522, and 09:30 adds 9.5 of 24 hours. The
    // tolerance absorbs floating-point rounding.
    EXPECT_NEAR(PROP_GetDate(node), 39522.0 + 9.5 / 24, 1e-9);
    // Month 13 is out of range, which gives the same result as having no date.
    tKAVO_PropNode *bad = NodeWith("20081315", 0, {});
    EXPECT_EQ(PROP_GetDate(bad), DATE_NONE);
}

TEST_F(PropTest, ParametersFindAndValue) {
    tKAVO_PropNode *node = NodeWith("v", 0, {"X-CHARSET=1", "charset=utf-8"});
    // The search ignores case and matches inside the parameter text, so "X-CHARSET=1" is found
    // first. Passing the next entry continues the search behind a hit.
    EXPECT_STREQ(PROP_FindParam(node->params, "CHARSET")->text, "X-CHARSET=1");
    EXPECT_STREQ(PROP_FindParam(node->params->next, "charset")->text, "charset=utf-8");
    EXPECT_EQ(PROP_FindParam(node->params, "ENCODING"), nullptr);
    // A null text or a null node is ignored, so the count stays at two.
    PROP_AddParam(node, nullptr);
    PROP_AddParam(nullptr, "x");
    EXPECT_EQ(Texts(node->params).size(), 2u);

    // clang-format off
    struct Case {
        const char *param;
        // Counts characters without the terminator, so the buffer needs max + 1 bytes.
        size_t max;
        const char *value;
    } cases[] = {
        {"CHARSET=\"UTF-8\"", 260, "UTF-8"}, {"CHARSET=UTF-8 X", 260, "UTF-8"},
        {"CHARSET", 260, ""},                {"CHARSET=\"UTF-8", 260, "UTF-8"},
        {"CHARSET=UTF-8", 3, "UTF"},         {"CHARSET=", 260, ""},
    };
    // clang-format on
    for (const auto &c : cases) {
        char out[261];
        // The filler makes a write beyond the permitted range visible.
        std::memset(out, 'x', sizeof out);
        // Returns the length of what was stored: with max 3, "UTF-8" gives "UTF" and 3. Quotes are
        // dropped, a missing closing quote is tolerated, and an unquoted value ends at a space.
        EXPECT_EQ(PROP_ParamValue(c.param, out, c.max), std::strlen(c.value)) << c.param;
        EXPECT_STREQ(out, c.value) << c.param;
        // For max = 260 the index would lie outside the array, so the guard byte is checked only
        // in the short case, at out[4].
        if (c.max + 1 < sizeof out) {
            EXPECT_EQ(out[c.max + 1], 'x') << c.param;  // max + 1 bytes at most
        }
    }
}

TEST_F(PropTest, PutTextFillsGapsWithEmptyEntries) {
    tKAVO_PropNode *node = Node();
    auto *text = static_cast<char *>(KAVO_Alloc(2));
    std::strcpy(text, "c");
    // The list is empty, so entries 0 and 1 have to be created first. They carry a null text and
    // read as an empty value.
    PROP_PutText(node, text, 2);
    EXPECT_EQ(Texts(node->values), (Strings{"<null>", "<null>", "c"}));
    ExpectWellFormed(node);
    EXPECT_EQ(PROP_GetValueUtf8(node, 0), "");
    EXPECT_EQ(PROP_GetValueUtf8(node, 2), "c");
}

TEST(QuotedPrintable, EncodeAndDecode) {
    struct Case {
        std::string plain, encoded;
    } cases[] = {
        {"", ""},
        {"a b\tc", "a b\tc"},
        {"=:;\\", "=3D=3A=3B=5C"},
        {"\r\n\x7F\xFF", "=0D=0A=7F=FF"},
        {"trailing  ", "trailing  "},
    };
    for (const auto &c : cases) {
        char out[64];
        // With a null buffer the function only measures. The result leaves out the terminator, so
        // a caller allocates one byte more.
        EXPECT_EQ(QP_Encode(c.plain.c_str(), nullptr, 0), c.encoded.size());
        EXPECT_EQ(QP_Encode(c.plain.c_str(), out, sizeof out), c.encoded.size());
        EXPECT_EQ(std::string(out), c.encoded);
        // Each pair is run backwards too: decoding the encoded form must give the plain text
        // again, trailing spaces included.
        EXPECT_EQ(QP_Decode(c.encoded.c_str(), nullptr, 0), c.plain.size());
        EXPECT_EQ(QP_Decode(c.encoded.c_str(), out, sizeof out), c.plain.size());
        EXPECT_EQ(std::string(out), c.plain);
    }
    char out[8];
    // Hex digits are accepted in lower case, although the encoder writes upper case.
    EXPECT_EQ(QP_Decode("=c3=a9", out, sizeof out), 2u);
    EXPECT_EQ(std::string(out), "\xC3\xA9");
    // An equals sign that starts no code stays as written.
    EXPECT_EQ(QP_Decode("=ZZ", out, sizeof out), 3u);
    EXPECT_EQ(std::string(out), "=ZZ");
    // The first "=" is followed by "=3", which is no hex pair, so it stays. The scan goes on at
    // the second one, where "=3D" gives "=": four characters in total.
    EXPECT_EQ(QP_Decode("a==3Db", out, sizeof out), 4u);
    EXPECT_EQ(std::string(out), "a==b");
    EXPECT_EQ(QP_Encode(nullptr, out, sizeof out), 0u);
    EXPECT_EQ(QP_Decode(nullptr, out, sizeof out), 0u);
}

TEST(QuotedPrintable, NeverReadsPastTheTerminatorNorWritesPastTheBuffer) {
    // Heap copies sized exactly, so a read past the end is caught by ASan.
    for (const char *text : {"ab=", "ab=4", "=", "=4"}) {
        // The copy includes the terminator and nothing after it, so looking for two hex digits
        // behind a final "=" must stop at the zero byte.
        std::vector<char> exact(text, text + std::strlen(text) + 1);
        char out[8];
        const size_t n = QP_Decode(exact.data(), out, sizeof out);
        EXPECT_EQ(std::string(out, n), std::string(text)) << text;  // kept as written
    }
    char small[4];
    std::memset(small, 'x', sizeof small);
    // Returns the full length, 6, although only two characters and the terminator fit in three
    // bytes. A caller detects truncation by comparing the result with the buffer size.
    EXPECT_EQ(QP_Decode("abcdef", small, 3), 6u);
    // The explicit length 3 brings the terminator into the comparison.
    EXPECT_EQ(std::string(small, 3), std::string("ab\0", 3));
    EXPECT_EQ(small[3], 'x');
    std::memset(small, 'x', sizeof small);
    // A code is written whole or not at all, and output stops at the first piece that does not
    // fit. The result is still the length of "a=3Bb".
    EXPECT_EQ(QP_Encode("a;b", small, 3), 5u);  // "a" fits, "=3B" does not, nor "b" after it
    EXPECT_EQ(std::string(small, 2), std::string("a\0", 2));
    EXPECT_EQ(small[3], 'x');
    std::memset(small, 'x', sizeof small);
    // With size 0 not even a terminator may be written.
    EXPECT_EQ(QP_Encode("abc", small, 0), 3u);
    EXPECT_EQ(small[0], 'x');
}

TEST(StringHelpers, UpperReplaceAscii) {
    // Only ASCII letters change. The byte E9 stays as it is, since its meaning depends on the code
    // page.
    char *upper = STR_UpperDup("mixed Case-1\xE9");
    ASSERT_NE(upper, nullptr);
    EXPECT_STREQ(upper, "MIXED CASE-1\xE9");
    // The copy belongs to the caller and goes back through the library's own release function.
    KAVO_Free(upper);
    EXPECT_EQ(STR_UpperDup(nullptr), nullptr);

    char out[32];
    // As with the quoted-printable functions, a null buffer measures: "a", CR, LF, "b", CR, LF are
    // six characters.
    EXPECT_EQ(STR_ReplaceAll("a=0D=0Ab=0D=0A", "=0D=0A", "\r\n", nullptr), 6u);
    EXPECT_EQ(STR_ReplaceAll("a=0D=0Ab=0D=0A", "=0D=0A", "\r\n", out), 6u);
    EXPECT_STREQ(out, "a\r\nb\r\n");
    // Matches are taken from the left and do not overlap: the first two letters become "b" and the
    // third remains.
    EXPECT_EQ(STR_ReplaceAll("aaa", "aa", "b", out), 2u);
    EXPECT_STREQ(out, "ba");
    // An empty search text would match at each position without advancing, so the input is copied
    // unchanged.
    EXPECT_EQ(STR_ReplaceAll("abc", "", "x", out), 3u);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(STR_ReplaceAll(nullptr, "a", "b", out), 0u);

    // Null counts as ASCII, and 0x7F is the last character that does.
    EXPECT_TRUE(STR_IsAscii(nullptr));
    EXPECT_TRUE(STR_IsAscii(u"plain\x7F"));
    EXPECT_FALSE(STR_IsAscii(u"caf\u00E9"));
}

TEST(CharsetToWide, FallsBackForPagesNotServed) {
    EXPECT_EQ(CHARSET_ToWide(65001, "Caf\xC3\xA9"), u"Caf\u00E9");
    // The two bytes form a single Shift_JIS character, so the result has one 16-bit unit.
    EXPECT_EQ(CHARSET_ToWide(932, "\x82\xA0"), u"\u3042");
    EXPECT_EQ(CHARSET_ToWide(52936, "Caf\xE9"), u"Caf\u00E9");  // not served: the ANSI page
    EXPECT_EQ(CHARSET_ToWide(1252, nullptr), u"");
}

}  // namespace
