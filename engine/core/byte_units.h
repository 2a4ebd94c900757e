// Byte counts written in binary units, so a limit reads as its size:
//
//   inline constexpr std::uint64_t MAX_PART = 190 * MiB;
//
// The units are signed, so comparing one with a signed or an unsigned count
// draws no sign warning; a product converts to the width its constant
// names.
#pragma once

#include <cstdint>

namespace zelto {

inline constexpr std::int64_t KiB = 1024;
inline constexpr std::int64_t MiB = 1024 * KiB;
inline constexpr std::int64_t GiB = 1024 * MiB;

}  // namespace zelto
