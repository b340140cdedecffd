// Hostile input reaching the loaded plug-in through the calendar file and
// through host records: overlong identifiers in every slot that takes or
// gives one, huge and malformed values, deep nesting, and calendar paths
// that are not plain files. Each gives its result or a clear error, writes
// nothing past a buffer, and loses nothing of the user's calendar.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "kavo/kavolib_test.h"
#include "tests/support/host_records.h"
#include "tests/support/store_test_env.h"
#include "tests/support/plugin_loader.h"

namespace {

using kavo::test::CalendarEnv;
using kavo::test::Crlf;
using kavo::test::GuardedId;
using kavo::test::OwnedHostRecord;
using kavo::test::RecordFault;

constexpr uint32_t kCal = KAVO_STORE_CALENDAR;

// Helpers below build their text with bare \n. Crlf is applied here once, to the finished
// calendar, so none of them should add \r of its own.
std::string Calendar(const std::string &items) {
    return Crlf("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Hardening//EN\n" + items + "END:VCALENDAR\n");
}

// A content line folded as calendar programs write it: 75 octets at most.
std::string Folded(const std::string &line) {
    // A continuation line spends one octet on its leading space, hence 74 octets of content after
    // a first piece of 75. A line of 160 octets becomes pieces of 75, 74 and 11; one of 75 or
    // fewer is returned as it is.
    std::string out = line.substr(0, 75);
    for (size_t at = 75; at < line.size(); at += 74) out += "\n " + line.substr(at, 74);
    return out;
}

// The UID stays on one physical line whatever its length, while the summary is folded. inner goes
// in just before END:VEVENT and must end with its own newline.
std::string Event(const std::string &uid, const std::string &summary, const std::string &inner = "") {
    return "BEGIN:VEVENT\nUID:" + uid + "\n" + Folded("SUMMARY:" + summary) +
           "\nDTSTART:20261228T100000Z\nDTEND:20261228T110000Z\n" + inner + "END:VEVENT\n";
}

// Tests put a calendar file in place through env_ and then call the loaded plug-in's table through
// t(). Changes are expected in the file after Close, so file contents are compared with the store
// closed, and a value is read back after a fresh Open to show that it went through the file.
class HostileCalendar : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin_.ok()) << plugin_.error(); }
    // Runs even when SetUp failed, so the table is touched only if the plug-in loaded. Close is
    // for a test that stopped at a failed ASSERT with the store open; after a normal end the store
    // is already closed, and the result is ignored.
    void TearDown() override {
        KAVO_TestFailAllocAfter(-1);
        if (plugin_.ok()) t().Close(kCal);
    }
    const tKAVO_StoreInterface &t() const { return plugin_.table(); }
    uint32_t Count() const {
        // A starting value no test expects, so a call that reports success without setting the
        // count cannot pass for an empty calendar.
        uint32_t n = 12345;
        EXPECT_EQ(t().GetObjectCount(kCal, 3, &n), KAVO_OK);
        return n;
    }
    // Opens, reads every record, closes without a change: the file keeps its bytes.
    void ReadAllUnchanged(const std::string &bytes, uint32_t items) {
        // The store must be closed on entry, and is closed again at the end. A failed ASSERT here
        // leaves this helper but not the calling test, which goes on.
        ASSERT_EQ(t().Open(kCal), KAVO_OK);
        EXPECT_EQ(Count(), items);
        OwnedHostRecord rec;
        uint32_t seen = 0;
        // Any result other than KAVO_OK ends the loop, so a read that fails midway shows up below
        // as seen being smaller than items.
        for (uint32_t rc = t().GetFirstObject(kCal, 3, rec.get()); rc == KAVO_OK;
             rc = t().GetNextObject(kCal, 3, rec.get())) {
            // The expected kind comes from the record itself: a task is checked as 2, anything
            // else as 1.
            EXPECT_EQ(RecordFault(rec.rec(), rec.rec().item_kind == KAVO_ITEM_TASK ? 2 : 1), "");
            rec.Clear();
            ++seen;
        }
        EXPECT_EQ(seen, items);
        ASSERT_EQ(t().Close(kCal), KAVO_OK);
        EXPECT_EQ(env_.CalendarBytes(), bytes);
    }
    // Adds one small event, so the whole calendar is written again.
    void AddAndCommit() {
        // Opens and closes the store itself, so callers must have closed it first. Field slots are
        // numbered from 1 and the array from 0: slot 9 is fields[8], and SlotText takes the 9.
        OwnedHostRecord rec;
        rec.rec().object_type = KAVO_OBJECT_TYPE_CALENDAR;
        rec.rec().item_kind = KAVO_ITEM_EVENT;
        rec.rec().fields[9 - 1] = kavo::test::HostTextNode("added");
        rec.rec().fields[7 - 1] = kavo::test::HostTextNode("20261229T100000");
        ASSERT_EQ(t().Open(kCal), KAVO_OK);
        ASSERT_EQ(t().AddObject(kCal, rec.get(), nullptr, nullptr), KAVO_OK);
        ASSERT_EQ(t().Close(kCal), KAVO_OK);
    }
    // Needs an open store. A failed lookup is recorded and the function still returns the slot's
    // text; the message shows 40 characters because identifiers here reach 100,000.
    std::string SummaryOf(const std::string &id) {
        OwnedHostRecord rec;
        EXPECT_EQ(t().GetObjectById(kCal, id.c_str(), rec.get()), KAVO_OK) << id.substr(0, 40);
        return kavo::test::SlotText(rec.rec(), 9);
    }

    // Declared before the loader, so the calendar environment exists when the plug-in is loaded
    // and is destroyed after the loader.
    CalendarEnv env_;
    kavo::test::PluginLoader plugin_{KAVO_PLUGIN_PATH};
};

// ---- Identifiers ------------------------------------------------------------

TEST_F(HostileCalendar, LongIdentifiersInEverySlot) {
    // With its terminator, 511 characters is the longest identifier given back uncut; 512 and 513
    // are the first that lose characters, and 100,000 is far past the limit.
    for (size_t length : {size_t{511}, size_t{512}, size_t{513}, size_t{100000}}) {
        SCOPED_TRACE(length);
        const std::string uid(length, 'U');
        const std::string lower(length, 'u');
        // For length 511 this is the whole identifier, so the same expectations serve the cut and
        // the uncut cases.
        const std::string cut = uid.substr(0, 511);
        env_.PutCalendar(Calendar(Event(uid, "long")));
        ASSERT_EQ(t().Open(kCal), KAVO_OK);

        GuardedId first, next;
        ASSERT_EQ(t().GetFirstObjectId(kCal, 3, first.id), KAVO_OK);
        EXPECT_EQ(std::string(first.id), cut);
        EXPECT_TRUE(first.GuardIntact());
        EXPECT_EQ(t().GetNextObjectId(kCal, 3, next.id), KAVO_ERR_NO_MORE_OBJECTS);
        EXPECT_TRUE(next.GuardIntact());

        OwnedHostRecord rec;
        ASSERT_EQ(t().GetFirstObject(kCal, 3, rec.get()), KAVO_OK);
        EXPECT_EQ(std::string(rec.rec().id), cut);
        // Emptied for the next lookup, whose result is kept: the same record is later searched
        // for, written back and added again.
        rec.Clear();

        // Slot 9 by the whole identifier (case aside) and by the cut one:
        // only an identifier that fits the buffer names the item by its cut form.
        ASSERT_EQ(t().GetObjectById(kCal, lower.c_str(), rec.get()), KAVO_OK);
        // The lookup was made in lower case, yet the record carries the spelling of the file.
        EXPECT_EQ(std::string(rec.rec().id), cut);
        EXPECT_EQ(RecordFault(rec.rec(), KAVO_ITEM_EVENT), "");
        // A second record, so that this lookup, which fails for lengths above 511, leaves rec as
        // the later steps need it.
        OwnedHostRecord by_cut;
        EXPECT_EQ(t().GetObjectById(kCal, cut.c_str(), by_cut.get()),
                  length <= 511 ? KAVO_OK : KAVO_ERR_OBJECT_NOT_FOUND);

        // Slot 13 gives the identifier back cut to the buffer.
        GuardedId found;
        EXPECT_EQ(t().FindObject(kCal, rec.get(), found.id), KAVO_OK);
        EXPECT_EQ(std::string(found.id), cut);
        EXPECT_TRUE(found.GuardIntact());

        // Slot 11 keeps the host's identifier whole; slot 10 finds it again.
        const std::string other(length, 'x');
        tKAVO_Anchor anchor{};
        EXPECT_EQ(t().ModifyObject(kCal, other.c_str(), rec.get(), &anchor), KAVO_ERR_OBJECT_NOT_FOUND);
        EXPECT_EQ(t().ModifyObject(kCal, uid.c_str(), rec.get(), nullptr), KAVO_OK);
        // Closing and reopening makes the next lookup depend on what was written. rec carries the
        // cut identifier, so had the change stored that one, the whole uid would no longer be
        // found for lengths above 511.
        ASSERT_EQ(t().Close(kCal), KAVO_OK);
        ASSERT_EQ(t().Open(kCal), KAVO_OK);
        EXPECT_EQ(SummaryOf(uid), "long");
        EXPECT_EQ(t().DeleteObject(kCal, other.c_str(), nullptr), KAVO_ERR_OBJECT_NOT_FOUND);
        EXPECT_EQ(Count(), 1u);
        EXPECT_EQ(t().DeleteObject(kCal, lower.c_str(), nullptr), KAVO_OK);
        EXPECT_EQ(Count(), 0u);

        // Slot 12 gives a fresh identifier that fits.
        GuardedId added;
        // rec still holds the old identifier, a run of U's. The UUID check shows that the add made
        // a new one instead of reusing it.
        EXPECT_EQ(t().AddObject(kCal, rec.get(), added.id, nullptr), KAVO_OK);
        EXPECT_TRUE(kavo::test::IsUuidText(added.id));
        EXPECT_TRUE(added.GuardIntact());
        ASSERT_EQ(t().Close(kCal), KAVO_OK);
    }
}

// ---- Values in the calendar file --------------------------------------------

TEST_F(HostileCalendar, HugeNonUtf8NulAndDeepValuesReadAndSurviveARewrite) {
    std::string nested_open, nested_close;
    for (int level = 0; level < 50; ++level) {
        // Builds 50 nested components with depths 0 to 49, the innermost being 49. They share one
        // name, so the closing lines need no reverse order.
        nested_open += "BEGIN:X-LEVEL\nX-DEPTH:" + std::to_string(level) + "\n";
        nested_close += "END:X-LEVEL\n";
    }
    struct Case {
        const char *name;
        // A std::string rather than a C string, so that the case with a NUL can give its length,
        // 5; built without one, it would end at \"ab\".
        std::string summary;  // as the file holds it
        bool opens;
    };
    const Case cases[] = {
        {"10 MB value", std::string(10 * 1024 * 1024, 'a'), true},
        {"bytes that are not UTF-8", "caf\xE9 \xFF\xFE \xC3 end", true},
        // The parser rejects the file: a clear open failure, the file untouched.
        {"NUL byte inside", std::string("ab\0cd", 5), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = Calendar(Event("hostile-1", c.summary) + Event("plain-2", "plain"));
        env_.PutCalendar(bytes);
        if (!c.opens) {
            EXPECT_EQ(t().Open(kCal), KAVO_ERR_STORE_OPEN_FAILED);
            EXPECT_EQ(env_.CalendarBytes(), bytes);
            continue;
        }
        ReadAllUnchanged(bytes, 2);
        ASSERT_EQ(t().Open(kCal), KAVO_OK);
        // The reference is what the plug-in gave before the rewrite, not the raw bytes of the
        // file, so the check holds whatever form it gives to bytes that are not UTF-8.
        const std::string before = SummaryOf("hostile-1");
        ASSERT_EQ(t().Close(kCal), KAVO_OK);
        AddAndCommit();
        ASSERT_EQ(t().Open(kCal), KAVO_OK);
        // The two events put in the file and the one from AddAndCommit.
        EXPECT_EQ(Count(), 3u);
        EXPECT_EQ(SummaryOf("hostile-1"), before) << "the value survives a rewrite";
        EXPECT_EQ(SummaryOf("plain-2"), "plain");
        ASSERT_EQ(t().Close(kCal), KAVO_OK);
    }
    {
        SCOPED_TRACE("50 levels of nested components");
        const std::string bytes = Calendar(Event("deep-1", "deep", nested_open + nested_close));
        env_.PutCalendar(bytes);
        ReadAllUnchanged(bytes, 1);
        AddAndCommit();
        const std::string written = env_.CalendarBytes();
        size_t levels = 0;
        // END:X-LEVEL does not match the search, so this counts openings; exactly 50 means that no
        // level was dropped or doubled.
        for (size_t at = written.find("BEGIN:X-LEVEL"); at != std::string::npos;
             at = written.find("BEGIN:X-LEVEL", at + 1))
            ++levels;
        EXPECT_EQ(levels, 50u);
        EXPECT_NE(written.find("X-DEPTH:49"), std::string::npos);
        ASSERT_EQ(t().Open(kCal), KAVO_OK);
        EXPECT_EQ(Count(), 2u);
        ASSERT_EQ(t().Close(kCal), KAVO_OK);
    }
}

// ---- Values in host records -------------------------------------------------

TEST_F(HostileCalendar, HugeValueAndLongRulesInARecord) {
    // These parts take 73 characters. The loop adds 5 at a time while the length is at most 497,
    // stopping at 498 after 85 rounds; the 7 of the ending make 505, and resize pads with 6 spaces
    // to 511. The 9 held back cover those 7, so resize never cuts the rule.
    std::string rule = "YM1 1 2 3 4 5 6 7 8 9 10 11 12 #0 MP1 1+ 2+ 3+ 4+ MO TU WE TH FR SA SU D1";
    while (rule.size() + 5 + 9 <= 511) rule += " 0800";
    rule += " M15 #3";
    rule.resize(511, ' ');
    const std::string huge(10 * 1024 * 1024, 'h');
    struct Case {
        const char *name;
        std::string summary, rule;
    };
    const Case cases[] = {
        {"10 MB summary", huge, ""},
        {"rule of 511 characters over four levels", "rule", rule},
        {"rule of 100,000 characters", "long rule", "D1 " + std::string(100000, '1')},
    };
    // Written once, before the loop, so each case adds to what the earlier ones left: the last two
    // work on a file that already holds the 10 MB summary.
    env_.PutCalendar(Calendar(Event("keep-1", "kept")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(t().Open(kCal), KAVO_OK);
        // Taken with the store open and before the record exists. The inner block ends before the
        // second count, so the record's own blocks are gone by then and a difference points to
        // blocks left by the add.
        const int64_t live = KAVO_TestLiveBlocks();
        std::string id;
        {
            OwnedHostRecord rec;
            rec.rec().object_type = KAVO_OBJECT_TYPE_CALENDAR;
            rec.rec().item_kind = KAVO_ITEM_EVENT;
            rec.rec().fields[9 - 1] = kavo::test::HostTextNode(c.summary);
            rec.rec().fields[7 - 1] = kavo::test::HostTextNode("20261229T100000");
            rec.rec().fields[5 - 1] = kavo::test::HostTextNode("20261229T110000");
            if (!c.rule.empty()) rec.rec().fields[14 - 1] = kavo::test::HostTextNode(c.rule);
            GuardedId added;
            ASSERT_EQ(t().AddObject(kCal, rec.get(), added.id, nullptr), KAVO_OK);
            EXPECT_TRUE(added.GuardIntact());
            id = added.id;
        }
        EXPECT_EQ(KAVO_TestLiveBlocks(), live);
        ASSERT_EQ(t().Close(kCal), KAVO_OK);
        ASSERT_EQ(t().Open(kCal), KAVO_OK);
        OwnedHostRecord back;
        ASSERT_EQ(t().GetObjectById(kCal, id.c_str(), back.get()), KAVO_OK);
        EXPECT_EQ(RecordFault(back.rec(), KAVO_ITEM_EVENT), "");
        EXPECT_EQ(kavo::test::SlotText(back.rec(), 9),
                  c.summary.substr(0, 64) == huge.substr(0, 64) ? huge : c.summary);
        // The bound matters for the last rule, which goes in with 100,003 characters. Its text is
        // not compared, just its length.
        EXPECT_LE(kavo::test::SlotText(back.rec(), 14).size(), 511u);
        EXPECT_EQ(SummaryOf("keep-1"), "kept");
        ASSERT_EQ(t().Close(kCal), KAVO_OK);
    }
}

// ---- The calendar path itself -----------------------------------------------

TEST_F(HostileCalendar, CalendarPathThatIsNoPlainFile) {
    // Putting a calendar and removing it leaves its folder in place and its path free for the
    // directory and links below.
    env_.PutCalendar(Calendar(""));
    ASSERT_EQ(unlink(env_.calendar().c_str()), 0);

    ASSERT_EQ(mkdir(env_.calendar().c_str(), 0700), 0);
    EXPECT_EQ(t().Open(kCal), KAVO_ERR_STORE_OPEN_FAILED) << "a directory";
    struct stat st {};
    ASSERT_EQ(stat(env_.calendar().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The directory is the sole entry: the failed open left no other file beside it.
    EXPECT_EQ(env_.FolderEntries().size(), 1u);
    ASSERT_EQ(rmdir(env_.calendar().c_str()), 0);

    // A link whose folder is missing cannot be followed: the open fails.
    const std::string nowhere = env_.folder() + "/missing-folder/target.ics";
    ASSERT_EQ(symlink(nowhere.c_str(), env_.calendar().c_str()), 0);
    EXPECT_EQ(t().Open(kCal), KAVO_ERR_STORE_OPEN_FAILED) << "a link into a missing folder";
    // The failed open must not have created the missing folder either.
    EXPECT_NE(access((env_.folder() + "/missing-folder").c_str(), F_OK), 0);
    ASSERT_EQ(unlink(env_.calendar().c_str()), 0);

    // A link to a file not made yet: like a missing calendar, made through
    // the link, and the link stays.
    const std::string target = env_.folder() + "/target.ics";
    ASSERT_EQ(symlink(target.c_str(), env_.calendar().c_str()), 0);
    ASSERT_EQ(t().Open(kCal), KAVO_OK);
    EXPECT_EQ(Count(), 0u);
    ASSERT_EQ(t().Close(kCal), KAVO_OK);
    // lstat looks at the link itself; stat would follow it to the target and could not tell
    // whether a plain file had replaced the link.
    ASSERT_EQ(lstat(env_.calendar().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(kavo::test::ReadFile(target).find("BEGIN:VCALENDAR\r\n"), std::string::npos);
    ASSERT_EQ(unlink(env_.calendar().c_str()), 0);
}

TEST_F(HostileCalendar, UnreadableCalendarFailsTheOpenAndKeepsItsBytes) {
    // Root reads a file whatever its mode, so the open below would not fail.
    if (geteuid() == 0) GTEST_SKIP() << "running as root: file permissions do not stop reading";
    const std::string bytes = Calendar(Event("locked-1", "locked"));
    env_.PutCalendar(bytes);
    ASSERT_EQ(chmod(env_.calendar().c_str(), 0), 0);
    EXPECT_EQ(t().Open(kCal), KAVO_ERR_STORE_OPEN_FAILED) << "unreadable";
    // Access is given back before the comparison, since the test itself has to read the file.
    ASSERT_EQ(chmod(env_.calendar().c_str(), 0600), 0);
    EXPECT_EQ(env_.CalendarBytes(), bytes);
}

}  // namespace
