#include "changelog/object_log.h"

#include "changelog/cl_rewrite.h"
#include "changelog/cl_text.h"

int CL_WriteObjectLog(const char16_t *path, const std::string &stamp,
                      const std::vector<std::string> &uids) {
    bool escaped = false;
    for (const std::string &uid : uids) escaped = escaped || CL_HoldsLineBreak(uid);

    std::vector<std::string> lines;
    lines.reserve(uids.size() + 1);
    lines.push_back(escaped ? stamp + ':' + CL_ESCAPED_MARK : stamp);
    for (const std::string &uid : uids) lines.push_back(escaped ? CL_EscapeText(uid, true) : uid);
    return CL_ReplaceWithLines(path, lines) == CL_RewriteResult::Done ? 0 : 1;
}

bool CL_ReadObjectLogStamp(FILE_Stream *object_log, bool *read) {
    std::string stamp;
    *read = FILE_ReadWholeLine(&stamp, object_log) == 0;
    const std::string mark = std::string(1, ':') + CL_ESCAPED_MARK;
    return *read && stamp.size() >= mark.size() && stamp.compare(stamp.size() - mark.size(), mark.size(), mark) == 0;
}
