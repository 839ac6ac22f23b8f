#pragma once
// Where the masks of the masked values come from. The masks hide balances from a casual memory
// or file search; they are not secrets, so small fast generators are enough.

#include <cstdint>

namespace Security {

// Every mask lies in [kMinOffset, kMaxOffset).
inline constexpr int32_t kMinOffset = -1000;
inline constexpr int32_t kMaxOffset = 1000;

// The mask a type derives from its own fixed seed: the same value in every process and build,
// so a number written by one build reads the same in another (each value also carries its mask).
int32_t DrawFixedOffset(int32_t typeSeed);

// A mask that differs from call to call (seeded from the system's entropy source and the clock).
int32_t DrawVaryingOffset();

}  // namespace Security
