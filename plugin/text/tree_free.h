// Freeing a component tree of any depth.
#pragma once

#include <libical/ical.h>

// Frees the component and everything inside it, innermost first, without
// a call depth that grows with the nesting (icalcomponent_free recurses).
void wincal_FreeComponentTree(icalcomponent *component);
