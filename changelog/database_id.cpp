#include "changelog/database_id.h"

#include <cstring>

#include "changelog/cl_rewrite.h"
#include "changelog/tracking_state.h"
#include "common/trace.h"
#include "kavo/kavo.h"
#include "platform/random.h"

namespace {

constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr unsigned kAlphabetSize = sizeof kAlphabet - 1;
// Bytes at or above this would favour the first characters; they are drawn again.
constexpr unsigned kUnbiasedLimit = 256 - 256 % kAlphabetSize;

}  // namespace

std::string CL_MakeDatabaseId() {
    std::string id;
    while (id.size() < CL_DATABASE_ID_CHARS) {
        unsigned char bytes[16];
        if (!kavo::platform::Random_Fill(bytes, sizeof bytes)) return {};
        for (unsigned char byte : bytes) {
            if (byte >= kUnbiasedLimit || id.size() == CL_DATABASE_ID_CHARS) continue;
            id += kAlphabet[byte % kAlphabetSize];
        }
    }
    return id;
}

uint32_t CL_GetDatabaseId(uint32_t store, char *out) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_CL_GetDatabaseId");
    if (!CL_IsLogOpen() || out == nullptr) return KAVO_ERR_FAILED;

    char16_t path[CL_PATH_UNITS];
    if (CL_TrackingPath(store, CL_KIND_DATABASE_ID, path) != 0) return KAVO_ERR_FAILED;

    FILE_Stream *file = nullptr;
    uint32_t result = KAVO_OK;
    if (FILE_Open(&file, path, u"r") == 0) {
        if (FILE_ReadLine(out, KAVO_DATABASE_ID_SIZE, file) != 0) {
            if (TRACE_Errors())
                TRACE_Printf(0, "KAVO:  OL_GetDatabaseId - Couldn't read id from Database ID Log file.");
            result = KAVO_ERR_FAILED;
        }
    } else {
        std::string id = CL_MakeDatabaseId();
        if (id.empty()) return KAVO_ERR_FAILED;
        // An identifier that did not reach the file is not reported: the
        // host would keep it. The file appears whole or not at all, since
        // an empty or cut one (a process killed while writing it) would
        // fail or change every later call.
        if (CL_ReplaceWithLines(path, {id}) != CL_RewriteResult::Done) return KAVO_ERR_FAILED;
        std::memcpy(out, id.c_str(), id.size() + 1);
        return KAVO_OK;
    }
    FILE_Close(file, path);
    return result;
}
