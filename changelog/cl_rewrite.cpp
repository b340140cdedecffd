/*
 * Joins lines with LF, converts them to text-mode bytes and passes them on as a single part. The
 * byte version resolves the path, writes its parts in order into a temporary file and commits only
 * when all of them went in.
 */
#include "changelog/cl_rewrite.h"

#include <cstring>

#include "common/file.h"
#include "common/trace.h"
#include "platform/file_system.h"

CL_RewriteResult CL_ReplaceWithLines(const char16_t *target_path, const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) {
        text += line;
        text += '\n';
    }
    return CL_ReplaceWithBytes(target_path, {kavo::platform::Fs_ToTextMode(text)});
}

CL_RewriteResult CL_ReplaceWithBytes(const char16_t *target_path, std::initializer_list<std::string_view> parts) {
    std::string target;
    if (!FILE_SystemPath(target_path, &target)) return CL_RewriteResult::TempNotCreated;

    kavo::platform::AtomicRewrite file;
    if (!file.Begin(target)) return CL_RewriteResult::TempNotCreated;
    bool written = true;
    // After the first failed write the && skips the remaining parts, and the commit below is
    // skipped too.
    for (std::string_view part : parts) written = written && file.Write(part);
    if (written && file.Commit()) return CL_RewriteResult::Done;
    if (TRACE_Errors())
        TRACE_Printf(0, "KAVO:  Unable to replace file '%S': %s", target_path, std::strerror(file.Error()));
    return CL_RewriteResult::Failed;
}
