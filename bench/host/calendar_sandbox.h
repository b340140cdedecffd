// A temporary local-application-data folder holding a copy of one calendar
// file where the plug-in looks for the user's calendar, an empty registry
// (all defaults) and fresh tracking folders on request. Set up before the
// store is opened; removed with everything in it on destruction.
#pragma once

#include <filesystem>
#include <string>

namespace kavo::bench {

class CalendarSandbox {
public:
    CalendarSandbox() = default;
    ~CalendarSandbox();
    CalendarSandbox(const CalendarSandbox &) = delete;
    CalendarSandbox &operator=(const CalendarSandbox &) = delete;

    // Makes the folder, copies source into place and points LOCALAPPDATA,
    // KAVO_REGISTRY and TZ at it. The registry holds only the trace level
    // when one is given (0 to 255), else nothing, so every default applies.
    // Must come before the plug-in is loaded: it reads the level at load.
    // False with error set on failure.
    bool Create(const std::filesystem::path &source, std::string &error, int trace_level = -1);
    // Puts the original bytes back (after a benchmark that wrote the file).
    bool RestoreCalendar();
    // A new, empty tracking folder, as UTF-16 text with a final '/'.
    std::u16string FreshTrackingFolder();

    const std::filesystem::path &CalendarFile() const { return calendar_file_; }

private:
    std::filesystem::path root_, source_, calendar_file_;
    unsigned tracking_folders_ = 0;
};

}  // namespace kavo::bench
