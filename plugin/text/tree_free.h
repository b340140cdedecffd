// Freeing a component tree of any depth.
#pragma once

#include <memory>

#include <libical/ical.h>

// Frees the component and everything inside it, innermost first, without
// a call depth that grows with the nesting (icalcomponent_free recurses).
void wincal_FreeComponentTree(icalcomponent *component);

// A component tree owned: freed so when it goes.
struct wincal_ComponentFree {
    void operator()(icalcomponent *component) const { wincal_FreeComponentTree(component); }
};
using wincal_OwnedComponent = std::unique_ptr<icalcomponent, wincal_ComponentFree>;
