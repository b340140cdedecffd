/*
 * Builds the UID lines first and writes them behind a stamp line in a separate step, so that a
 * caller can do other work in between. The escaped flag joins the two: it sets the form of the
 * lines and puts the mark on the stamp line, where the reading side finds it.
 */
#include "changelog/object_log.h"

#include "changelog/cl_rewrite.h"
#include "changelog/cl_text.h"

CL_ObjectLogBody CL_ObjectLogLines(const std::vector<std::string_view> &uids) {
    CL_ObjectLogBody body;
    size_t bytes = 0;
    for (std::string_view uid : uids) {
        body.escaped = body.escaped || CL_HoldsLineBreak(uid);
        // The 2 is for CR LF. Escaping can make the text longer, so this is only a first estimate.
        bytes += uid.size() + 2;
    }
    // Neither form holds a line break of its own: each line end is the CR LF
    // of text mode.
    body.bytes.reserve(bytes);
    for (std::string_view uid : uids) {
        if (body.escaped)
            CL_AppendEscapedText(body.bytes, uid, true);
        else
            body.bytes += uid;
        body.bytes += "\r\n";
    }
    return body;
}

int CL_WriteObjectLogBody(const char16_t *path, const std::string &stamp, const CL_ObjectLogBody &body) {
    const std::string stamp_line = (body.escaped ? stamp + ':' + CL_ESCAPED_MARK : stamp) + "\r\n";
    return CL_ReplaceWithBytes(path, {stamp_line, body.bytes}) == CL_RewriteResult::Done ? 0 : 1;
}

int CL_WriteObjectLog(const char16_t *path, const std::string &stamp, const std::vector<std::string> &uids) {
    // The views point into uids, which outlives the call.
    return CL_WriteObjectLogBody(path, stamp, CL_ObjectLogLines({uids.begin(), uids.end()}));
}

bool CL_ReadObjectLogStamp(FILE_Stream *object_log, bool *read) {
    std::string stamp;
    *read = FILE_ReadWholeLine(&stamp, object_log) == 0;
    const std::string mark = std::string(1, ':') + CL_ESCAPED_MARK;
    return *read && stamp.size() >= mark.size() && stamp.compare(stamp.size() - mark.size(), mark.size(), mark) == 0;
}
