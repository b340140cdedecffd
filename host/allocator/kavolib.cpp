// libkavolib.so: the host's allocator. It exports KAVO_Alloc and KAVO_Free
// and nothing else; the test programs bring an instrumented copy of their
// own (test_controls.cpp).
#include "host/allocator/block.h"
#include "kavo/kavo.h"

extern "C" {

KAVOLIB_EXPORT void *KAVO_Alloc(size_t size) { return kavo::allocator::take_block(size); }

KAVOLIB_EXPORT void KAVO_Free(void *block) { kavo::allocator::give_back(block); }

}  // extern "C"
