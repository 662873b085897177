// The kind tags of the handle tables: a handle of one kind never finds an object of another.
#pragma once

#include <cstdint>

namespace pevrold::platform::tags {

inline constexpr std::uint32_t kWindow = 1;
inline constexpr std::uint32_t kAnchor = 2;
inline constexpr std::uint32_t kMutexSem = 3;
inline constexpr std::uint32_t kPresentationSpace = 4;
inline constexpr std::uint32_t kDeviceContext = 5;
inline constexpr std::uint32_t kBitmap = 6;
inline constexpr std::uint32_t kPointer = 7;
inline constexpr std::uint32_t kAccelTable = 8;
inline constexpr std::uint32_t kEnumeration = 9;
inline constexpr std::uint32_t kQueue = 10;

}  // namespace pevrold::platform::tags
