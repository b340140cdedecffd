// Test-only control of the iconv descriptor cache.
#pragma once

namespace kavo::platform {

// With keep false, every conversion opens its own descriptor and closes it
// afterwards, as when nothing is cached; true (the default) keeps them.
void CodePage_KeepDescriptorsForTests(bool keep);

}  // namespace kavo::platform
