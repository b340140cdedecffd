#pragma once
// The real calendar files beside the project, as test parameters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavo::test {

// Every iCalendar sample, as "ics/NAME" and "large/NAME", sorted.
std::vector<std::string> CalendarSamples();

// A test name made of a sample's path: every character but letters and
// digits becomes '_'.
std::string SampleTestName(const ::testing::TestParamInfo<std::string> &info);

}  // namespace kavo::test
