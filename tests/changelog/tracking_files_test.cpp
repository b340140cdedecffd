// Tracking-file names: separator rule, store short names, length limit.
#include <gtest/gtest.h>

#include <string>

#include "changelog/tracking_files.h"

namespace {

// The returned string is whatever the call left in the buffer up to its terminator, so a refused
// name must still leave an empty string there.
std::u16string Name(uint32_t store, const std::u16string &dir, const char *kind, int *result) {
    char16_t out[CL_PATH_UNITS];
    *result = winCal_GetFilename(store, dir.c_str(), kind, out);
    return out;
}

TEST(TrackingFiles, SeparatorAddedOnlyWhenNeeded) {
    // Starts at 1, so that a 0 below can only have come from the call.
    int result = 1;
    EXPECT_EQ(Name(1, u"/tmp/sync", CL_KIND_CHANGE, &result), u"/tmp/sync/wincal_cal_change.log");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Name(1, u"/tmp/sync/", CL_KIND_CHANGE, &result), u"/tmp/sync/wincal_cal_change.log");
    // A trailing backslash counts as a separator too, and an empty directory gets none, which
    // would otherwise name the root folder.
    EXPECT_EQ(Name(1, u"C:\\Sync\\", CL_KIND_OBJECT, &result), u"C:\\Sync\\wincal_cal_object.log");
    EXPECT_EQ(Name(1, u"", CL_KIND_DATABASE_ID, &result), u"wincal_cal_databaseid.log");
    EXPECT_EQ(result, 0);
}

TEST(TrackingFiles, StoreShortNames) {
    int result = 1;
    EXPECT_EQ(Name(0, u"d", CL_KIND_CHANGE, &result), u"d/wincal_pb_change.log");
    EXPECT_EQ(Name(6, u"d", CL_KIND_CHANGE, &result), u"d/wincal_msg-drafts_change.log");
    EXPECT_EQ(Name(9, u"d", CL_KIND_CHANGE, &result), u"d/wincal_unknown_change.log");
    // The largest 32-bit store number falls back to the same name as store 9.
    EXPECT_EQ(Name(0xffffffffu, u"d", CL_KIND_CHANGE, &result), u"d/wincal_unknown_change.log");
}

TEST(TrackingFiles, PathOver259CharactersIsRefused) {
    const std::string file = "/wincal_cal_change.log";  // 22 characters with the separator
    int result = 0;
    // 259 - 22 = 237 letters, so the full name has exactly 259 characters and is accepted.
    std::u16string fits(259 - file.size(), u'a');
    EXPECT_EQ(Name(1, fits, CL_KIND_CHANGE, &result).size(), 259u);
    EXPECT_EQ(result, 0);
    // One letter more makes 260: the result is 1 and the name is empty, not cut short.
    std::u16string too_long(260 - file.size(), u'a');
    EXPECT_EQ(Name(1, too_long, CL_KIND_CHANGE, &result), u"");
    EXPECT_EQ(result, 1);
}

}  // namespace
