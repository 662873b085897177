// The one place through which the framework allocates what it owns: registry entries, frame
// data, image cache entries and the references windows keep, texts answered to
// WM_GUIGETPROPERTY, file contents and the font list.
//
// Blocks come from the C heap and go back with ReleaseMemory (texts answered to the property
// protocol are released by the asker with free, which is the same). Tests replace the allocation
// function to make the k-th allocation fail and check what each operation does then.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace pevrold::gui {

using AllocateFunction = void* (*)(std::size_t size);

// Returns a block of size bytes, or null when memory is short.
void* AllocateMemory(std::size_t size);
// Releases a block from AllocateMemory; null is allowed.
void ReleaseMemory(void* block);

// Installs the allocation function (null restores the heap's) and returns the previous one.
AllocateFunction SetFrameworkAllocator(AllocateFunction allocate);

// An object of type T made in a block from AllocateMemory, or null when there is none.
template <typename T, typename... Args>
T* NewObject(Args&&... args) {
    void* block = AllocateMemory(sizeof(T));
    return block != nullptr ? new (block) T{std::forward<Args>(args)...} : nullptr;
}

// Destroys an object from NewObject and releases its block; null is allowed.
template <typename T>
void DeleteObject(T* object) {
    if (object != nullptr) {
        object->~T();
        ReleaseMemory(object);
    }
}

// An allocator for the standard containers the framework keeps, whose nodes come from the
// framework's allocation function like every block it keeps; it throws std::bad_alloc when that
// gives none, which the container's user catches.
template <typename T>
struct FrameworkAllocator {
    using value_type = T;
    FrameworkAllocator() = default;
    template <typename U>
    FrameworkAllocator(const FrameworkAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        void* block = AllocateMemory(n * sizeof(T));
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { ReleaseMemory(block); }
    template <typename U>
    bool operator==(const FrameworkAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace pevrold::gui
