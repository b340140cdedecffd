// A change log on disk in a temporary folder, opened as winCal_CL_Open
// opens it ("a+"), for the reader and purge tests.
#pragma once

#include <string>
#include <vector>

#include "common/file.h"
#include "kavo/kavo.h"
#include "tests/support/temp_dir.h"

namespace kavo::test {

// The bytes of a text-mode file holding these lines (CR LF line ends).
std::string TextLines(const std::vector<std::string> &lines);
// Entry lines "M:n:20111201T080000Z:idn" for n = first .. last.
std::vector<std::string> EntryLines(int first, int last);
std::u16string Wide(const std::string &ascii);
// An entry with a fixed time stamp.
tKAVO_ClEntry Entry(char kind, uint32_t number, const std::string &id);

class LogFile {
public:
    explicit LogFile(const std::vector<std::string> &lines);
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    FILE_Stream *stream() const { return stream_; }
    const std::string &path() const { return path_; }
    const std::u16string &wide_path() const { return wide_path_; }
    const TempDir &dir() const { return dir_; }

private:
    TempDir dir_;
    std::string path_;
    std::u16string wide_path_;
    FILE_Stream *stream_ = nullptr;
};

}  // namespace kavo::test
