#include "tests/support/store_test_env.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <filesystem>

#include "platform/file_lock.h"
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
    std::error_code ignored;
    const std::string lock = std::filesystem::path(kavo::platform::FileLock::LockPathFor(calendar_)).filename();
    for (const auto &entry : std::filesystem::directory_iterator(folder_, ignored))
        if (entry.path().filename() != lock) names.push_back(entry.path().filename().string());
    return names;
}

std::string SampleBytes(const std::string &relative) {
    return ReadFile(std::string(KAVO_SAMPLES_DIR) + "/" + relative);
}

std::vector<std::string> SampleNames(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(std::string(KAVO_SAMPLES_DIR) + "/" + folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool IsUuidText(const std::string &text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        char c = text[i];
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool IsHashText(const std::string &text) {
    if (text.size() != 27) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/') return false;
    return true;
}

std::string Crlf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

}  // namespace kavo::test
