#include "changelog/cl_entry.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "changelog/tracking_state.h"
#include "common/trace.h"

namespace {

// The fields of a line: each runs to the next ':' or the end; "\;" and
// "\\" stand for the second character; at most 511 characters are kept.
std::vector<std::string> SplitFields(const char *line) {
    std::vector<std::string> fields(1);
    for (const char *c = line; *c != '\0'; ++c) {
        if (*c == ':') {
            fields.emplace_back();
            continue;
        }
        char ch = *c;
        if (ch == '\\' && (c[1] == ';' || c[1] == '\\')) ch = *++c;
        if (fields.back().size() < CL_FIELD_KEEP) fields.back() += ch;
    }
    fields.resize(std::max<size_t>(fields.size(), 4));
    return fields;
}

}  // namespace

void CL_CopyField(char *field, size_t size, const char *text) {
    size_t length = strnlen(text, size - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

std::string CL_FormatEntry(const tKAVO_ClEntry &entry) {
    std::string line(1, entry.kind);
    line += ':';
    line += std::to_string(entry.number);
    line += ':';
    line.append(entry.timestamp, strnlen(entry.timestamp, sizeof entry.timestamp));
    line += ':';
    line.append(entry.object_id, strnlen(entry.object_id, CL_OBJECT_ID_CHARS));
    return line;
}

uint32_t CL_ParseEntry(const char *line, tKAVO_ClEntry *entry) {
    std::memset(entry, 0, sizeof *entry);
    std::vector<std::string> fields = SplitFields(line);

    char kind = fields[0].empty() ? '\0' : fields[0][0];
    if (kind != 'M' && kind != 'H' && kind != 'D') return KAVO_ERR_BAD_CL_ENTRY;
    entry->kind = kind;

    if (fields[1].size() > 10) return KAVO_ERR_BAD_CL_ENTRY;
    entry->number = static_cast<uint32_t>(std::atol(fields[1].c_str()));

    if (fields[2].size() > 18) return KAVO_ERR_BAD_CL_ENTRY;
    CL_CopyField(entry->timestamp, sizeof entry->timestamp, fields[2].c_str());

    CL_CopyField(entry->object_id, sizeof entry->object_id, fields[3].c_str());
    return KAVO_OK;
}

int KAVO_WriteClEntry(FILE_Stream *stream, const tKAVO_ClEntry *entry) {
    if (stream == nullptr || entry == nullptr) return 1;
    const int result = FILE_SeekEnd(stream) != 0 ? 1 : FILE_WriteLine(stream, CL_FormatEntry(*entry).c_str());
    CL_State().log_index.NoteAppend(stream, result == 0);
    return result;
}

uint32_t CL_ReadEntryLine(FILE_Stream *stream, tKAVO_ClEntry *entry) {
    std::memset(entry, 0, sizeof *entry);
    char line[CL_LINE_CHARS + 1];
    if (FILE_ReadLine(line, sizeof line, stream) != 0)
        return FILE_Eof(stream) ? KAVO_ERR_NO_MORE_ENTRIES : KAVO_ERR_FAILED;
    return CL_ParseEntry(line, entry);
}

uint32_t KAVO_ReadClEntry(FILE_Stream *stream, tKAVO_ClEntry *entry) {
    const uint32_t result = CL_ReadEntryLine(stream, entry);
    if (result == KAVO_ERR_FAILED && TRACE_Errors())
        TRACE_Printf(0, "KAVO:  KAVO_ReadClEntry - error reading Change Log file");
    return result;
}

bool KAVO_ClEntrySuperseded(FILE_Stream *stream, const tKAVO_ClEntry *entry) {
    CL_TrackingState &state = CL_State();
    if (stream != nullptr && stream == state.log) {
        if (std::optional<bool> indexed = state.log_index.Superseded(stream, *entry)) return *indexed;
    }
    return CL_ScanSuperseded(stream, entry);
}

bool CL_ScanSuperseded(FILE_Stream *stream, const tKAVO_ClEntry *entry) {
    uint32_t position = 0;
    if (FILE_Tell(&position, stream) != 0) return false;
    bool superseded = false;
    tKAVO_ClEntry later;
    while (KAVO_ReadClEntry(stream, &later) == KAVO_OK) {
        if (std::strcmp(later.object_id, entry->object_id) == 0) {
            superseded = true;
            break;
        }
    }
    FILE_Seek(stream, position);
    return superseded;
}
