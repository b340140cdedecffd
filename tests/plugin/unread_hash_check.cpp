/*
 * Compares two ways to the same hash text: from an item's raw lines and from the item once read.
 * The lines must be tried first, while the item is still unread; only then is it read and its text
 * built from the tree.
 */
#include "tests/plugin/unread_hash_check.h"

#include <string_view>
#include <vector>

#include "kavo/kavo.h"
#include "plugin/store/item_hash.h"
#include "plugin/store/store.h"
#include "plugin/text/unread_hash_text.h"

namespace kavo::test {

std::string UnreadHashTextMismatch(size_t *from_lines, size_t *read) {
    if (from_lines) *from_lines = 0;
    if (read) *read = 0;
    const winCal_StoreState &state = wincal_Store();
    // Collected before any is read, so that no item is read in the middle of the enumeration.
    std::vector<icalcomponent *> unread;
    for (icalcomponent *item = wincal_FirstItemAsHeld(KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS); item;
         item = wincal_NextItemAsHeld(KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS))
        if (wincal_ItemIsUnread(item)) unread.push_back(item);
    for (icalcomponent *item : unread) {
        const FileLines::Component *entry = state.lines.Find(item);
        // Also keeps the substr below within the text.
        if (!entry || entry->end > state.text.size() || entry->begin >= entry->end) return "an unread item has no text";
        const std::string item_text = state.text.substr(entry->begin, entry->end - entry->begin);
        std::string lines_text, tree_text;
        wincal_UnreadItemLayout layout;
        const bool given = wincal_UnreadItemHashText(item_text, &lines_text, &layout);
        // Without a text from the lines there is nothing to compare; the item is only counted.
        if (!given) {
            if (read) ++*read;
            continue;
        }
        if (from_lines) ++*from_lines;
        wincal_ReadItem(item);
        if (!wincal_ItemHashText(item, &tree_text)) return "the item read has no hash text:\n" + item_text;
        if (lines_text != tree_text)
            return "item:\n" + item_text + "hash text from its lines:\n" + lines_text +
                   "hash text of the item read:\n" + tree_text;
        // The layout: its stored-hash line and the end of its properties.
        if (layout.stamp_lines > 0 &&
            std::string_view(item_text).substr(layout.stamp_at, layout.stamp_length).find(':') == std::string::npos)
            return "the stored-hash line is not where the layout says:\n" + item_text;
        // The properties end at the first alarm or, without one, at the item's own END line, such
        // as END:VEVENT or END:VTODO.
        const std::string_view after = std::string_view(item_text).substr(layout.properties_end);
        if (!after.starts_with("BEGIN:VALARM\n") && !after.starts_with("END:V"))
            return "the properties do not end where the layout says:\n" + item_text;
    }
    return {};
}

}  // namespace kavo::test
