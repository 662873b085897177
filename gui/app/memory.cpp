/*
 * Routes allocation through a replaceable function pointer while release goes straight to the C
 * heap, so a replacement must return null or a block that free accepts.
 */
#include "gui/app/memory.h"

#include <cstdlib>

namespace pevrold::gui {
namespace {

void* HeapAllocate(std::size_t size) {
    return std::malloc(size);
}

AllocateFunction gAllocate = HeapAllocate;

}  // namespace

void* AllocateMemory(std::size_t size) {
    return gAllocate(size);
}

void ReleaseMemory(void* block) {
    std::free(block);
}

AllocateFunction SetFrameworkAllocator(AllocateFunction allocate) {
    AllocateFunction previous = gAllocate;
    gAllocate = allocate != nullptr ? allocate : HeapAllocate;
    return previous;
}

}  // namespace pevrold::gui
