#include "changelog/cl_entry.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "changelog/cl_text.h"
#include "common/trace.h"

namespace {

// The raw fields of a line: each runs to the next ':' or the end. Fields
// missing at the end are empty.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t colon = line.find(':');
        fields.push_back(line.substr(0, colon));
        if (colon == std::string_view::npos) break;
        line.remove_prefix(colon + 1);
    }
    // A short line such as "M:7" gives two fields; padding to four lets the parser index each one
    // without a bounds check.
    if (fields.size() < 4) fields.resize(4);
    return fields;
}

}  // namespace

// Bytes after the terminator keep their old content, an effect the log index reproduces for
// anchors. size must be at least 1, since size - 1 would wrap at 0.
void CL_CopyField(char *field, size_t size, const char *text) {
    size_t length = strnlen(text, size - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

bool CL_EntryWritable(const tKAVO_ClEntry &entry) {
    if (entry.kind != 'M' && entry.kind != 'H' && entry.kind != 'D') return false;
    // The stamp is written unescaped, so a colon in it would shift the identifier into another
    // field and a line break would split the entry.
    const std::string_view stamp(entry.timestamp, strnlen(entry.timestamp, sizeof entry.timestamp));
    return stamp.size() <= 18 && stamp.find_first_of(":\\\r\n") == std::string_view::npos;
}

void CL_AppendEntry(std::string &out, const tKAVO_ClEntry &entry) {
    const std::string_view id(entry.object_id, strnlen(entry.object_id, CL_OBJECT_ID_CHARS));
    const bool marked = CL_EntryIdNeedsMark(id);
    out += entry.kind;
    if (marked) out += CL_ESCAPED_MARK;
    out += ':';
    char number[16];
    out.append(number, std::to_chars(number, number + sizeof number, entry.number).ptr);
    out += ':';
    out.append(entry.timestamp, strnlen(entry.timestamp, sizeof entry.timestamp));
    out += ':';
    CL_AppendEscapedText(out, id, marked);
}

std::string CL_FormatEntry(const tKAVO_ClEntry &entry) {
    std::string line;
    CL_AppendEntry(line, entry);
    return line;
}

uint32_t CL_ParseEntry(const char *line, tKAVO_ClEntry *entry) {
    std::memset(entry, 0, sizeof *entry);
    const std::vector<std::string_view> fields = SplitFields(line);
    auto field = [&](size_t i, bool marked = false) { return CL_UnescapeText(fields[i], marked, CL_FIELD_KEEP); };

    const std::string kind_field = field(0);
    const char kind = kind_field.empty() ? '\0' : kind_field[0];
    if (kind != 'M' && kind != 'H' && kind != 'D') return KAVO_ERR_BAD_CL_ENTRY;
    entry->kind = kind;

    const std::string number = field(1);
    if (number.size() > 10) return KAVO_ERR_BAD_CL_ENTRY;
    entry->number = static_cast<uint32_t>(std::atol(number.c_str()));

    const std::string stamp = field(2);
    if (stamp.size() > 18) return KAVO_ERR_BAD_CL_ENTRY;
    CL_CopyField(entry->timestamp, sizeof entry->timestamp, stamp.c_str());

    // The mark is the second character of the kind field as written; a
    // field of one character has none. A marked identifier holds no ':' as
    // written, so it is the whole of field 4; in a line without the mark
    // field 4 ends at the next ':'.
    const bool marked = fields[0].size() == 2 && fields[0][1] == CL_ESCAPED_MARK;
    const std::string id = field(3, marked);
    std::memcpy(entry->object_id, id.data(), id.size());
    return KAVO_OK;
}

int CL_WriteEntryLine(FILE_Stream *stream, const tKAVO_ClEntry *entry) {
    if (stream == nullptr || entry == nullptr || !CL_EntryWritable(*entry)) return 1;
    return CL_AppendLines(stream, CL_FormatEntry(*entry));
}

int CL_AppendLines(FILE_Stream *stream, const std::string &lines) {
    if (stream == nullptr || FILE_SeekEnd(stream) != 0) return 1;
    // FILE_WriteLine writes every line feed of the text as a line end, all
    // in the one write that it undoes when it fails or falls short.
    return FILE_WriteLine(stream, lines.c_str());
}

uint32_t CL_ReadEntryLine(FILE_Stream *stream, tKAVO_ClEntry *entry) {
    std::memset(entry, 0, sizeof *entry);
    std::string line;
    if (FILE_ReadWholeLine(&line, stream, CL_LINE_KEEP) != 0)
        return FILE_Eof(stream) ? KAVO_ERR_NO_MORE_ENTRIES : KAVO_ERR_FAILED;
    return CL_ParseEntry(line.c_str(), entry);
}

uint32_t KAVO_ReadClEntry(FILE_Stream *stream, tKAVO_ClEntry *entry) {
    const uint32_t result = CL_ReadEntryLine(stream, entry);
    if (result == KAVO_ERR_FAILED && TRACE_Errors())
        TRACE_Printf(0, "KAVO:  KAVO_ReadClEntry - error reading Change Log file");
    return result;
}

// The position must lie after entry's own line, or the entry would match itself. A malformed line
// ends the search just as the end of file does, so matches behind it do not count.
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
