#include "changelog/cl_rewrite.h"

#include "changelog/tracking_files.h"
#include "common/text.h"
#include "common/trace.h"
#include "platform/file_system.h"

std::string CL_FileSystemPath(const char16_t *path) {
    char bytes[CL_PATH_UNITS * 3 + 1];
    if (path == nullptr || path[0] == u'\0') return {};
    if (UTF8_FromWide(path, -1, bytes, sizeof bytes) == 0) return {};
    return bytes;
}

CL_RewriteResult CL_ReplaceWithLines(const char16_t *target_path,
                                     const std::vector<std::string> &lines) {
    std::string target = CL_FileSystemPath(target_path);
    if (target.empty()) return CL_RewriteResult::TempNotCreated;

    std::string text;
    for (const std::string &line : lines) {
        text += line;
        text += '\n';
    }
    kavo::platform::AtomicRewrite file;
    if (!file.Begin(target)) return CL_RewriteResult::TempNotCreated;
    if (file.Write(kavo::platform::File_ToTextMode(text)) && file.Commit()) return CL_RewriteResult::Done;
    if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  Unable to replace file '%S'", target_path);
    return CL_RewriteResult::Failed;
}
