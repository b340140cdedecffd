// The trace module on its own: the line formatter, the wire format, the
// level read from the registry and the station set-up. Set-up happens once
// per process, so each registry setting runs in a fresh child.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "common/trace.h"
#include "common/trace_format.h"
#include "tests/support/child_process.h"
#include "tests/support/registry_file.h"
#include "tests/support/socket_count.h"
#include "tests/support/udp_listener.h"

using namespace kavo::test;

namespace {

// The 0x7f fill makes the terminator check meaningful: a formatter that left out its NUL would
// leave 0x7f at out[n]. The returned count excludes the NUL, so a size of 10 gives back at most 9
// characters.
std::string Format(size_t size, const char *format, ...) {
    std::string out(size, '\x7f');
    va_list args;
    va_start(args, format);
    size_t n = TRACE_FormatLine(out.data(), size, format, args);
    va_end(args);
    EXPECT_EQ(out[n], '\0');
    return out.substr(0, n);
}

TEST(TraceFormat, SixteenBitTextAndPrintfConversions) {
    EXPECT_EQ(Format(992, "KAVO:  Unable to replace file '%S'", u"/t/x.log"),
              "KAVO:  Unable to replace file '/t/x.log'");
    EXPECT_EQ(Format(992, "%s|%S|%d", "eight", u"sixteen", 42), "eight|sixteen|42");
    // 16-bit text comes out as UTF-8: U+00E4 becomes the two bytes C3 A4 and U+65E5 the three
    // bytes E6 97 A5.
    EXPECT_EQ(Format(992, "%S", u"K\u00e4se \u65e5"), "K\xc3\xa4se \xe6\x97\xa5");
    // In UTF-16 this character is a surrogate pair, which has to be joined into one 4-byte
    // sequence rather than converted half by half.
    EXPECT_EQ(Format(992, "%S", u"\U0001F600"), "\xf0\x9f\x98\x80");
    // The unpaired half becomes U+FFFD (EF BF BD), and the x after it must not be swallowed as if
    // it were the second half.
    EXPECT_EQ(Format(992, "[%S]", u"\xd800x"), "[\xef\xbf\xbdx]");  // lone surrogate
    EXPECT_EQ(Format(992, "[%-6S][%.2S][%6S]", u"ab", u"abcd", u"ab"), "[ab    ][ab][    ab]");
    EXPECT_EQ(Format(992, "%S", static_cast<const char16_t *>(nullptr)), "(null)");
    EXPECT_EQ(Format(992, "%C%C", u'a', u'\u00e9'), "a\xc3\xa9");
    // Each star takes an int from the arguments before the value itself: width 4 for 7, then width
    // 5 and precision 2 for "xyz", which gives "xy" and three spaces.
    EXPECT_EQ(Format(992, "%5.1f|%*d|%-*.*s|", 3.14159, 4, 7, 5, 2, "xyz"), "  3.1|   7|xy   |");
    EXPECT_EQ(Format(992, "%ld %llu %zu %x %lX %c %%", -5L, 18446744073709551615ULL, size_t(9), 255u, 0xABCDEFUL, 'q'),
              "-5 18446744073709551615 9 ff ABCDEF q %");
    EXPECT_EQ(Format(992, "%ls", L"wide"), "wide");
    EXPECT_EQ(Format(992, "trailing %"), "trailing %");
    // An unknown conversion is copied as it stands and takes no argument, so the 3 still reaches
    // %d.
    EXPECT_EQ(Format(992, "odd %y %d", 3), "odd %y 3");
}

TEST(TraceFormat, PercentNWritesNothing) {
    int target = 12345;
    // The pointer is consumed although nothing is stored through it; otherwise %d would be handed
    // the pointer instead of 7.
    EXPECT_EQ(Format(992, "ab%ncd%d", &target, 7), "abcd7");
    EXPECT_EQ(target, 12345);
}

TEST(TraceFormat, CutsAtTheBufferLessOne) {
    std::string long_text(2000, 'a');
    EXPECT_EQ(Format(992, "%s", long_text.c_str()).size(), 991u);
    EXPECT_EQ(Format(992, "%s%s", long_text.c_str(), "tail").size(), 991u);
    std::u16string wide(2000, u'b');
    EXPECT_EQ(Format(992, "%S", wide.c_str()), std::string(991, 'b'));
    EXPECT_EQ(Format(10, "0123456789abc"), "012345678");
    // The three numbers make 15 digits, and the cut falls inside the second one after 9, leaving
    // room for the NUL.
    EXPECT_EQ(Format(10, "%d%d%d", 12345, 67890, 11111), "123456789");
    EXPECT_EQ(Format(1, "%s", "x"), "");
    // 991 bytes hold 330 whole signs (990 bytes) and the first byte of the next, so the length is
    // exact even though the last character is not.
    std::u16string euros(400, u'\u20ac');  // 3 bytes each: the cut may split one
    EXPECT_EQ(Format(992, "%S", euros.c_str()).size(), 991u);
}

// In a child: reads the level from the registry, then sends one error line
// and one activity line the way every caller does.
int TraceInChild(const std::string &registry, int expect_level = -1) {
    // The level and the station set-up are process state, so a child keeps one case from reaching
    // the next. Exit code 50 means the level read was not the expected one; a negative
    // expect_level skips that check.
    return RunInChild([&] {
        RegistryFile file(registry);
        TRACE_ReadLevel();
        if (expect_level >= 0 && TRACE_Level != expect_level) return 50;
        if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  Error: %s", "something");
        if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  %s", "winCal_Open");
        return 0;
    });
}

std::vector<std::string> Texts(UdpListener &listener) {
    std::vector<std::string> texts;
    for (const auto &bytes : listener.ReceiveAll()) texts.push_back(ParseTraceDatagram(bytes).text);
    return texts;
}

const std::string kLevelKey = "[HKEY_CURRENT_USER\\SOFTWARE\\Quentra\\QUENTRA Relvo Spy\\Protocol Trace Level 1]\n";

// Level 0 silences both lines, 1 and 3 let only errors through, and 4 or more lets both through. A
// missing, empty or overlong value falls back to 9, while a single binary byte is still accepted
// as a number.
TEST(TraceLevel, DecidesErrorAndActivityLines) {
    const std::vector<std::string> both = {"KAVO:  Error: something", "ZIZAROZIVE:  winCal_Open"};
    const std::vector<std::string> errors = {"KAVO:  Error: something"};
    // clang-format off
    const struct { const char *what; std::string registry; int level; std::vector<std::string> lines; } cases[] = {
        {"no key", "", 9, both},
        {"key without OPP", kLevelKey, 9, both},
        {"OPP 0", TraceLevelLines(0), 0, {}},
        {"OPP 1", TraceLevelLines(1), 1, errors},
        {"OPP 3", TraceLevelLines(3), 3, errors},
        {"OPP 4", TraceLevelLines(4), 4, both},
        {"OPP as binary 03", kLevelKey + "\"OPP\"=hex:03\n", 3, errors},
        {"OPP longer than 4 bytes", kLevelKey + "\"OPP\"=hex:00,00,00,00,00\n", 9, both},
        {"OPP empty", kLevelKey + "\"OPP\"=hex:\n", 9, both},
        {"opp in other letter case", "[HKEY_CURRENT_USER\\software\\quentra\\quentra relvo spy\\protocol trace level 1]\n\"opp\"=dword:0\n", 0, {}},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A listener per case keeps one case's datagrams out of the next one's list. Its station
        // lines are appended to the case's registry text, so the child sends to this socket.
        UdpListener listener;
        ASSERT_TRUE(listener.ok());
        ASSERT_EQ(0, TraceInChild(c.registry + TraceStationLines(listener.station()), c.level));
        EXPECT_EQ(Texts(listener), c.lines);
    }
}

TEST(TraceWire, LongLineArrivesCutWithItsHeader) {
    UdpListener listener;
    ASSERT_TRUE(listener.ok());
    ASSERT_EQ(0, RunInChild([&] {
                  RegistryFile file(TraceStationLines(listener.station()));
                  std::string text(2000, 'x');
                  TRACE_Printf(0, "%s", text.c_str());
                  TRACE_Printf(7, "short");
                  return 0;
              }));
    auto datagrams = listener.ReceiveAll();
    ASSERT_EQ(datagrams.size(), 2u);
    TraceDatagram cut = ParseTraceDatagram(datagrams[0]);
    // 999 is the 8-byte header plus the 991 characters that survive the cut.
    EXPECT_EQ(cut.size, 999u);
    EXPECT_EQ(cut.length, 991);
    EXPECT_EQ(cut.text, std::string(991, 'x'));
    // The header is little-endian: the first argument of TRACE_Printf in two bytes, the text
    // length in two (DF 03 is 0x03DF, or 991), then four zero bytes. The explicit sizes are needed
    // because the literals contain NULs.
    EXPECT_EQ(datagrams[0].substr(0, 8), std::string("\x00\x00\xdf\x03\x00\x00\x00\x00", 8));
    EXPECT_EQ(datagrams[1], std::string("\x07\x00\x05\x00\x00\x00\x00\x00short", 13));
}

TEST(TraceStation, MissingOrZeroMeansNoSocket) {
    // clang-format off
    const struct { const char *what; std::string registry; } cases[] = {
        {"no key", ""},
        {"no LogIPAddr", "[HKEY_CURRENT_USER\\Software\\QUENTRA\\BTConfig\\Debug]\n"},
        {"LogIPAddr 0", TraceStationLines(0)},
        {"LogIPAddr too long", "[HKEY_CURRENT_USER\\Software\\QUENTRA\\BTConfig\\Debug]\n\"LogIPAddr\"=hex:01,00,00,7f,00\n"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(0, RunInChild([&] {
                      RegistryFile file(c.registry);
                      // Counted before the first line is sent, since that is when a socket would
                      // be opened. Three lines are sent so that a later attempt would show as
                      // well; the child's exit code is the number of sockets gained.
                      int before = OpenSocketCount();
                      for (int i = 0; i < 3; ++i) TRACE_Printf(0, "line %d", i);
                      return OpenSocketCount() - before;
                  }));
    }
}

TEST(TraceStation, SetUpRunsOnceAndIsKept) {
    UdpListener listener;
    ASSERT_TRUE(listener.ok());
    // The expected 1 is the single socket opened for "one" and still open at the end. With the
    // registry emptied, "two" can reach the listener only through the address kept from the first
    // set-up.
    EXPECT_EQ(1, RunInChild([&] {
                  RegistryFile file(TraceStationLines(listener.station()));
                  int before = OpenSocketCount();
                  TRACE_Printf(0, "one");
                  file.Set("");  // a later registry change is not read again
                  TRACE_Open();
                  TRACE_Printf(0, "two");
                  return OpenSocketCount() - before;
              }));
    std::vector<std::string> expected = {"one", "two"};
    EXPECT_EQ(Texts(listener), expected);
}

}  // namespace
