/*
 * Puts together tracking file paths from a directory, a store's short name and a kind. When a path
 * is refused, out is left empty wherever it was given, so no stale path remains in it.
 */
#include "changelog/tracking_files.h"

#include <string>

#include "common/trace.h"

namespace {

// The store number is the index, so the order here decides which files a store finds on disk.
const char *const kStoreShortNames[] = {"pb", "cal", "note", "msg-in", "msg-sent", "msg-out", "msg-drafts"};

}  // namespace

const char *CL_StoreShortName(uint32_t store) {
    if (store < sizeof kStoreShortNames / sizeof kStoreShortNames[0]) return kStoreShortNames[store];
    return "unknown";
}

size_t CL_WideLength(const char16_t *text) {
    size_t length = 0;
    while (text[length] != u'\0') ++length;
    return length;
}

int CL_PathInDirectory(const char16_t *dir, const char *file_name, char16_t *out) {
    if (out == nullptr) return 1;
    out[0] = u'\0';
    if (dir == nullptr || file_name == nullptr) return 1;

    std::u16string path(dir, CL_WideLength(dir));
    // An empty dir gets no separator, which would turn a relative name into one at the root.
    if (!path.empty() && path.back() != u'/' && path.back() != u'\\') path += u'/';
    // File names are plain ASCII.
    for (const char *c = file_name; *c != '\0'; ++c) path += static_cast<char16_t>(*c);

    if (path.size() >= CL_PATH_UNITS) return 1;
    // copy writes no terminator, so the next line adds it.
    path.copy(out, path.size());
    out[path.size()] = u'\0';
    return 0;
}

int winCal_GetFilename(uint32_t store, const char16_t *dir, const char *kind, char16_t *out) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_GetFilename");
    if (kind == nullptr) {
        if (out != nullptr) out[0] = u'\0';
        return 1;
    }
    std::string name = std::string("wincal_") + CL_StoreShortName(store) + "_" + kind + ".log";
    return CL_PathInDirectory(dir, name.c_str(), out);
}
