/*
 * Points the process at a calendar folder of the test's own and supplies sample files and text
 * helpers. A CalendarEnv has to exist before the store is opened, since it sets the variables and
 * works out the calendar's path; the folder itself appears only with PutCalendar.
 */
#include "tests/plugin/store_test_env.h"

#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <filesystem>

#include "platform/system.h"

namespace kavo::test {

CalendarEnv::CalendarEnv() {
    setenv("LOCALAPPDATA", dir_.path().c_str(), 1);
    setenv("TZ", "UTC", 1);
    tzset();
    folder_ = dir_.path() + "/Microsoft/Windows Calendar/Calendars";
    calendar_ = folder_ + "/" + kavo::platform::System_AccountName() + "'s Calendar.ics";
}

CalendarEnv::~CalendarEnv() { unsetenv("LOCALAPPDATA"); }

void CalendarEnv::PutCalendar(const std::string &bytes) const {
    std::filesystem::create_directories(folder_);
    WriteFile(calendar_, bytes);
}

std::vector<std::string> CalendarEnv::FolderEntries() const {
    std::vector<std::string> names;
    // A folder that does not exist gives an empty list, not an exception.
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(folder_, ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

std::string SampleBytes(const std::string &relative) {
    return ReadFile(std::string(KAVO_SAMPLES_DIR) + "/" + relative);
}

std::vector<std::string> SampleNames(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto &entry :
         std::filesystem::directory_iterator(std::string(KAVO_SAMPLES_DIR) + "/" + folder, ignored))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting keeps the order of the tests stable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string Crlf(const std::string &text) {
    std::string out;
    // Expects bare line feeds: an existing CR LF would become CR CR LF.
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

}  // namespace kavo::test
