/*
 * Serialises the item into one string, then feeds it to SHA-1 line by line, dropping left-out
 * properties together with their folded continuation lines.
 */
#include "plugin/item_digest.h"

#include <strings.h>

#include <string>
#include <string_view>

#include "plugin/component_text.h"
#include "plugin/item_facts.h"

namespace {

// True when the content line starts a property of that name.
bool IsPropertyLine(std::string_view line, std::string_view name) {
    // The size test keeps the read after the name inside the line; that character must end the
    // name, so UIDX:1 does not count as UID.
    return line.size() > name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0 &&
           (line[name.size()] == ':' || line[name.size()] == ';');
}

}  // namespace

bool wincal_ItemContentDigest(icalcomponent *item, const FileLines &lines, wincal_ItemDigest *out) {
    if (!item) return false;
    std::string text;
    wincal_AppendComponentText(text, item, lines, {}, TextForm::kSerialised);
    kavo::platform::Sha1 sha1;
    if (!sha1.Ready()) return false;
    bool skipping = false;  // inside a left-out property, folds included
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // Steps past the line feed, so it is hashed too and no line is empty when line[0] is read.
        end = end == std::string::npos ? text.size() : end + 1;
        std::string_view line(text.data() + start, end - start);
        const bool fold = line[0] == ' ' || line[0] == '\t';
        if (!fold) skipping = IsPropertyLine(line, "UID") || IsPropertyLine(line, kStoredHashName);
        if (!skipping && !sha1.Update(line.data(), line.size())) return false;
        start = end;
    }
    return sha1.Final(out->data());
}
