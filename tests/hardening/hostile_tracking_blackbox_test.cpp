// Hostile input reaching change tracking through the loaded plug-in:
// tracking directories at and past the path limit (slots 14 and 19), and a
// change-log line of 100,000 characters. Each is refused or read within its
// buffer, and no tracking file is lost or cut.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/host_records.h"
#include "tests/support/store_test_env.h"
#include "tests/support/plugin_loader.h"
#include "tests/support/temp_dir.h"

namespace {

using kavo::test::CalendarEnv;
using kavo::test::Utf16;

constexpr uint32_t kCal = KAVO_STORE_CALENDAR;

// Each test starts with the store open and the change log closed, so a test calls CL_Open itself.
// Members are built in declaration order, so env_ is in place before plugin_ loads the library,
// and plugin_ is destroyed before env_.
class HostileTracking : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin_.ok()) << plugin_.error();
        ASSERT_EQ(t().Open(kCal), KAVO_OK);
    }
    void TearDown() override {
        // TearDown also runs after a fatal failure in SetUp, when there may be no table to call.
        if (plugin_.ok()) {
            t().CL_Close(kCal);
            t().Close(kCal);
        }
    }
    const tKAVO_StoreInterface &t() const { return plugin_.table(); }

    CalendarEnv env_;
    kavo::test::TempDir tracking_;
    kavo::test::PluginLoader plugin_{KAVO_PLUGIN_PATH};
};

TEST_F(HostileTracking, DirectoriesAtAndPastThePathLimitAreRefused) {
    // Every one leaves no room for a file name within 259 characters.
    for (size_t length : {size_t{259}, size_t{260}, size_t{1000}, size_t{100000}}) {
        SCOPED_TRACE(length);
        std::string dir = tracking_.path() + "/";
        // The length counts the whole path, prefix included: a 20-character prefix and a length of
        // 259 give 239 letters. The prefix must stay shorter than 259, or the unsigned subtraction
        // wraps.
        dir += std::string(length - dir.size(), 'd');
        EXPECT_EQ(t().CL_Open(kCal, 3, Utf16(dir).c_str()), KAVO_ERR_CL_OPEN_FAILED);
        char id[KAVO_DATABASE_ID_SIZE + 16];
        std::memset(id, 'g', sizeof id);
        EXPECT_EQ(t().CL_GetDatabaseId(kCal, id), KAVO_ERR_FAILED);
        // The 16 bytes past the size the plug-in may fill must still hold the fill letter.
        for (size_t i = KAVO_DATABASE_ID_SIZE; i < sizeof id; ++i) ASSERT_EQ(id[i], 'g');
        tKAVO_Anchor anchor{};
        EXPECT_EQ(t().CL_GetCurrentAnchor(kCal, &anchor), KAVO_ERR_CL_NOT_OPEN);
    }
    EXPECT_TRUE(env_.FolderEntries().size() <= 1u);
    // A good directory still opens afterwards.
    EXPECT_EQ(t().CL_Open(kCal, 3, Utf16(tracking_.path()).c_str()), KAVO_OK);
    char id[KAVO_DATABASE_ID_SIZE] = {};
    EXPECT_EQ(t().CL_GetDatabaseId(kCal, id), KAVO_OK);
    EXPECT_EQ(std::strlen(id), 8u);
}

TEST_F(HostileTracking, ChangeLogLineOf100000CharactersStaysInItsBuffers) {
    const std::string log = tracking_.File("wincal_cal_change.log");
    const std::string bytes = "M:1:20111201T080000Z:" + std::string(100000, 'x') + "\r\nM:2:20111201T090000Z:B\r\n";
    ASSERT_TRUE(kavo::test::WriteFile(log, bytes));
    ASSERT_EQ(t().CL_Open(kCal, 3, Utf16(tracking_.path()).c_str()), KAVO_OK);

    // A char array needs no alignment, so guard starts right where entry ends and catches a write
    // that runs past it.
    struct {
        tKAVO_ClEntry entry;
        char guard[64];
    } out;
    // The fill also leaves object_id without a terminator, so the one looked for below can only
    // come from the call.
    std::memset(&out, 'g', sizeof out);
    const tKAVO_Anchor anchor{};
    const uint32_t first = t().CL_GetFirstEntry(kCal, &anchor, &out.entry);
    EXPECT_TRUE(first == KAVO_OK || first == KAVO_ERR_BAD_CL_ENTRY) << first;
    if (first == KAVO_OK) {
        // This must be fatal and come first, since strlen on an unterminated id would read beyond
        // the field.
        ASSERT_NE(std::memchr(out.entry.object_id, '\0', sizeof out.entry.object_id), nullptr);
        EXPECT_EQ(std::string(out.entry.object_id), std::string(std::strlen(out.entry.object_id), 'x'));
    }
    for (char c : out.guard) ASSERT_EQ(c, 'g');
    tKAVO_Anchor current{};
    const uint32_t rc = t().CL_GetCurrentAnchor(kCal, &current);
    EXPECT_TRUE(rc == KAVO_OK || rc == KAVO_ERR_BAD_CL_ENTRY) << rc;

    ASSERT_EQ(t().CL_Close(kCal), KAVO_OK);
    // Only the leading bytes are compared, so lines appended to the log are allowed.
    EXPECT_EQ(kavo::test::ReadFile(log).substr(0, bytes.size()), bytes) << "the log keeps its lines";
}

}  // namespace
