// Change-log text: every line read as an entry, then the anchor readers
// over the same log with anchors taken from what was read. The same bytes
// also make an entry that is written to a fresh log, once as given and
// once with its identifier behind a "urn:uuid:" prefix: the writer refuses
// it or writes one whole, well-formed line that reads back to the same
// entry, the identifier whole as written (to the 511 characters a reader
// keeps), ':' and all.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "changelog/cl_entry.h"
#include "changelog/cl_log.h"
#include "changelog/cl_reader.h"
#include "common/file.h"
#include "fuzz/fuzz_env.h"
#include "platform/file_system.h"

namespace {

// Bounds the walks: a reader that stops advancing must not hang the run.
constexpr int kMaxSteps = 20000;

void CheckEntry(uint32_t result, const tKAVO_ClEntry &entry) {
    const bool terminated = std::memchr(entry.timestamp, '\0', sizeof entry.timestamp) &&
                            std::memchr(entry.object_id, '\0', sizeof entry.object_id);
    const bool kind_ok = result != KAVO_OK || entry.kind == 'M' || entry.kind == 'H' || entry.kind == 'D';
    if (!terminated || !kind_ok) {
        std::fprintf(stderr, "entry result %u kind %d: %s\n", result, entry.kind,
                     terminated ? "bad kind" : "field not terminated");
        std::abort();
    }
}

class Log {
public:
    explicit Log(const std::u16string &path) {
        if (FILE_Open(&stream_, path.c_str(), u"r") != 0) std::abort();
        path_ = path;
    }
    ~Log() { FILE_Close(stream_, path_.c_str()); }
    Log(const Log &) = delete;
    Log &operator=(const Log &) = delete;
    FILE_Stream *get() const { return stream_; }

private:
    FILE_Stream *stream_ = nullptr;
    std::u16string path_;
};

void WalkAfter(const Log &log, const tKAVO_Anchor &anchor) {
    tKAVO_ClEntry entry;
    uint32_t result = CL_ReadFirstEntry(log.get(), &anchor, &entry);
    CheckEntry(result, entry);
    for (int step = 0; step < kMaxSteps && (result == KAVO_OK || result == KAVO_ERR_ANCHOR_EXPIRED); ++step) {
        result = CL_ReadNextEntry(log.get(), &entry);
        CheckEntry(result, entry);
    }
}

[[noreturn]] void WriteFailed(const char *what, const std::string &line) {
    std::fprintf(stderr, "written entry: %s: %s\n", what, line.c_str());
    std::abort();
}

// Writes entry to a fresh log and checks what reads back.
void CheckWrittenEntry(const tKAVO_ClEntry &entry) {
    const std::string path = kavo::fuzz::ScratchDir() + "/written_change.log";
    kavo::fuzz::WriteBytes(path, nullptr, 0);
    const std::u16string wide = kavo::fuzz::WidePath(path);
    FILE_Stream *stream = nullptr;
    if (FILE_Open(&stream, wide.c_str(), u"a+") != 0) std::abort();
    const int written = CL_WriteEntryLine(stream, &entry);
    FILE_Close(stream, wide.c_str());

    std::string bytes;
    int error = 0;
    if (!kavo::platform::Fs_ReadAll(path, &bytes, &error)) std::abort();
    if (written != 0) {
        if (CL_EntryWritable(entry) || !bytes.empty()) WriteFailed("refused entry", bytes);
        return;
    }
    if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) WriteFailed("no line end", bytes);
    const std::string line = bytes.substr(0, bytes.size() - 2);
    if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) WriteFailed("broken line", line);

    tKAVO_ClEntry back;
    if (CL_ParseEntry(line.c_str(), &back) != KAVO_OK) WriteFailed("malformed", line);
    std::string id(entry.object_id, strnlen(entry.object_id, CL_OBJECT_ID_CHARS));
    id.resize(std::min(id.size(), CL_FIELD_KEEP));
    if (back.kind != entry.kind || back.number != entry.number || std::strcmp(back.timestamp, entry.timestamp) != 0 ||
        id != back.object_id)
        WriteFailed("reads back otherwise", line);
}

// Input bytes: kind, then the time stamp up to the first 0x01 byte, then
// the identifier (each cut to its field, a NUL ending it early).
void WriteAndReadBack(const uint8_t *data, size_t size) {
    if (size == 0) return;
    tKAVO_ClEntry entry{};
    entry.kind = static_cast<char>(data[0]);
    entry.number = static_cast<uint32_t>(size * 2654435761u);
    const std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    const size_t split = std::min(rest.find('\x01'), rest.size());
    CL_CopyField(entry.timestamp, sizeof entry.timestamp, rest.substr(0, split).c_str());
    const std::string id = rest.substr(std::min(split + 1, rest.size()));
    CL_CopyField(entry.object_id, sizeof entry.object_id, id.c_str());
    CheckWrittenEntry(entry);
    // Some programs write their UIDs as URNs: colons inside the identifier.
    CL_CopyField(entry.object_id, sizeof entry.object_id, ("urn:uuid:" + id).c_str());
    CheckWrittenEntry(entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    WriteAndReadBack(data, size);
    const std::string path = kavo::fuzz::ScratchDir() + "/wincal_cal_change.log";
    kavo::fuzz::WriteBytes(path, data, size);
    const Log log(kavo::fuzz::WidePath(path));

    std::vector<tKAVO_Anchor> anchors = {{0, ""}, {1, ""}, {0xFFFFFFFFu, ""}};
    tKAVO_ClEntry entry;
    for (int step = 0; step < kMaxSteps; ++step) {
        const uint32_t result = KAVO_ReadClEntry(log.get(), &entry);
        CheckEntry(result, entry);
        if (result == KAVO_OK && anchors.size() < 8) {
            KAVO_ClEntrySuperseded(log.get(), &entry);
            tKAVO_Anchor by_number{entry.number, ""};
            tKAVO_Anchor by_stamp{0, ""};
            std::memcpy(by_stamp.timestamp, entry.timestamp, sizeof by_stamp.timestamp - 1);
            anchors.push_back(by_number);
            anchors.push_back(by_stamp);
        }
        if (result != KAVO_OK && result != KAVO_ERR_BAD_CL_ENTRY) break;
    }

    tKAVO_Anchor current{7, "unchanged"};
    CL_ReadCurrentAnchor(log.get(), &current);
    CL_LastEntryNumber(log.get());
    for (const tKAVO_Anchor &anchor : anchors) WalkAfter(log, anchor);
    return 0;
}
