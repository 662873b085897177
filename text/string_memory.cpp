/*
 * Sends every text allocation through one replaceable function pointer, while release always uses
 * free, so a replacement must return null or memory that free accepts.
 */
#include "text/string_memory.h"

#include <cstdlib>

namespace pevrold::text {
namespace {

void* HeapAllocate(std::size_t size) {
    return std::malloc(size);
}

AllocateFunction gAllocate = HeapAllocate;

}  // namespace

void* AllocateText(std::size_t size) {
    return gAllocate(size);
}

void ReleaseText(void* buffer) {
    std::free(buffer);
}

AllocateFunction SetTextAllocator(AllocateFunction allocate) {
    AllocateFunction previous = gAllocate;
    gAllocate = allocate != nullptr ? allocate : HeapAllocate;
    return previous;
}

}  // namespace pevrold::text
