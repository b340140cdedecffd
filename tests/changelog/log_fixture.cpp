#include "tests/changelog/log_fixture.h"

namespace kavo::test {

std::string TextLines(const std::vector<std::string> &lines) {
    std::string bytes;
    for (const std::string &line : lines) bytes += line + "\r\n";
    return bytes;
}

std::u16string Wide(const std::string &ascii) { return std::u16string(ascii.begin(), ascii.end()); }

LogFile::LogFile(const std::vector<std::string> &lines)
    : path_(dir_.File("wincal_cal_change.log")), wide_path_(Wide(path_)) {
    WriteFile(path_, TextLines(lines));
    FILE_Open(&stream_, wide_path_.c_str(), u"a+");
}

LogFile::~LogFile() {
    if (stream_ != nullptr) FILE_Close(stream_, wide_path_.c_str());
}

}  // namespace kavo::test
