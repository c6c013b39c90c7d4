#include "plakor/engine/SectionArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>

namespace plakor {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;
constexpr std::size_t kHugePagesWorthIt = 8 * kHugePage;
// Older headers lack it; kernels before 5.14 answer EINVAL and the pages
// are then filled in as they are first written.
#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;
#endif

std::uintptr_t RoundUp(std::uintptr_t value, std::size_t unit) {
  return (value + unit - 1) / unit * unit;
}

}  // namespace

std::shared_ptr<SectionArena> SectionArena::Make(std::size_t capacity) {
  if (capacity == 0) return nullptr;
  capacity = RoundUp(capacity, kHugePage);
  // One huge page more, so the start can sit on a huge page boundary.
  const std::size_t mapped = capacity + kHugePage;
  void* mapping =
      ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  auto* start = reinterpret_cast<std::uint8_t*>(RoundUp(reinterpret_cast<std::uintptr_t>(mapping), kHugePage));
  // A hint: where the system has no huge pages the arena still works. A
  // small store keeps small pages: a huge one would mostly stand empty.
  const bool huge = capacity >= kHugePagesWorthIt && ::madvise(start, capacity, MADV_HUGEPAGE) == 0;
  return std::make_shared<SectionArena>(
      Mapping{mapping, mapped, start, capacity, huge ? kHugePage : kSmallPage});
}

SectionArena::SectionArena(const Mapping& mapping)
    : mapping_(mapping.address),
      mappedBytes_(mapping.bytes),
      start_(mapping.start),
      end_(mapping.start + mapping.capacity),
      next_(mapping.start),
      populatedTo_(mapping.start),
      pageBytes_(mapping.pageBytes) {}

SectionArena::~SectionArena() { ::munmap(mapping_, mappedBytes_); }

std::uint8_t* SectionArena::Take(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(end_ - next_)) return nullptr;
  std::uint8_t* block = next_;
  const auto after = RoundUp(reinterpret_cast<std::uintptr_t>(next_ + bytes), kBlockAlignment);
  next_ = std::min(end_, reinterpret_cast<std::uint8_t*>(after));
  Populate(next_);
  return block;
}

void SectionArena::Release(void* block, std::size_t bytes) {
  // The pages at either end may hold a neighbour's bytes.
  const auto begin = RoundUp(reinterpret_cast<std::uintptr_t>(block), kSmallPage);
  const auto to = (reinterpret_cast<std::uintptr_t>(block) + bytes) / kSmallPage * kSmallPage;
  if (to <= begin) return;
  ::madvise(reinterpret_cast<void*>(begin), to - begin, MADV_DONTNEED);  // a hint: a refusal keeps the pages
}

bool SectionArena::Holds(const void* p) const {
  const auto* byte = static_cast<const std::uint8_t*>(p);
  return byte >= start_ && byte < end_;
}

void SectionArena::Populate(std::uint8_t* end) {
  if (!populateWorks_ || end <= populatedTo_) return;
  auto* to = std::min(end_, reinterpret_cast<std::uint8_t*>(
                                RoundUp(reinterpret_cast<std::uintptr_t>(end), pageBytes_)));
  // Pages filled in now, in one call, instead of one fault at a time later.
  if (::madvise(populatedTo_, static_cast<std::size_t>(to - populatedTo_), MADV_POPULATE_WRITE) != 0) {
    if (errno == EINVAL) populateWorks_ = false;
    return;  // the pages fault in as they are written
  }
  populatedTo_ = to;
}

}  // namespace plakor
