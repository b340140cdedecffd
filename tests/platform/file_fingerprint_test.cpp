// The fingerprint of a file and its check: one stat vouches for a file
// written long enough before it was fingerprinted; a recent one, a touched
// one and a changed one are hashed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/file_fingerprint.h"
#include "platform/file_system.h"
#include "tests/support/fixed_seed_hash.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace kavo::platform;
using kavo::test::TempDir;
using kavo::test::WriteFile;

// Sets the file's modification time, seconds since 1970.
void SetTime(const std::string &path, time_t seconds) {
    // The first entry is the access time and the second the modification time; both get whole
    // seconds.
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

FileFingerprint Take(const std::string &path) {
    std::string bytes;
    int error = 0;
    FileIdentity identity;
    EXPECT_TRUE(Fs_ReadAll(path, &bytes, &error, &identity));
    return Fs_Fingerprint(identity, bytes);
}

TEST(FileFingerprint, CheckTellsSameTouchedChangedAndMissingApart) {
    TempDir dir;
    const std::string path = dir.File("calendar.ics");
    const time_t old_time = 1700000000;
    struct Case {
        const char *name;
        time_t fingerprinted_at;  // 0: now
        void (*act)(const std::string &path, time_t old_time);
        FileChange expected;
    };
    // clang-format off
    const Case cases[] = {
        {"untouched", old_time, [](const std::string &, time_t) {}, FileChange::kSame},
        // Same size and time put back: an old file is taken on its stat alone...
        {"rewritten under the old stat", old_time,
         [](const std::string &p, time_t t) { WriteFile(p, "other!"); SetTime(p, t); }, FileChange::kSame},
        // ... a recent one is not.
        {"rewritten under a recent stat", 0,
         [](const std::string &p, time_t) {
             struct stat before;
             ::stat(p.c_str(), &before);
             WriteFile(p, "other!");
             struct timespec times[2] = {before.st_mtim, before.st_mtim};
             ::utimensat(AT_FDCWD, p.c_str(), times, 0);
         },
         FileChange::kChanged},
        {"touched", old_time, [](const std::string &p, time_t t) { SetTime(p, t + 60); }, FileChange::kTouched},
        {"rewritten", old_time, [](const std::string &p, time_t) { WriteFile(p, "longer content"); },
         FileChange::kChanged},
        {"removed", old_time, [](const std::string &p, time_t) { ::unlink(p.c_str()); }, FileChange::kMissing},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFile(path, "first!"));
        if (c.fingerprinted_at) SetTime(path, c.fingerprinted_at);
        const FileFingerprint was = Take(path);
        EXPECT_EQ(was.recent, c.fingerprinted_at == 0);
        c.act(path, old_time);
        std::optional<std::string> bytes;
        FileFingerprint now;
        int error = 0;
        EXPECT_EQ(Fs_CheckFingerprint(path, was, &bytes, &now, &error), c.expected);
        EXPECT_EQ(bytes.has_value(), c.expected == FileChange::kChanged || c.expected == FileChange::kTouched ||
                                         (c.expected == FileChange::kSame && was.recent));
        if (c.expected == FileChange::kChanged) {
            EXPECT_EQ(*bytes, kavo::test::ReadFile(path));
            EXPECT_NE(now.digest, was.digest);
        }
        if (c.expected == FileChange::kTouched) {
            EXPECT_EQ(now.digest, was.digest);
            EXPECT_EQ(bytes.value_or(""), "first!") << "the bytes read for the comparison";
        }
    }
}

TEST(FileFingerprint, DigestIsTheSameHoweverTheBytesAreCutAndTellsTextsApart) {
    // Long enough to span several of the digest's blocks, with a tail.
    std::string text;
    for (int i = 0; text.size() < 200000; ++i) text += "LINE " + std::to_string(i) + "\n";
    FileDigest whole;
    whole.Update(text);
    const uint64_t expected = whole.Final();
    for (size_t cut :
         {size_t{1}, size_t{7}, size_t{4096}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{150000}}) {
        SCOPED_TRACE(cut);
        FileDigest pieces;
        for (size_t at = 0; at < text.size(); at += cut) pieces.Update(std::string_view(text).substr(at, cut));
        EXPECT_EQ(pieces.Final(), expected);
    }
    // Final leaves the digest as it was: more bytes may follow.
    EXPECT_EQ(whole.Final(), expected);

    auto digest_of = [](std::string_view bytes) {
        FileDigest digest;
        digest.Update(bytes);
        return digest.Final();
    };
    std::string one_byte_changed = text;
    one_byte_changed[100000] ^= 1;
    const std::string longer = text + '\0';
    EXPECT_NE(digest_of(one_byte_changed), expected);
    EXPECT_NE(digest_of(longer), expected);
    EXPECT_NE(digest_of(text.substr(0, 65536)), digest_of(text.substr(0, 65536 * 2)));
    EXPECT_NE(digest_of(""), digest_of(std::string(1, '\0')));
}

// Another program writes a calendar of the same length whose eight chosen
// bytes give it the fixed-seed hash of the one read, which the digest was
// once made of: the check still finds other bytes.
TEST(FileFingerprint, AFileSteeredToTheFixedSeedHashOfTheOneReadIsChanged) {
    TempDir dir;
    const std::string path = dir.File("calendar.ics");
    const std::string read =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nDESCRIPTION:Room 101 ref "
        "0000-00000000-00000000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    std::string steered = read;
    steered.replace(steered.find("Room 101"), 8, "Room 404");
    const size_t ref = steered.find("0000-");
    const size_t block = (ref + 5 + 7) / 8 * 8;
    ASSERT_EQ(kavo::test::FixedSeedHash(read), std::hash<std::string_view>()(read)) << "the hash rebuilt";
    ASSERT_TRUE(kavo::test::SteerFixedSeedHash(steered, block, ref, 4, kavo::test::FixedSeedHash(read)));
    ASSERT_NE(steered, read);
    ASSERT_EQ(std::hash<std::string_view>()(steered), std::hash<std::string_view>()(read));

    ASSERT_TRUE(WriteFile(path, read));
    const FileFingerprint was = Take(path);
    ASSERT_TRUE(WriteFile(path, steered));
    std::optional<std::string> bytes;
    int error = 0;
    EXPECT_EQ(Fs_CheckFingerprint(path, was, &bytes, nullptr, &error), FileChange::kChanged);
    EXPECT_NE(Fs_Digest(steered), Fs_Digest(read));
}

TEST(FileFingerprint, ARewriteFinishedLeavesItsTargetAndReportsTheIdentityWritten) {
    TempDir dir;
    const std::string path = dir.File("calendar.ics");
    ASSERT_TRUE(WriteFile(path, "old"));
    AtomicRewrite rewrite;
    FileIdentity written;
    ASSERT_TRUE(rewrite.Begin(path));
    ASSERT_TRUE(rewrite.Write("new bytes"));
    ASSERT_TRUE(rewrite.Finish());
    EXPECT_EQ(kavo::test::ReadFile(path), "old") << "not replaced before the commit";
    ASSERT_TRUE(rewrite.Commit(&written));
    FileIdentity after;
    int error = 0;
    ASSERT_TRUE(Fs_Identify(path, &after, &error));
    EXPECT_EQ(after, written);
    EXPECT_EQ(written.size, 9);
}

}  // namespace
