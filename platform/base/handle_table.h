// A table of objects named by 32-bit handles.
//
// A handle packs a tag for the kind of object (4 bits), the generation of its slot (12 bits) and
// the slot's index (16 bits). A slot's generation changes every time the slot is reused, and a
// slot whose generation has run through all its values is never used again: a handle, once
// released, never names another object while the program runs. A handle of another kind, a
// released one or a made-up value finds nothing. Not synchronised: callers hold their own lock.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace pevrold::platform {

template <typename T>
class HandleTable {
  public:
    // tag: 1..15, distinct for each kind of handle.
    explicit HandleTable(std::uint32_t tag) : tag_(tag) {}

    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Takes ownership of the object; returns its handle, or 0 when no slot is left.
    std::uint32_t Add(std::unique_ptr<T> object) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.front();
            free_.pop_front();
        } else {
            if (slots_.size() >= kSlots) {
                return 0;
            }
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& slot = slots_[index];
        slot.object = std::move(object);
        return (tag_ << 28) | (slot.generation << 16) | index;
    }

    // The object a live handle names, or null.
    T* Find(std::uint32_t handle) const {
        const Slot* slot = SlotOf(handle);
        return slot != nullptr ? slot->object.get() : nullptr;
    }

    // Removes the object and returns it; null for a handle that names nothing.
    std::unique_ptr<T> Remove(std::uint32_t handle) {
        Slot* slot = const_cast<Slot*>(SlotOf(handle));
        if (slot == nullptr) {
            return nullptr;
        }
        std::unique_ptr<T> object = std::move(slot->object);
        if (slot->generation < kMaxGeneration) {
            ++slot->generation;
            free_.push_back(handle & 0xFFFFu);  // reused last, after every other free slot
        }
        return object;
    }

    // Calls f(handle, object) for every live object, in slot order.
    template <typename F>
    void ForEach(F&& f) const {
        for (std::uint32_t index = 0; index < slots_.size(); ++index) {
            const Slot& slot = slots_[index];
            if (slot.object) {
                f((tag_ << 28) | (slot.generation << 16) | index, slot.object.get());
            }
        }
    }

    std::size_t Size() const {
        std::size_t count = 0;
        for (const Slot& slot : slots_) {
            count += slot.object ? 1 : 0;
        }
        return count;
    }

  private:
    static constexpr std::uint32_t kSlots = 0x10000;
    static constexpr std::uint32_t kMaxGeneration = 0xFFF;

    struct Slot {
        std::uint32_t generation = 1;
        std::unique_ptr<T> object;
    };

    const Slot* SlotOf(std::uint32_t handle) const {
        const std::uint32_t index = handle & 0xFFFFu;
        if ((handle >> 28) != tag_ || index >= slots_.size()) {
            return nullptr;
        }
        const Slot& slot = slots_[index];
        if (!slot.object || slot.generation != ((handle >> 16) & 0xFFFu)) {
            return nullptr;
        }
        return &slot;
    }

    std::uint32_t tag_;
    std::vector<Slot> slots_;
    std::deque<std::uint32_t> free_;
};

}  // namespace pevrold::platform
