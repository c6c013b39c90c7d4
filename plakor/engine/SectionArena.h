#pragma once

// Memory for one section store: address space reserved up front for the
// most the store can hold, handed out front to back, on huge pages (for a
// large store) that are filled in as each part is handed out. A large build then takes a few
// hundred page faults instead of tens of thousands, and the whole store goes
// back in one unmapping.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace plakor {

class SectionArena {
 public:
  // Room for `capacity` bytes; null when the address space cannot be had
  // (the store then lives on the heap).
  static std::shared_ptr<SectionArena> Make(std::size_t capacity);
  ~SectionArena();
  SectionArena(const SectionArena&) = delete;
  SectionArena& operator=(const SectionArena&) = delete;

  // `bytes` of memory whose pages are in place; null once the arena is
  // full. One thread at a time.
  std::uint8_t* Take(std::size_t bytes);
  // Gives the whole pages inside a block that is no longer used back to
  // the system: a store that shares most of its sections with the next one
  // does not keep its replaced ones. The room is not handed out again.
  void Release(void* block, std::size_t bytes);
  bool Holds(const void* p) const;
  std::size_t Used() const { return static_cast<std::size_t>(next_ - start_); }
  // What was asked for, rounded up to whole huge pages.
  std::size_t Capacity() const { return static_cast<std::size_t>(end_ - start_); }

  // Where each block starts: cache-line aligned.
  static constexpr std::size_t kBlockAlignment = 64;

 private:
  struct Mapping {  // what Make mapped, for the constructor only
    void* address;
    std::size_t bytes;
    std::uint8_t* start;
    std::size_t capacity;
    std::size_t pageBytes;
  };

 public:
  explicit SectionArena(const Mapping& mapping);

 private:
  // Fills in the pages up to `end` (rounded up to a whole page).
  void Populate(std::uint8_t* end);

  void* mapping_;
  std::size_t mappedBytes_;
  std::uint8_t* start_;
  std::uint8_t* end_;
  std::uint8_t* next_;
  std::uint8_t* populatedTo_;
  std::size_t pageBytes_;  // huge or small, as the mapping is advised
  bool populateWorks_ = true;
};

// Puts a container's memory into a SectionArena, or on the heap when it has
// none or is full. The arena lives as long as any container using it.
template <class T>
class SectionAllocator {
 public:
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using propagate_on_container_copy_assignment = std::false_type;
  using is_always_equal = std::false_type;

  SectionAllocator() noexcept = default;
  explicit SectionAllocator(std::shared_ptr<SectionArena> arena) noexcept : arena_(std::move(arena)) {}
  template <class U>
  SectionAllocator(const SectionAllocator<U>& other) noexcept : arena_(other.Arena()) {}

  T* allocate(std::size_t n) {
    if (arena_ != nullptr) {
      if (std::uint8_t* p = arena_->Take(n * sizeof(T))) return reinterpret_cast<T*>(p);
    }
    return std::allocator<T>{}.allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (arena_ != nullptr && arena_->Holds(p)) {
      arena_->Release(p, n * sizeof(T));  // the rest goes back with the arena
      return;
    }
    std::allocator<T>{}.deallocate(p, n);
  }
  // A copy is a store of its own: on the heap.
  SectionAllocator select_on_container_copy_construction() const noexcept { return {}; }

  const std::shared_ptr<SectionArena>& Arena() const noexcept { return arena_; }
  friend bool operator==(const SectionAllocator& a, const SectionAllocator& b) noexcept {
    return a.arena_ == b.arena_;
  }

 private:
  std::shared_ptr<SectionArena> arena_;
};

}  // namespace plakor
