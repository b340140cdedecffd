// The platform pieces under the store: whole-file reads, text-mode line
// ends, the atomic rewrite and its fault seam, SHA-1 with Base64, UUIDs.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/crypto.h"
#include "platform/file_fingerprint.h"
#include "platform/file_system.h"
#include "platform/uuid.h"
#include "tests/support/file_fault_table.h"
#include "tests/support/store_test_env.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace kavo::platform;
using kavo::test::ReadFile;
using kavo::test::TempDir;
using kavo::test::WriteFile;

class AtomicRewriteTest : public ::testing::Test {
protected:
    // Puts the file operations back after each test, even one stopped by a failed ASSERT, so that
    // no replaced operation reaches the next test.
    void TearDown() override { Fs_ResetOps(); }
    // Counts what lies directly in the test's folder. A result of 1 after a rewrite means that
    // only the target is there and no temporary file stayed behind.
    size_t EntryCount() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir_.path())) ++n;
        return n;
    }
    TempDir dir_;
};

using kavo::test::FaultRowNamed;
using kavo::test::FileFaults;
using kavo::test::FileOp;

TEST_F(AtomicRewriteTest, ReplacesContentAndKeepsPermissionBits) {
    std::string target = dir_.File("cal.ics");
    ASSERT_TRUE(WriteFile(target, "old"));
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // Starts at a value that success must overwrite, so the check for 0 shows that the error is
    // set on success too.
    int error = -1;
    ASSERT_TRUE(Fs_AtomicRewrite(target, "new content", &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadFile(target), "new content");
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and keeps the permission, set-id and sticky
    // bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(EntryCount(), 1u);  // no temporary file left
}

TEST_F(AtomicRewriteTest, CreatesMissingFile) {
    std::string target = dir_.File("new.ics");
    ASSERT_TRUE(Fs_AtomicRewrite(target, "x", nullptr));
    EXPECT_EQ(ReadFile(target), "x");
}

TEST_F(AtomicRewriteTest, SymbolicLinkTargetIsReplacedAndLinkStays) {
    std::filesystem::create_directory(dir_.File("real"));
    std::string real = dir_.File("real/cal.ics");
    std::string link = dir_.File("link.ics");
    ASSERT_TRUE(WriteFile(real, "old"));
    // The link text is relative, so it resolves from the folder that holds the link and not from
    // the working directory. A rewrite that took the text as it stands would miss the target.
    ASSERT_EQ(symlink("real/cal.ics", link.c_str()), 0);
    ASSERT_TRUE(Fs_AtomicRewrite(link, "new", nullptr));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(real), "new");
    // A dangling link gets its target created.
    std::string dangling = dir_.File("dangling.ics");
    ASSERT_EQ(symlink("real/later.ics", dangling.c_str()), 0);
    ASSERT_TRUE(Fs_AtomicRewrite(dangling, "made", nullptr));
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(ReadFile(dir_.File("real/later.ics")), "made");
}

// Runs one rewrite of two writes for each row, with a different step made to fail. Whichever step
// it is, the caller must see the error of that step, the old bytes and a folder without leftovers.
TEST_F(AtomicRewriteTest, EveryFailingStepLeavesTheOldFile) {
    struct Case {
        const char *name;
        void (*arm)(FileFaults &);
        int error;
    };
    // clang-format off
    const Case cases[] = {
        {"first write", [](FileFaults &f) { f.Arm(FaultRowNamed("n-th write fails"), 1); }, ENOSPC},
        {"second write", [](FileFaults &f) { f.Arm(FaultRowNamed("n-th write fails"), 2); }, ENOSPC},
        // Writes of five bytes reach the file, then the rest is refused.
        {"short writes", [](FileFaults &f) { f.LimitWrites(1, 5); f.Fail(FileOp::kWrite, 3, ENOSPC, true); }, ENOSPC},
        {"fsync", [](FileFaults &f) { f.Fail(FileOp::kFsync, 1, EIO); }, EIO},
        {"rename", [](FileFaults &f) { f.Fail(FileOp::kRename, 1, EXDEV); }, EXDEV},
    };
    // clang-format on
    std::string target = dir_.File("cal.ics");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each row, so that damage done in one round cannot show up as a failure
        // of the next.
        ASSERT_TRUE(WriteFile(target, "the old bytes\r\n"));
        AtomicRewrite file;
        bool ok = false;
        {
            // The faults last for this inner block only; the reads and the folder count below run
            // after it has ended.
            FileFaults faults;
            c.arm(faults);
            // The chain stops at the first step that returns false, so Commit is not reached after
            // a failed write, and Error still tells of the step that failed.
            ok = file.Begin(target) && file.Write("part one, ") && file.Write("part two") && file.Commit();
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(file.Error(), c.error);
        EXPECT_EQ(ReadFile(target), "the old bytes\r\n");
        // The rewrite object is still in scope here, so the temporary file must have gone when the
        // step failed, not when the object is destroyed.
        EXPECT_EQ(EntryCount(), 1u);
    }
}

// In place (the folder refuses new files), a file system that cannot
// reserve room goes on with the write; one without the room fails first,
// with the old bytes untouched.
TEST_F(AtomicRewriteTest, InPlaceReservationThatCannotBeMadeIsNoFailure) {
    // Pairs the error given by the reservation with the outcome of the rewrite: the first two mean
    // that reserving is not supported, while ENOSPC means that the room is really lacking.
    const struct {
        int error;
        bool ok;
    } cases[] = {{EOPNOTSUPP, true}, {EINVAL, true}, {ENOSPC, false}};
    std::string target = dir_.File("cal.ics");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        ASSERT_TRUE(WriteFile(target, "the old bytes\r\n"));
        AtomicRewrite file;
        FileFaults faults;
        // Without new files there can be no temporary file beside the target, which forces the
        // rewrite into the target itself, where the reservation matters.
        faults.RefuseNewFiles(EACCES);
        faults.Fail(FileOp::kFallocate, 1, c.error);
        const bool ok = file.Begin(target) && file.Write("new") && file.Commit();
        // Shows that the reservation was really tried. Without this check the two rows expected to
        // succeed would also pass if the armed fault were never met.
        EXPECT_TRUE(faults.Fired());
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(ReadFile(target), c.ok ? "new" : "the old bytes\r\n");
        // A reservation error that was passed over must not linger: after EOPNOTSUPP or EINVAL the
        // object reports 0, not the error it went on from.
        EXPECT_EQ(file.Error(), c.ok ? 0 : ENOSPC);
    }
}

TEST_F(AtomicRewriteTest, MissingFolderFailsAtBegin) {
    int error = 0;
    EXPECT_FALSE(Fs_AtomicRewrite(dir_.File("no-such-folder/cal.ics"), "new", &error));
    EXPECT_EQ(error, ENOENT);
    // An empty path gives the same error as a missing folder, so callers need no separate case for
    // it.
    EXPECT_FALSE(Fs_AtomicRewrite("", "new", &error));
    EXPECT_EQ(error, ENOENT);
    // Write and Commit depend on a Begin that succeeded; called without one they return false.
    AtomicRewrite never_begun;
    EXPECT_FALSE(never_begun.Write("x"));
    EXPECT_FALSE(never_begun.Commit());
}

TEST(FileRead, MissingFileAndWritableOpen) {
    TempDir dir;
    // Not empty at the start, so the check below proves that a failed read clears the caller's
    // text and leaves no stale content.
    std::string out = "x";
    int error = 0;
    EXPECT_FALSE(Fs_ReadAll(dir.File("none"), &out, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(out.empty());
    // The creating form makes a missing file empty.
    EXPECT_TRUE(Fs_ReadAllOrCreate(dir.File("made"), &out, &error));
    EXPECT_TRUE(std::filesystem::exists(dir.File("made")));
    // The length is given because a string built from the bare literal would end at the NUL, after
    // one character. The read must return all five bytes, with the CR LF unchanged.
    ASSERT_TRUE(WriteFile(dir.File("data"), std::string("a\0b\r\n", 5)));
    EXPECT_TRUE(Fs_ReadAll(dir.File("data"), &out, &error));
    EXPECT_EQ(out, std::string("a\0b\r\n", 5));
}

// A calendar read in one pass: the text as the bytes read whole and
// converted give it, and their digest; a missing file is made empty.
TEST(FileRead, TextModeInOnePassIsTheWholeReadConverted) {
    TempDir dir;
    std::string bytes;
    // Longer than the reader's pieces, with CR LFs across their edges.
    for (int i = 0; bytes.size() < 300000; ++i)
        bytes += "LINE:" + std::string(static_cast<size_t>(i % 97), 'x') + "\r\n";
    // Adds a CR inside a line and one as the very last byte. Neither has an LF after it, so both
    // must stay in the text.
    bytes += "lone\rend\r";
    ASSERT_TRUE(WriteFile(dir.File("calendar"), bytes));
    std::string text = "old";
    FileFingerprint fingerprint;
    int error = 0;
    TextModeFacts facts;
    ASSERT_TRUE(Fs_ReadTextModeOrCreate(dir.File("calendar"), &text, &fingerprint, &error, &facts));
    EXPECT_EQ(text, Fs_FromTextMode(bytes));
    // The flag tells of a CR left in the converted text. The many CR LFs do not count towards it;
    // the two lone CRs do.
    EXPECT_TRUE(facts.carriage_return);
    EXPECT_FALSE(facts.nul);
    FileIdentity identity;
    ASSERT_TRUE(Fs_Identify(dir.File("calendar"), &identity, &error));
    // Builds the fingerprint a second way, from the identity and the bytes in memory. The digest
    // therefore covers the raw bytes of the file, not the converted text.
    const FileFingerprint whole = Fs_Fingerprint(identity, bytes);
    EXPECT_EQ(fingerprint.digest, whole.digest);
    EXPECT_EQ(fingerprint.identity, whole.identity);
    EXPECT_EQ(fingerprint.recent, whole.recent);

    ASSERT_TRUE(WriteFile(dir.File("nul"), std::string(100000, 'x') + '\0' + "\r\n"));
    ASSERT_TRUE(Fs_ReadTextModeOrCreate(dir.File("nul"), &text, &fingerprint, &error, &facts));
    // The same facts object held true from the read before, so each read must set both flags
    // afresh. The only CR in this file belongs to a CR LF and is gone after conversion.
    EXPECT_FALSE(facts.carriage_return);
    EXPECT_TRUE(facts.nul);
    // Read into the room taken for the file at once, even with nothing to
    // convert (a text that outgrew it would be copied and held twice over).
    ASSERT_TRUE(WriteFile(dir.File("lf"), std::string(400000, 'x') + "\n"));
    std::string lf;
    ASSERT_TRUE(Fs_ReadTextModeOrCreate(dir.File("lf"), &lf, &fingerprint, &error, &facts));
    EXPECT_EQ(lf.size(), 400001u);
    // The file has 400001 bytes, and one byte of spare room is allowed. A string that had grown by
    // doubling would usually exceed this.
    EXPECT_LE(lf.capacity(), 400002u);
    EXPECT_TRUE(Fs_ReadTextModeOrCreate(dir.File("made"), &text, &fingerprint, &error));
    EXPECT_TRUE(std::filesystem::exists(dir.File("made")));
    EXPECT_EQ(text, "");
    // A file just created has the digest of no bytes, the same as an empty file that was already
    // there.
    EXPECT_EQ(fingerprint.digest, Fs_Digest(""));
    // Set again so that the failing call below has something to clear.
    text = "old";
    EXPECT_FALSE(Fs_ReadTextModeOrCreate(dir.File("no folder/calendar"), &text, &fingerprint, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(text, "");
    // A folder can be opened for reading but not read as a file, so the error has to be told apart
    // from a missing path.
    EXPECT_FALSE(Fs_ReadTextModeOrCreate(dir.path(), &text, &fingerprint, &error));
    EXPECT_EQ(error, EISDIR);
}

TEST(TextMode, LineEndsBothWays) {
    EXPECT_EQ(Fs_ToTextMode("a\nb\n\n"), "a\r\nb\r\n\r\n");
    EXPECT_EQ(Fs_FromTextMode("a\r\nb\r\n\r\n"), "a\nb\n\n");
    EXPECT_EQ(Fs_FromTextMode("lone\rcr\r"), "lone\rcr\r");
    EXPECT_EQ(Fs_FromTextMode(Fs_ToTextMode("x\n y\n")), "x\n y\n");
    // clang-format off
    const struct {
        std::string bytes, text;
    } edges[] = {
        {"", ""},          {"\r", "\r"},        {"\n", "\n"},        {"\r\r\n", "\r\n"},
        {"\r\n\r", "\n\r"}, {"a\rb\r\nc", "a\rb\nc"}, {"\n\r\n", "\n\n"}, {"ab", "ab"},
    };
    // clang-format on
    for (const auto &e : edges) {
        EXPECT_EQ(Fs_FromTextMode(e.bytes), e.text) << e.bytes;
        EXPECT_EQ(Fs_FromTextModeInPlace(std::string(e.bytes)), e.text) << e.bytes;
    }
    // Converted in its own room, any text reads as it does into a new one.
    std::mt19937 random(5);
    // The generator has a fixed seed, so a failing round comes back on every run. With only three
    // characters to choose from, CR LF pairs and runs of CRs come up often even in short texts.
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 40, ' ');
        for (char &c : bytes) c = "\r\nx"[random() % 3];
        EXPECT_EQ(Fs_FromTextModeInPlace(std::string(bytes)), Fs_FromTextMode(bytes)) << bytes;
    }
    // Given in pieces cut anywhere (a CR LF too), the same text, and what
    // it holds told: a CR that stayed, a NUL byte.
    for (int round = 0; round < 500; ++round) {
        std::string bytes(random() % 40, ' ');
        // The explicit length keeps the NUL in the set of characters, where a view made from the
        // bare literal would stop before it. The many x's make line ends rarer than in the loop
        // above.
        for (char &c : bytes) c = std::string_view("\r\nxxxxxxxx\0", 12)[random() % (round % 2 ? 12 : 11)];
        const std::string expected = Fs_FromTextMode(bytes);
        // Tries piece sizes from one byte, which splits each CR LF, up to the whole text in one
        // piece. An empty text gets no round here.
        for (size_t cut = 1; cut <= bytes.size(); ++cut) {
            std::string text;
            FromTextModeStream stream(&text);
            for (size_t at = 0; at < bytes.size(); at += cut) stream.Take(std::string_view(bytes).substr(at, cut));
            // A CR at the end of a piece is known to stay only when the next piece, or the end,
            // shows that no LF follows. The text and both flags are therefore compared after
            // Finish.
            stream.Finish();
            ASSERT_EQ(text, expected) << bytes << " cut every " << cut;
            // The kept CR is looked for in the converted text, while the NUL below is looked for
            // in the raw bytes.
            ASSERT_EQ(stream.KeptCarriageReturn(), expected.find('\r') != std::string::npos) << bytes << " " << cut;
            ASSERT_EQ(stream.HeldNul(), bytes.find('\0') != std::string::npos) << bytes << " " << cut;
        }
    }
    EXPECT_EQ(Fs_ToTextMode(""), "");
    // The conversion looks at the LF alone and adds a CR even where one already stands, so
    // applying it twice doubles the CRs. Converting back still returns the text it was given.
    EXPECT_EQ(Fs_ToTextMode("\r\n"), "\r\r\n");
    EXPECT_EQ(Fs_ToTextMode("no end"), "no end");
}

TEST(Sha256, KnownDigestsOnAFreshAndARestartedContext) {
    struct Case {
        std::string text, base64;
    };
    const Case cases[] = {
        {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0"},
        {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU"},
    };
    // Serves all rows, so bytes or a finished state left from one computation would spoil the
    // digest of the next.
    Sha256 reused;
    for (const Case &c : cases) {
        Sha256Digest digest{};
        ASSERT_TRUE(Sha256_Of(c.text, &digest));
        EXPECT_EQ(Base64_EncodeNoPadding(digest.data(), digest.size()), c.base64);
        // These nine bytes are never finished. The digest comes out right only if Restart drops
        // them.
        ASSERT_TRUE(reused.Update("left over", 9));
        ASSERT_TRUE(reused.Restart());
        ASSERT_TRUE(reused.Update(c.text.data(), c.text.size()));
        ASSERT_TRUE(reused.Final(digest.data()));
        EXPECT_EQ(Base64_EncodeNoPadding(digest.data(), digest.size()), c.base64);
        EXPECT_FALSE(reused.Final(digest.data()));  // one digest per computation
        // The next round calls Update before its own Restart, so the context has to be left open
        // for input here.
        ASSERT_TRUE(reused.Restart());
    }
}

TEST(Sha1Base64, KnownDigestsWithoutPadding) {
    ASSERT_TRUE(Sha1_Available());
    struct Case {
        std::string text, base64;
    };
    const Case cases[] = {
        {"abc", "qZk+NkcGgWq6PiVxeFDCbJzQ2J0"},
        {"", "2jmj7l5rSw0yVb/vlWAYkK/YBwk"},
    };
    Sha1 reused;  // one context restarted for each text, half-way through one of them too
    for (const Case &c : cases) {
        Sha1 sha1;
        ASSERT_TRUE(sha1.Ready());
        ASSERT_TRUE(sha1.Update(c.text.data(), c.text.size()));
        uint8_t digest[kSha1DigestSize];
        ASSERT_TRUE(sha1.Final(digest));
        // Twenty digest bytes make 27 characters here; padded Base64 would add one equals sign to
        // reach 28.
        EXPECT_EQ(Base64_EncodeNoPadding(digest, sizeof digest), c.base64);
        EXPECT_FALSE(sha1.Final(digest));  // one digest per computation

        ASSERT_TRUE(reused.Update("left over", 9));
        ASSERT_TRUE(reused.Restart());
        ASSERT_TRUE(reused.Update(c.text.data(), c.text.size()));
        ASSERT_TRUE(reused.Final(digest));
        EXPECT_EQ(Base64_EncodeNoPadding(digest, sizeof digest), c.base64);
        ASSERT_TRUE(reused.Restart());
    }
    const uint8_t bytes[] = {0xfb, 0xff};
    // The bits of 0xfb split into 111110, which is '+', and 11 filled up with four zeros, which is
    // 48 or 'w'.
    EXPECT_EQ(Base64_EncodeNoPadding(bytes, 1), "+w");
    // Sixteen bits give 62, 63 and, with two zeros added, 60: '+', '/' and '8'. The two characters
    // particular to the standard alphabet thus both appear.
    EXPECT_EQ(Base64_EncodeNoPadding(bytes, 2), "+/8");
}

TEST(Uuid, ThirtySixLowerCaseCharactersAndUnique) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string id = Uuid_NewText();
        EXPECT_TRUE(kavo::test::IsUuidText(id)) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so its size falls below 100 if two of the texts are equal.
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
