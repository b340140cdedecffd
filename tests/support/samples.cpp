/*
 * Collects the .ics files of two sample folders and makes test names from their paths.
 */
#include "tests/support/samples.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace kavo::test {

std::vector<std::string> CalendarSamples() {
    std::vector<std::string> names;
    for (const char *folder : {"ics", "large"}) {
        // With an error code, a folder that can't be opened yields no entries instead of an
        // exception.
        std::error_code ignored;
        for (const auto &entry :
             std::filesystem::directory_iterator(std::string(KAVO_SAMPLES_DIR) + "/" + folder, ignored))
            if (entry.path().extension() == ".ics")
                names.push_back(std::string(folder) + "/" + entry.path().filename().string());
    }
    // Directory order is unspecified; sorting keeps the parameter order stable.
    std::sort(names.begin(), names.end());
    return names;
}

// "ics/a-b.ics" becomes "ics_a_b_ics", as GoogleTest doesn't accept '/', '-' or '.' here.
std::string SampleTestName(const ::testing::TestParamInfo<std::string> &info) {
    std::string name;
    for (char c : info.param) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return name;
}

}  // namespace kavo::test
