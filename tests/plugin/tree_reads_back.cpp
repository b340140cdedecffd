#include "tests/plugin/tree_reads_back.h"

#include "plugin/text/calendar_read.h"
#include "plugin/text/component_writer.h"
#include "plugin/store/store.h"
#include "plugin/text/tree_free.h"

namespace kavo::test {

namespace {

// No source text: every property is serialised, and only what the line
// memory keeps as text comes from it.
std::string TreeText(icalcomponent *root, const FileLines &lines) {
    std::string text;
    wincal_AppendComponentText(text, root, lines, {}, TextForm::kFile);
    return text;
}

}  // namespace

// Every item read first: one the open left unread has nothing in the tree.
std::string StoreTreeText() {
    wincal_ReadAllItems();
    return TreeText(wincal_Store().root, wincal_Store().lines);
}

std::string FileTreeText(const std::string &path) {
    FileLines lines;
    icalcomponent *root = wincal_ReadCalendarFile(path, &lines);
    if (!root) return {};
    std::string text = TreeText(root, lines);
    wincal_FreeComponentTree(root);
    return text;
}

}  // namespace kavo::test
