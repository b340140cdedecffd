// Change-log text: every line read as an entry, then the anchor readers
// over the same log with anchors taken from what was read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "changelog/cl_entry.h"
#include "changelog/cl_log.h"
#include "changelog/cl_reader.h"
#include "common/file.h"
#include "fuzz/fuzz_env.h"

namespace {

// Bounds the walks: a reader that stops advancing must not hang the run.
constexpr int kMaxSteps = 20000;

void CheckEntry(uint32_t result, const tKAVO_ClEntry &entry) {
    const bool terminated = std::memchr(entry.timestamp, '\0', sizeof entry.timestamp) &&
                            std::memchr(entry.object_id, '\0', sizeof entry.object_id);
    const bool kind_ok = result != KAVO_OK || entry.kind == 'M' || entry.kind == 'H' ||
                         entry.kind == 'D';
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
    for (int step = 0; step < kMaxSteps && (result == KAVO_OK || result == KAVO_ERR_ANCHOR_EXPIRED);
         ++step) {
        result = CL_ReadNextEntry(log.get(), &entry);
        CheckEntry(result, entry);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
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
