// A growable array of a plain type: room for elements, grown by realloc
// (doubling) without initialising, and a failure to grow reported instead
// of thrown, so that a reader can refuse a file too large for the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

namespace qvd {

template <typename T>
class GrowBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "the elements are moved by realloc");

 public:
  GrowBuffer() = default;
  ~GrowBuffer() { std::free(Items); }
  GrowBuffer(const GrowBuffer&) = delete;
  GrowBuffer& operator=(const GrowBuffer&) = delete;

  // Makes the room at least `room` elements (doubling); false (nothing
  // changed) when the memory is not there.
  bool Reserve(std::size_t room) {
    if (room <= Allocated) return true;
    std::size_t grown = Allocated ? Allocated : 16;
    while (grown < room) {
      if (grown > SIZE_MAX / 2 / sizeof(T)) return false;
      grown *= 2;
    }
    void* items = std::realloc(Items, grown * sizeof(T));
    if (!items) return false;
    Items = static_cast<T*>(items);
    Allocated = grown;
    return true;
  }
  T* Data() { return Items; }
  std::size_t Room() const { return Allocated; }

 private:
  T* Items = nullptr;
  std::size_t Allocated = 0;
};

}  // namespace qvd
