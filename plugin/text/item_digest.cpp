/*
 * Serialises an item to one string and feeds it to SHA-1 content line by content line, passing
 * over the excluded properties.
 */
#include "plugin/text/item_digest.h"

#include <strings.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "plugin/text/component_writer.h"
#include "plugin/text/content_line.h"
#include "plugin/text/stamp_line.h"

namespace {

// True when the content line starts a property of that name.
bool IsPropertyLine(std::string_view line, std::string_view name) {
    // The size test comes first because the view has no terminator and line[name.size()] must
    // exist; the delimiter test keeps "UIDX:1" from matching "UID".
    return line.size() > name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0 &&
           (line[name.size()] == ':' || line[name.size()] == ';');
}

}  // namespace

bool wincal_ItemContentDigest(icalcomponent *item, const FileLines &lines, kavo::platform::Sha1Digest *out) {
    if (!item) return false;
    std::string text;
    wincal_AppendComponentText(text, item, lines, {}, TextForm::kSerialised);
    kavo::platform::Sha1 sha1;
    if (!sha1.Ready()) return false;
    // Each content line whole, with its line feed (folds included).
    for (size_t start = 0; start < text.size();) {
        // The + 1 takes in the line feed; a last line without one, ending at 10 in a 10-byte text,
        // would give 11, so min holds it to 10.
        const size_t end = std::min(wincal_ContentLineEnd(text, start) + 1, text.size());
        const std::string_view line(text.data() + start, end - start);
        const bool left_out = IsPropertyLine(line, "UID") || IsPropertyLine(line, kStoredHashName);
        if (!left_out && !sha1.Update(line.data(), line.size())) return false;
        start = end;
    }
    // Only this call writes to out, so the earlier false returns leave it untouched.
    return sha1.Final(out->data());
}
