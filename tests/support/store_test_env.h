// A private calendar folder for each test: LOCALAPPDATA points into a
// temporary folder, TZ is fixed and the registry is empty.
#pragma once

#include <string>
#include <vector>

#include "tests/support/registry_file.h"
#include "tests/support/temp_dir.h"

namespace kavo::test {

class CalendarEnv {
public:
    CalendarEnv();
    ~CalendarEnv();
    CalendarEnv(const CalendarEnv &) = delete;
    CalendarEnv &operator=(const CalendarEnv &) = delete;

    const std::string &folder() const { return folder_; }      // the calendars folder
    const std::string &calendar() const { return calendar_; }  // the calendar file
    // Writes the calendar file (creating the folder); bytes as given.
    void PutCalendar(const std::string &bytes) const;
    std::string CalendarBytes() const { return ReadFile(calendar_); }
    // Names in the calendars folder (to spot left-over temporary files),
    // without the calendar's lock file, which stays there.
    std::vector<std::string> FolderEntries() const;

private:
    TempDir dir_;
    RegistryFile registry_;
    std::string folder_, calendar_;
};

// A sample file's bytes ("ics/x.ics"); empty when missing.
std::string SampleBytes(const std::string &relative);
// Every file of a sample folder ("ics"), names only, sorted.
std::vector<std::string> SampleNames(const std::string &folder);

// 36 lower-case hexadecimal digits and hyphens in 8-4-4-4-12 grouping.
bool IsUuidText(const std::string &text);
// 27 characters of the standard Base64 alphabet (letters, digits, + and /).
bool IsHashText(const std::string &text);

// The text with LF line ends turned into CR LF, as a Windows program writes it.
std::string Crlf(const std::string &text);

}  // namespace kavo::test
