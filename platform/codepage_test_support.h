// Test-only control of the code-page conversions' shortcuts.
#pragma once

namespace kavo::platform {

// With uncached true, every conversion goes through iconv with a descriptor
// opened for it alone and closed afterwards, as when nothing was cached and
// no ASCII text skipped iconv; false (the default) restores both.
void CodePage_UncachedForTests(bool uncached);

}  // namespace kavo::platform
