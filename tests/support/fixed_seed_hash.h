// libstdc++'s std::hash of a text (a 64-bit murmur hash under a fixed seed),
// rebuilt here so that a test can steer it as an attacker would: eight
// chosen bytes make any text hash like any other. The hash memo and the
// file digest used to know texts by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavo::test {

// What std::hash<std::string_view> gives for the bytes.
uint64_t FixedSeedHash(std::string_view bytes);

// Chooses text[at, at + 8) (at a multiple of 8) and the `spare` bytes from
// spare_at (outside those eight) so that FixedSeedHash(text) == target,
// every byte chosen a printable ASCII character other than '\\', ',' and
// ';', which an iCalendar text value holds as it is. False when no choice
// was found.
bool SteerFixedSeedHash(std::string &text, size_t at, size_t spare_at, size_t spare, uint64_t target);

}  // namespace kavo::test
