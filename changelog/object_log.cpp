#include "changelog/object_log.h"

#include "changelog/cl_entry.h"
#include "changelog/cl_rewrite.h"

int CL_WriteObjectLog(const char16_t *path, const std::string &stamp,
                      const std::vector<std::string> &uids) {
    std::vector<std::string> lines;
    lines.reserve(uids.size() + 1);
    lines.push_back(stamp);
    for (const std::string &uid : uids) lines.push_back(uid.substr(0, CL_OBJECT_ID_CHARS));
    return CL_ReplaceWithLines(path, lines) == CL_RewriteResult::Done ? 0 : 1;
}
