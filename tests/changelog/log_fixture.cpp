/*
 * Builds change-log lines and entries for tests and puts a log on disk: the lines are joined with
 * CR LF, written to a file in a temporary folder and opened there for reading and appending until
 * the fixture is destroyed.
 */
#include "tests/changelog/log_fixture.h"

#include <cstring>

#include "changelog/cl_entry.h"

namespace kavo::test {

std::vector<std::string> EntryLines(int first, int last) {
    std::vector<std::string> lines;
    for (int n = first; n <= last; ++n)
        lines.push_back("M:" + std::to_string(n) + ":20111201T080000Z:id" + std::to_string(n));
    return lines;
}

std::string TextLines(const std::vector<std::string> &lines) {
    std::string bytes;
    for (const std::string &line : lines) bytes += line + "\r\n";
    return bytes;
}

// Widens byte by byte, which is right for ASCII only.
std::u16string Wide(const std::string &ascii) { return std::u16string(ascii.begin(), ascii.end()); }

tKAVO_ClEntry Entry(char kind, uint32_t number, const std::string &id) {
    tKAVO_ClEntry entry{};
    entry.kind = kind;
    entry.number = number;
    std::strcpy(entry.timestamp, "20261222T120000Z");
    CL_CopyField(entry.object_id, sizeof entry.object_id, id.c_str());
    return entry;
}

LogFile::LogFile(const std::vector<std::string> &lines)
    : path_(dir_.File("wincal_cal_change.log")), wide_path_(Wide(path_)) {
    // Written before opening, so the stream starts on the complete log.
    WriteFile(path_, TextLines(lines));
    FILE_Open(&stream_, wide_path_.c_str(), u"a+");
}

LogFile::~LogFile() {
    if (stream_ != nullptr) FILE_Close(stream_, wide_path_.c_str());
}

}  // namespace kavo::test
