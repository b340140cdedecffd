// The object-log comparison against its definition: each object-log line
// takes away the first remaining occurrence of exactly its text from the
// current list, or gives an 'H' entry; what is left gives 'M' entries in
// list order. Duplicates and identifiers differing only in case are where
// a counting shortcut could go wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "changelog/change_detection.h"
#include "changelog/cl_entry.h"
#include "changelog/cl_log.h"
#include "tests/changelog/log_fixture.h"

namespace {

using kavo::test::LogFile;

// "kind:number:time stamp:id" of every entry from the top of the log.
std::vector<std::string> Entries(FILE_Stream *log) {
    std::vector<std::string> lines;
    FILE_SeekStart(log);
    tKAVO_ClEntry entry;
    while (KAVO_ReadClEntry(log, &entry) == KAVO_OK) lines.push_back(CL_FormatEntry(entry));
    return lines;
}

TEST(ObjectLogCompare, DuplicatesAndCaseVariantsMatchOneOccurrenceEach) {
    LogFile change_log({});
    LogFile object_log({"A", "B", "A", "A", "d", "c"});
    ASSERT_NE(change_log.stream(), nullptr);
    ASSERT_NE(object_log.stream(), nullptr);
    ASSERT_EQ(FILE_SeekStart(object_log.stream()), 0);

    uint32_t running = 7;
    CL_CompareObjectLog(change_log.stream(), object_log.stream(), false, {"A", "b", "A", "c", "a"}, "20261222T100000Z",
                        &running);

    EXPECT_EQ(running, 12u);
    const std::vector<std::string> expected = {"H:8:20261222T100000Z:B", "H:9:20261222T100000Z:A",
                                               "H:10:20261222T100000Z:d", "M:11:20261222T100000Z:b",
                                               "M:12:20261222T100000Z:a"};
    EXPECT_EQ(Entries(change_log.stream()), expected);
}

TEST(ObjectLogCompare, EveryListedOccurrenceLeftOverGivesAnEntry) {
    LogFile change_log({"M:3:20261222T090000Z:x"});
    LogFile object_log({"x"});
    ASSERT_NE(change_log.stream(), nullptr);
    ASSERT_NE(object_log.stream(), nullptr);
    ASSERT_EQ(FILE_SeekStart(object_log.stream()), 0);

    uint32_t running = 3;
    CL_CompareObjectLog(change_log.stream(), object_log.stream(), false, {"x", "y", "x", "x"}, "20261222T100000Z",
                        &running);

    const std::vector<std::string> expected = {"M:3:20261222T090000Z:x", "M:4:20261222T100000Z:y",
                                               "M:5:20261222T100000Z:x", "M:6:20261222T100000Z:x"};
    EXPECT_EQ(Entries(change_log.stream()), expected);
}

// Appends after a read still land at the end of the log, in order.
TEST(ObjectLogCompare, AppendsAfterReadingGoToTheEnd) {
    LogFile log({});
    ASSERT_NE(log.stream(), nullptr);
    tKAVO_ClEntry entry{};
    entry.kind = 'M';
    for (uint32_t number = 1; number <= 3; ++number) {
        entry.number = number;
        entry.object_id[0] = static_cast<char>('a' + number);
        ASSERT_EQ(KAVO_WriteClEntry(log.stream(), &entry), 0);
        if (number == 1) {
            tKAVO_ClEntry read;
            FILE_SeekStart(log.stream());
            ASSERT_EQ(KAVO_ReadClEntry(log.stream(), &read), KAVO_OK);
        }
    }
    EXPECT_EQ(Entries(log.stream()), (std::vector<std::string>{"M:1::b", "M:2::c", "M:3::d"}));
}

}  // namespace
