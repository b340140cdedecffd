// Character-set selection from registry files written by the test; the
// decisions are reset between cases with the test-only control.
#include <gtest/gtest.h>

#include "common/charset.h"
#include "tests/common/registry_fixture.h"
#include "tests/support/trace_capture.h"

namespace {

using kavo::test::GeneralKey;
using kavo::test::TraceClear;
using kavo::test::TraceLines;
using kavo::test::UseRegistry;

// Goes in front of a GeneralKey block to make the native code page 1251. Without it the native
// page is 1252, the same as the input default, and a test could not tell the two apart.
const char *kAnsi1251 =
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage]\r\n\"ACP\"=\"1251\"\r\n";

// The trace is cleared before each test, so line counts are that test's own. The empty registry
// afterwards keeps one test's settings from reaching the next.
class CharsetTest : public ::testing::Test {
protected:
    void SetUp() override { TraceClear(); }
    void TearDown() override { UseRegistry(""); }
};

TEST_F(CharsetTest, DefaultsWithoutTheGeneralKey) {
    UseRegistry("");
    EXPECT_EQ(CHARSET_InputCodePage(), 1252u);
    EXPECT_EQ(CHARSET_OutputCodePage(), 65001u);
    EXPECT_STREQ(CHARSET_OutputName(), "UTF-8");
    // A setting that is present but empty counts as not set: the defaults hold and nothing is
    // traced, unlike an unknown name.
    UseRegistry(GeneralKey("\"DefaultInputCharset\"=\"\"\r\n\"DefaultOutputCharset\"=\"\""));
    EXPECT_EQ(CHARSET_InputCodePage(), 1252u);
    EXPECT_EQ(CHARSET_OutputCodePage(), 65001u);
    EXPECT_TRUE(TraceLines().empty());
}

// Names match in either case, and aliases end in one name: "shift_jis" and "SJIS" both give
// "SHIFT-JIS". The three settings that map to 1252 expect a null name, so users of the name must
// handle null.
TEST_F(CharsetTest, OutputSettingsGiveTheirCodePageAndName) {
    // clang-format off
    struct Case {
        const char *setting;
        uint32_t code_page;
        const char *name;
    } cases[] = {
        {"shift_jis", 932, "SHIFT-JIS"},  {"SJIS", 932, "SHIFT-JIS"},
        {"SHIFT-JIS", 932, "SHIFT-JIS"},  {"EUC-JP", 51932, "X-EUC"},
        {"ISO-8859-1", 1252, nullptr},    {"US-ASCII", 1252, nullptr},
        {"WINDOWS-1252", 1252, nullptr},  {"ISO-8859-15", 28605, "ISO-8859-15"},
        {"utf-8", 65001, "UTF-8"},
    };
    // clang-format on
    for (const auto &c : cases) {
        UseRegistry(GeneralKey(std::string("\"DefaultOutputCharset\"=\"") + c.setting + "\""));
        EXPECT_EQ(CHARSET_OutputCodePage(), c.code_page) << c.setting;
        if (c.name)
            EXPECT_STREQ(CHARSET_OutputName(), c.name) << c.setting;
        else
            EXPECT_EQ(CHARSET_OutputName(), nullptr) << c.setting;
    }
    EXPECT_TRUE(TraceLines().empty());
}

TEST_F(CharsetTest, NativeAndUnknownNamesUseTheNativeCodePage) {
    UseRegistry(kAnsi1251 + GeneralKey("\"DefaultInputCharset\"=\"NATIVE\"\r\n"
                                       "\"DefaultOutputCharset\"=\"NATIVE\""));
    EXPECT_EQ(CHARSET_InputCodePage(), 1251u);
    EXPECT_EQ(CHARSET_OutputCodePage(), 1251u);
    EXPECT_STREQ(CHARSET_OutputName(), "WINDOWS-1251");
    EXPECT_TRUE(TraceLines().empty());

    // Only upper-case "NATIVE" is the keyword. Lower-case "native" takes the path of an unknown
    // name, which reaches the same code page but leaves a trace line.
    UseRegistry(kAnsi1251 + GeneralKey("\"DefaultInputCharset\"=\"native\"\r\n"
                                       "\"DefaultOutputCharset\"=\"klingon\""));
    EXPECT_EQ(CHARSET_InputCodePage(), 1251u);
    EXPECT_EQ(CHARSET_OutputCodePage(), 1251u);
    ASSERT_EQ(TraceLines().size(), 2u);
    EXPECT_EQ(TraceLines()[0], "KAVO:  Registry input CHARSET 'native' not valid, using native codepage");
    EXPECT_EQ(TraceLines()[1], "KAVO:  Registry output CHARSET 'klingon' not valid, using native codepage");

    UseRegistry(GeneralKey("\"DefaultOutputCharset\"=\"NATIVE\""));  // native 1252: no name
    EXPECT_EQ(CHARSET_OutputCodePage(), 1252u);
    EXPECT_EQ(CHARSET_OutputName(), nullptr);
}

// An unknown name is used because it leaves a trace, so a second evaluation would show as a second
// line.
TEST_F(CharsetTest, DecisionsAreKeptForTheProcess) {
    UseRegistry(GeneralKey("\"DefaultInputCharset\"=\"bogus\""));
    EXPECT_EQ(CHARSET_InputCodePage(), 1252u);
    EXPECT_EQ(CHARSET_InputCodePage(), 1252u);
    EXPECT_EQ(TraceLines().size(), 1u);  // read and traced once
    // A changed file is not looked at again until the next process.
    const std::string path = getenv("KAVO_REGISTRY");
    // The file is overwritten directly, without UseRegistry, because UseRegistry would also drop
    // the decision under test. The new value is a known name, so a fresh decision would no longer
    // give 1252.
    std::ofstream(path, std::ios::binary) << "REGEDIT4\r\n" << GeneralKey("\"DefaultInputCharset\"=\"SJIS\"");
    kavo::platform::Registry_Reload();
    EXPECT_EQ(CHARSET_InputCodePage(), 1252u);
}

// 300 characters do not fit and fall back to the default silently, while 259 fit and are traced as
// an unknown name. The single trace line therefore belongs to the input setting, and finding all
// 259 characters in it shows that nothing was cut off.
TEST_F(CharsetTest, OverlongSettingIsNotReadBeyondItsBuffer) {
    const std::string long_name(300, 'A');
    UseRegistry(GeneralKey("\"DefaultOutputCharset\"=\"" + long_name + "\"\r\n\"DefaultInputCharset\"=\"" +
                           std::string(259, 'B') + "\""));
    EXPECT_EQ(CHARSET_OutputCodePage(), 65001u);  // treated as not set
    EXPECT_EQ(CHARSET_InputCodePage(), 1252u);    // 259 characters fit: an unknown name
    ASSERT_EQ(TraceLines().size(), 1u);
    EXPECT_NE(TraceLines()[0].find(std::string(259, 'B')), std::string::npos);
}

// Either source is enough: the system language as the string "0411", or the desktop's language as
// the number 0x411. 0x409 is the counter-example.
TEST_F(CharsetTest, ShiftJisLocaleFromSystemOrDesktop) {
    struct Case {
        std::string registry;
        bool japanese;
    } cases[] = {
        {"", false},
        {"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\Language]\r\n\"Default\"=\"0411\"\r\n", true},
        {"[HKEY_CURRENT_USER\\Control Panel\\Appearance]\r\n\"schemelangid\"=dword:00000411\r\n", true},
        {"[HKEY_CURRENT_USER\\Control Panel\\Appearance]\r\n\"schemelangid\"=dword:00000409\r\n", false},
    };
    for (const auto &c : cases) {
        UseRegistry(c.registry);
        // Every case leaves a line, so the trace is emptied each time to keep the count at one.
        TraceClear();
        EXPECT_EQ(CHARSET_IsShiftJisLocale(), c.japanese) << c.registry;
        // The second call must repeat the kept answer without adding a trace line.
        EXPECT_EQ(CHARSET_IsShiftJisLocale(), c.japanese);
        ASSERT_EQ(TraceLines().size(), 1u);
        EXPECT_EQ(TraceLines()[0], std::string("KAVO:  using Shift_Jis Locale:") + (c.japanese ? "1" : "0"));
    }
}

TEST_F(CharsetTest, ShiftJisTextOnlyOnAJapaneseSystem) {
    UseRegistry("[HKEY_CURRENT_USER\\Control Panel\\Appearance]\r\n\"schemelangid\"=dword:00000411\r\n");
    // 82 A0 is one complete Shift_JIS pair. The "z" also ends the hex escape; a digit or a letter
    // from a to f there would be read as part of it.
    EXPECT_TRUE(CHARSET_IsShiftJisText("a\x82\xA0z"));
    EXPECT_FALSE(CHARSET_IsShiftJisText("plain"));
    EXPECT_FALSE(CHARSET_IsShiftJisText("\x85\x85"));  // no lead byte looked for
    EXPECT_FALSE(CHARSET_IsShiftJisText("a\x82"));     // does not convert cleanly
    // 0x20 cannot be the second byte of a Shift_JIS pair.
    EXPECT_FALSE(CHARSET_IsShiftJisText("\x82\x20"));
    EXPECT_FALSE(CHARSET_IsShiftJisText(""));
    EXPECT_FALSE(CHARSET_IsShiftJisText(nullptr));
    // The same bytes as in the first check now fail, so the locale decides before the content
    // does.
    UseRegistry("");
    EXPECT_FALSE(CHARSET_IsShiftJisText("a\x82\xA0z"));
}

}  // namespace
