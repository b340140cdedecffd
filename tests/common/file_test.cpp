// File helpers on real files in a scratch folder: text-mode line ends,
// seeking, renaming without replacing, removing, and the failure traces.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <string>

#include "common/file.h"
#include "platform/file_system.h"
#include "tests/support/trace_capture.h"
#include "tests/support/file_fault_table.h"

namespace {

namespace fs = std::filesystem;
using kavo::test::TraceClear;
using kavo::test::TraceLines;

// Converts char by char, which is right for ASCII only: a UTF-8 byte such as 0xC3 would become one
// wrong 16-bit unit instead of part of a character. Tests that need other characters append a u""
// literal to the result, and the scratch path itself has to be ASCII.
std::u16string Wide(const std::string &ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name is part of the folder, so tests of this fixture that run at the same
        // time in separate processes do not delete each other's files.
        dir_ = fs::path(KAVO_BINARY_DIR) / "tests" / "common" /
               ("file_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was aborted skips TearDown and leaves its files behind. They must go first,
        // or an append test would start from old content and a rename would find its target taken.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Several tests compare the exact number of trace lines, so the count has to start at
        // zero.
        TraceClear();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The narrow form serves the standard library and the expected trace texts; Name gives the
    // same path in the 16-bit form the helpers take. An empty name yields the folder with a
    // trailing separator, which the non-ASCII test builds on.
    std::string Path(const std::string &name) const { return (dir_ / name).string(); }
    std::u16string Name(const std::string &name) const { return Wide(Path(name)); }
    void WriteBytes(const std::string &name, const std::string &bytes) const {
        // Binary mode keeps CR and LF as given, and an existing file is truncated. The temporary
        // stream closes at the end of the statement, so the bytes are in the file before the
        // caller opens it.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string ReadBytes(const std::string &name) const {
        std::ifstream in(Path(name), std::ios::binary);
        // The empty braces make the end iterator. A file that cannot be opened also reads as "",
        // so a comparison with "" does not prove that the file exists.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
};

TEST_F(FileTest, ReadLineTurnsCrLfIntoLineEndAndCutsAtCr) {
    WriteBytes("in.log", std::string("abc\r\na\rb\nlast"));
    FILE_Stream *s = nullptr;
    ASSERT_EQ(FILE_Open(&s, Name("in.log").c_str(), u"r"), 0);
    char line[64];
    ASSERT_EQ(FILE_ReadLine(line, sizeof line, s), 0);
    EXPECT_STREQ(line, "abc");
    ASSERT_EQ(FILE_ReadLine(line, sizeof line, s), 0);
    EXPECT_STREQ(line, "a");
    // The "b" between the lone CR and the LF was consumed together with the line "a", so the next
    // read starts after that LF. The last line has no line end and still counts as a successful
    // read.
    ASSERT_EQ(FILE_ReadLine(line, sizeof line, s), 0);
    EXPECT_STREQ(line, "last");
    // Only a read that finds nothing more returns 1. Reaching the end is no failure to report,
    // which is why the trace stays empty below.
    EXPECT_EQ(FILE_ReadLine(line, sizeof line, s), 1);
    EXPECT_NE(FILE_Eof(s), 0);
    EXPECT_EQ(FILE_Close(s, Name("in.log").c_str()), 0);
    EXPECT_TRUE(TraceLines().empty());
}

TEST_F(FileTest, ReadLineNeverWritesPastItsBuffer) {
    WriteBytes("long.log", "0123456789\r\n");
    FILE_Stream *s = nullptr;
    ASSERT_EQ(FILE_Open(&s, Name("long.log").c_str(), u"r"), 0);
    char line[6];
    // Six bytes hold five characters and the terminator. The rest of the line stays in the stream,
    // so the second read delivers "56789" instead of skipping to the next line.
    ASSERT_EQ(FILE_ReadLine(line, sizeof line, s), 0);
    EXPECT_STREQ(line, "01234");
    ASSERT_EQ(FILE_ReadLine(line, sizeof line, s), 0);
    EXPECT_STREQ(line, "56789");
    FILE_Close(s, nullptr);
}

TEST_F(FileTest, WriteLineWritesCrLfAndAppendModeAppends) {
    FILE_Stream *s = nullptr;
    ASSERT_EQ(FILE_Open(&s, Name("out.log").c_str(), u"w"), 0);
    EXPECT_EQ(FILE_WriteLine(s, "x"), 0);
    ASSERT_EQ(FILE_Close(s, Name("out.log").c_str()), 0);
    // Compared after the close and in binary, so the CR added by the line writer is visible.
    EXPECT_EQ(ReadBytes("out.log"), "x\r\n");

    ASSERT_EQ(FILE_Open(&s, Name("out.log").c_str(), u"a+"), 0);
    // The LF inside the text is expanded as well: one call produces the two file lines "two\r\n"
    // and "lines\r\n".
    EXPECT_EQ(FILE_WriteLine(s, "two\nlines"), 0);
    // The stream stands at the end after the write. Moving to the start lets the same a+ stream
    // read back the line from the earlier session.
    ASSERT_EQ(FILE_SeekStart(s), 0);
    char line[16];
    ASSERT_EQ(FILE_ReadLine(line, sizeof line, s), 0);
    EXPECT_STREQ(line, "x");
    FILE_Close(s, nullptr);
    EXPECT_EQ(ReadBytes("out.log"), "x\r\ntwo\r\nlines\r\n");
}

TEST_F(FileTest, TellAndSeekUseBytePositions) {
    WriteBytes("pos.log", "one\r\ntwo\r\n");
    FILE_Stream *s = nullptr;
    ASSERT_EQ(FILE_Open(&s, Name("pos.log").c_str(), u"r"), 0);
    char line[16];
    ASSERT_EQ(FILE_ReadLine(line, sizeof line, s), 0);
    // A start value that is no expected position, so a call that reports success without storing a
    // result is noticed.
    uint32_t at = 99;
    EXPECT_EQ(FILE_Tell(&at, s), 0);
    // "one\r\n" takes five bytes. The CR counts although the line reader drops it, so a position
    // from Tell can be handed to Seek unchanged, as done below.
    EXPECT_EQ(at, 5u);
    ASSERT_EQ(FILE_SeekEnd(s), 0);
    EXPECT_EQ(FILE_Tell(&at, s), 0);
    EXPECT_EQ(at, 10u);
    ASSERT_EQ(FILE_Seek(s, 5), 0);
    ASSERT_EQ(FILE_ReadLine(line, sizeof line, s), 0);
    EXPECT_STREQ(line, "two");
    FILE_Close(s, nullptr);
}

TEST_F(FileTest, OpenFailureTracesTwoLines) {
    // A non-null start value shows that a failed open resets the pointer to null. It is not
    // dereferenced.
    FILE_Stream *s = reinterpret_cast<FILE_Stream *>(1);
    // The folder "missing" does not exist, so the open fails with the system error that the second
    // trace line spells out.
    const std::u16string name = Name("missing/none.log");
    EXPECT_EQ(FILE_Open(&s, name.c_str(), u"r"), 1);
    EXPECT_EQ(s, nullptr);
    ASSERT_EQ(TraceLines().size(), 2u);
    EXPECT_EQ(TraceLines()[0], "KAVO:  Unable to open file '" + Path("missing/none.log") + "' for writing");
    EXPECT_EQ(TraceLines()[1], "KAVO:  Error: No such file or directory");
}

TEST_F(FileTest, RenameMovesButNeverReplaces) {
    WriteBytes("old.log", "old");
    WriteBytes("taken.log", "keep");
    // The target exists, so the call must fail and leave both files with their content. A plain
    // POSIX rename would silently replace "taken.log".
    EXPECT_EQ(FILE_Rename(Name("old.log").c_str(), Name("taken.log").c_str()), 1);
    // One line here, without the "Error:" line that a failed open or remove adds.
    ASSERT_EQ(TraceLines().size(), 1u);
    EXPECT_EQ(TraceLines()[0],
              "KAVO:  Unable to rename file (old=" + Path("old.log") + ", new=" + Path("taken.log") + ")");
    EXPECT_EQ(ReadBytes("taken.log"), "keep");
    EXPECT_EQ(ReadBytes("old.log"), "old");

    EXPECT_EQ(FILE_Rename(Name("old.log").c_str(), Name("new.log").c_str()), 0);
    EXPECT_FALSE(fs::exists(Path("old.log")));
    EXPECT_EQ(ReadBytes("new.log"), "old");
}

TEST_F(FileTest, RemoveDeletesAndTracesFailure) {
    WriteBytes("gone.log", "x");
    EXPECT_EQ(FILE_Remove(Name("gone.log").c_str()), 0);
    EXPECT_FALSE(fs::exists(Path("gone.log")));
    EXPECT_TRUE(TraceLines().empty());
    // The same name a second time: the file is gone, so the system reports that it does not exist.
    EXPECT_EQ(FILE_Remove(Name("gone.log").c_str()), 1);
    ASSERT_EQ(TraceLines().size(), 2u);
    EXPECT_EQ(TraceLines()[0], "KAVO:  Unable to remove file (file=" + Path("gone.log") + ")");
    EXPECT_EQ(TraceLines()[1], "KAVO:  Error: No such file or directory");
}

TEST_F(FileTest, NonAsciiNamesReachTheFileSystemAsUtf8) {
    const std::u16string name = Name("") + u"Kalender \u00E9\u4E2D.log";
    FILE_Stream *s = nullptr;
    ASSERT_EQ(FILE_Open(&s, name.c_str(), u"w"), 0);
    FILE_Close(s, name.c_str());
    // The name is checked as raw UTF-8 bytes: U+00E9 becomes C3 A9 and U+4E2D becomes E4 B8 AD.
    EXPECT_TRUE(fs::exists(Path("Kalender \xC3\xA9\xE4\xB8\xAD.log")));
}

TEST_F(FileTest, MissingArgumentsFailWithoutCrashing) {
    EXPECT_EQ(FILE_Open(nullptr, u"x", u"r"), 1);
    FILE_Stream *s = nullptr;
    EXPECT_EQ(FILE_Open(&s, nullptr, u"r"), 1);
    // The path is usable here; it is the mode string that is refused.
    EXPECT_EQ(FILE_Open(&s, Name("x.log").c_str(), u"rw+x"), 1);
    char line[4];
    EXPECT_EQ(FILE_ReadLine(line, sizeof line, nullptr), 1);
    EXPECT_EQ(FILE_WriteLine(nullptr, "x"), 1);
    EXPECT_EQ(FILE_Close(nullptr, nullptr), 1);
    EXPECT_EQ(FILE_Rename(nullptr, u"x"), 1);
}

// ---- Whole lines ----------------------------------------------------------

// A line whose write stops after any byte leaves nothing of itself; the
// stream writes the next line where the failed one began.
TEST_F(FileTest, ALineCutAfterAnyByteIsUndone) {
    const std::string before = "first\r\n";
    const std::string line = "second line";
    // The line and its CR LF take 11 + 2 = 13 bytes, so room runs from 0 to 12 and at least one
    // byte is missing in each round. At 11 the text is complete but its line end is not; at 12
    // only the LF is lacking.
    for (size_t room = 0; room < line.size() + 2; ++room) {
        SCOPED_TRACE(room);
        WriteBytes("log", before);
        FILE_Stream *s = nullptr;
        ASSERT_EQ(FILE_Open(&s, Name("log").c_str(), u"a+"), 0);
        {
            // The next write may write room bytes; the one after fails.
            kavo::test::FileFaults faults;
            faults.ShortWrite(1, room);
            EXPECT_EQ(FILE_WriteLine(s, line.c_str()), 1);
        }
        // The faults end with the inner scope, but the undo must already have happened inside the
        // failed call: nothing has touched the stream since.
        EXPECT_EQ(ReadBytes("log"), before);
        EXPECT_EQ(FILE_WriteLine(s, "third"), 0);
        EXPECT_EQ(ReadBytes("log"), before + "third\r\n");  // in the file before any close
        FILE_Close(s, Name("log").c_str());
    }
}

// When even the cut of a failed line fails, the stream makes it before the
// next line and fails that line while it cannot.
TEST_F(FileTest, ACutThatFailsIsMadeBeforeTheNextLine) {
    const std::string before = "first\r\n";
    WriteBytes("log", before);
    FILE_Stream *s = nullptr;
    ASSERT_EQ(FILE_Open(&s, Name("log").c_str(), u"a+"), 0);
    {
        kavo::test::FileFaults faults;
        // Three bytes get through, so "sec" is what the failed line leaves in the file.
        faults.ShortWrite(1, 3);
        // The cut has to go on failing for both calls below, otherwise the second one would remove
        // the remains and succeed.
        faults.Fail(kavo::test::FileOp::kFtruncate, 1, EIO, true);
        EXPECT_EQ(FILE_WriteLine(s, "second"), 1);
        EXPECT_EQ(FILE_WriteLine(s, "third"), 1);
        EXPECT_EQ(faults.Calls(kavo::test::FileOp::kWrite), 2) << "the short write and its retry; none over the cut";
    }
    EXPECT_EQ(ReadBytes("log"), before + "sec");
    // With the faults gone, the pending cut comes first. Without it the file would read "secthird"
    // after the first line.
    EXPECT_EQ(FILE_WriteLine(s, "third"), 0);
    EXPECT_EQ(ReadBytes("log"), before + "third\r\n");
    FILE_Close(s, Name("log").c_str());
}

TEST_F(FileTest, APartialLastLineIsCutOff) {
    // A partial line of 9000 bytes puts the last line end far from the end of the file, so
    // examining a short tail would not find it.
    const std::string long_line(9000, 'l');
    const struct {
        std::string bytes, kept;
    } cases[] = {
        {"", ""},
        {"a\r\n", "a\r\n"},
        {"a\r\nM:3:20261223T0942", "a\r\n"},
        {"a\r\nb\r", "a\r\n"},  // the CR of a line end, without its LF
        {"no line end at all", ""},
        {long_line + "\r\n" + long_line, long_line + "\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 40));
        WriteBytes("log", c.bytes);
        FILE_Stream *s = nullptr;
        ASSERT_EQ(FILE_Open(&s, Name("log").c_str(), u"a+"), 0);
        EXPECT_EQ(FILE_DropPartialLine(s), 0);
        // Read while the stream is still open: the cut must reach the file at once, not at the
        // close.
        EXPECT_EQ(ReadBytes("log"), c.kept);
        // The next line must start exactly where the cut ended, with no gap and no leftover bytes.
        EXPECT_EQ(FILE_WriteLine(s, "next"), 0);
        EXPECT_EQ(ReadBytes("log"), c.kept + "next\r\n");
        FILE_Close(s, Name("log").c_str());
    }
}

TEST_F(FileTest, WholeLinesOfAnyLengthAreReadAsOneLine) {
    const std::string long_line(100000, 'w');
    WriteBytes("log", long_line + "\r\nshort\r\n" + long_line + "\rcut\r\nlast");
    FILE_Stream *s = nullptr;
    ASSERT_EQ(FILE_Open(&s, Name("log").c_str(), u"r"), 0);
    std::string line;
    bool ended = false;
    // The limit caps the characters kept, and the flag tells whether the line was closed by a line
    // end. Both may be left out, as in the next call.
    ASSERT_EQ(FILE_ReadWholeLine(&line, s, SIZE_MAX, &ended), 0);
    EXPECT_EQ(line, long_line);
    EXPECT_TRUE(ended);
    ASSERT_EQ(FILE_ReadWholeLine(&line, s), 0);
    EXPECT_EQ(line, "short");
    ASSERT_EQ(FILE_ReadWholeLine(&line, s, 10), 0);  // kept: 10 characters, cut at the lone CR
    EXPECT_EQ(line, std::string(10, 'w'));
    // The limit of 10 shortened only what was returned. The rest of that long line, "cut"
    // included, was consumed, so this read starts at "last", which has no line end and so clears
    // the flag.
    ASSERT_EQ(FILE_ReadWholeLine(&line, s, SIZE_MAX, &ended), 0);
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(ended);
    EXPECT_EQ(FILE_ReadWholeLine(&line, s), 1);
    FILE_Close(s, Name("log").c_str());
}

// One conversion of 16-bit names for every file helper: characters beyond
// the Basic Multilingual Plane pass, what is not text is refused.
TEST_F(FileTest, SystemPathsTakeEveryCharacterAndRefuseLoneSurrogates) {
    std::string path;
    // U+20BB7 is the surrogate pair D842 DFB7 in UTF-16 and must become the single four-byte
    // sequence F0 A0 AE B7, not two separately encoded halves.
    ASSERT_TRUE(FILE_SystemPath(u"/tmp/\U00020BB7\u7530/x", &path));
    EXPECT_EQ(path, "/tmp/\xF0\xA0\xAE\xB7\xE7\x94\xB0/x");
    const char16_t lone_high[] = {u'a', 0xD842, u'b', 0};
    const char16_t lone_low[] = {u'a', 0xDFB7, 0};
    const char16_t swapped[] = {0xDFB7, 0xD842, 0};
    // The three arrays hold a high half without its low half, a low half alone, and a pair in the
    // wrong order. The empty name is refused too.
    for (const char16_t *name : {lone_high, lone_low, swapped, u""}) EXPECT_FALSE(FILE_SystemPath(name, &path));
    // The limit is 260 characters without the terminator: 260 pass, 261 fail.
    EXPECT_TRUE(FILE_SystemPath(std::u16string(260, u'p').c_str(), &path));
    EXPECT_FALSE(FILE_SystemPath(std::u16string(261, u'p').c_str(), &path));

    // Open, rename and remove all take such a name.
    const std::u16string dir = Wide(dir_.string()) + u"/\U00020BB7";
    // Created from the UTF-8 bytes directly, so the open below succeeds only if the conversion
    // yields exactly this folder name.
    fs::create_directories(dir_ / "\xF0\xA0\xAE\xB7");
    FILE_Stream *s = nullptr;
    ASSERT_EQ(FILE_Open(&s, (dir + u"/a.log").c_str(), u"w"), 0);
    EXPECT_EQ(FILE_WriteLine(s, "x"), 0);
    EXPECT_EQ(FILE_Close(s, (dir + u"/a.log").c_str()), 0);
    EXPECT_EQ(FILE_Rename((dir + u"/a.log").c_str(), (dir + u"/\U0001F600.log").c_str()), 0);
    EXPECT_EQ(ReadBytes("\xF0\xA0\xAE\xB7/\xF0\x9F\x98\x80.log"), "x\r\n");
    EXPECT_EQ(FILE_Remove((dir + u"/\U0001F600.log").c_str()), 0);
}

}  // namespace
