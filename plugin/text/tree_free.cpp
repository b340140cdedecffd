#include "plugin/text/tree_free.h"

#include <vector>

#include "plugin/text/item_memory.h"

void wincal_FreeComponentTree(icalcomponent *component) {
    if (!component) return;
    if (icalcomponent *parent = icalcomponent_get_parent(component)) icalcomponent_remove_component(parent, component);
    // Each component is taken off its parent before it is freed, so that
    // icalcomponent_free only ever meets components without children.
    std::vector<icalcomponent *> open{component};
    while (!open.empty()) {
        icalcomponent *top = open.back();
        icalcompiter first = icalcomponent_begin_component(top, ICAL_ANY_COMPONENT);
        if (icalcomponent *child = icalcompiter_deref(&first)) {
            icalcomponent_remove_component(top, child);
            icalcompiter next = icalcomponent_begin_component(top, ICAL_ANY_COMPONENT);
            wincal_PrefetchItem(icalcompiter_deref(&next));  // loaded while this one is freed
            open.push_back(child);
            continue;
        }
        open.pop_back();
        icalcomponent_free(top);
    }
}
