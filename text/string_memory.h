// The one place through which GuiString allocates and releases its buffers.
//
// Buffers come from the C heap. Tests replace the allocation function to make it fail and check
// that every operation then yields the null string and leaks nothing.
#pragma once

#include <cstddef>

namespace pevrold::text {

using AllocateFunction = void* (*)(std::size_t size);

// Returns a buffer of size bytes, or null when memory is short.
void* AllocateText(std::size_t size);
// Releases a buffer from AllocateText; null is allowed.
void ReleaseText(void* buffer);

// Installs the allocation function (null restores the heap's) and returns the previous one.
AllocateFunction SetTextAllocator(AllocateFunction allocate);

}  // namespace pevrold::text
