// The one way the host allocator takes a block: from malloc, so either side
// can release what the other allocated, and a request for 0 bytes still
// gives a block of its own.
#ifndef KAVO_HOST_ALLOCATOR_BLOCK_H
#define KAVO_HOST_ALLOCATOR_BLOCK_H

#include <cstddef>
#include <cstdlib>

#define KAVOLIB_EXPORT __attribute__((visibility("default")))

namespace kavo::allocator {

inline void *take_block(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
inline void give_back(void *block) { std::free(block); }

}  // namespace kavo::allocator

#endif
