// Closing change tracking: the object log is replaced only after the
// calendar itself was written.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "changelog/tracking_session.h"
#include "changelog/tracking_state.h"
#include "kavo/kavo.h"
#include "tests/changelog/log_fixture.h"

namespace {

using kavo::test::ReadFile;
using kavo::test::TempDir;
using kavo::test::TextLines;
using kavo::test::Wide;
using kavo::test::WriteFile;

// One unchanged event.
class OneItem final : public CL_CalendarView {
public:
    // Only the identifier varies. RefreshHash answers false, so the item never counts as changed
    // through its hash.
    explicit OneItem(std::string uid) : uid_(std::move(uid)) {}
    size_t ItemCount() const override { return 1; }
    uint8_t KindBit(size_t) const override { return KAVO_KINDS_EVENTS; }
    bool RefreshHash(size_t, std::string *) override { return false; }
    void RestoreHash(size_t, const std::string &) override {}
    std::string_view Uid(size_t) override { return uid_; }
    void MarkChanged() override {}

private:
    std::string uid_;
};

TEST(TrackingSession, FailedCommitKeepsOldObjectLog) {
    TempDir dir;
    const std::string object_log = dir.File("wincal_cal_object.log");
    const std::string before = TextLines({"20111205T170001Z", "old-1", "old-2"});
    // Neither planted identifier matches the view's "new-1", so a replaced object log cannot be
    // mistaken for the old one.
    WriteFile(object_log, before);
    const std::u16string wide_dir = Wide(dir.path());
    OneItem view("new-1");
    ASSERT_EQ(CL_OpenTracking(1, 3, wide_dir.c_str(), view), KAVO_OK);

    CL_CloseHooks hooks;
    hooks.calendar_open = true;
    // Stands in for a calendar write that fails.
    hooks.commit = [] { return false; };
    hooks.view = &view;
    EXPECT_EQ(CL_CloseTracking(1, hooks), KAVO_ERR_FAILED);
    // The log is closed even though the call failed, while the object log keeps its old bytes.
    EXPECT_FALSE(CL_IsLogOpen());
    EXPECT_EQ(ReadFile(object_log), before);

    // The second close succeeds without a new open and now replaces the object log.
    hooks.commit = [] { return true; };
    EXPECT_EQ(CL_CloseTracking(1, hooks), KAVO_OK);
    auto lines = ReadFile(object_log);
    // The first line is a time stamp that differs on each run, so the comparison starts after its
    // CRLF.
    EXPECT_EQ(lines.substr(lines.find("\r\n") + 2), "new-1\r\n");

    // The commit hook still succeeds, so the refusal comes from the closed calendar alone.
    hooks.calendar_open = false;
    EXPECT_EQ(CL_CloseTracking(1, hooks), KAVO_ERR_STORE_NOT_OPEN);
}

}  // namespace
