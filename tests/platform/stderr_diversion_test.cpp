// While a diversion lasts, the lines its sink takes leave the standard
// error stream; the others, and everything printed outside it, pass on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/stderr_diversion.h"

namespace {

using kavo::platform::StderrDiversion;

std::vector<std::string> g_taken;

bool TakeMarked(std::string_view line) {
    if (!line.starts_with("lib:")) return false;
    g_taken.emplace_back(line);
    return true;
}

TEST(StderrDiversion, TakesWhatTheSinkTakesAndLetsTheRestThrough) {
    g_taken.clear();
    ::testing::internal::CaptureStderr();
    {
        StderrDiversion diverted(TakeMarked);
        std::fprintf(stderr, "lib: one\nhost line\n");
        {
            StderrDiversion nested(TakeMarked);
            std::fputs("lib: in ", stderr);
            std::fputs("pieces\n", stderr);
        }
        std::fputs("lib: no line end", stderr);
    }
    std::fputs("lib: after\n", stderr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "host line\nlib: after\n");
    EXPECT_EQ(g_taken, (std::vector<std::string>{"lib: one", "lib: in pieces", "lib: no line end"}));
}

}  // namespace
