#include "platform/xml_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <pugixml.hpp>
#include <utility>

namespace platform::xml {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kBlockSize = std::size_t{64} << 20;

thread_local LoadArena* current_arena = nullptr;

// The blocks of every live arena, so that the parser's giving back of a page can tell an arena's
// memory (freed with its arena) from the heap's. The count lets documents without an arena pass
// without the lock. Never destroyed: a document may outlive the other statics.
struct LiveBlocks {
  std::mutex mutex;
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
  std::atomic<std::size_t> count{0};
};

LiveBlocks& Live() {
  static auto* live = new LiveBlocks;
  return *live;
}

bool InLiveBlock(const void* memory) {
  LiveBlocks& live = Live();
  if (live.count.load(std::memory_order_acquire) == 0) return false;
  const auto address = reinterpret_cast<std::uintptr_t>(memory);
  const std::lock_guard lock(live.mutex);
  return std::any_of(live.ranges.begin(), live.ranges.end(),
                     [&](const auto& block) { return address >= block.first && address < block.second; });
}

void* ParserAllocate(std::size_t size) {
  if (current_arena != nullptr) return current_arena->Allocate(size);
  return std::malloc(size);
}

// Memory from the heap goes back as the parser's own default would give it back; an arena's stays
// until the arena goes.
void ParserDeallocate(void* memory) {
  if (!InLiveBlock(memory)) std::free(memory);
}

// The parser's allocation functions are the process's; they stay compatible with documents made
// before (whose memory came from the heap).
void InstallParserFunctions() {
  static std::once_flag installed;
  std::call_once(installed, [] { pugi::set_memory_management_functions(ParserAllocate, ParserDeallocate); });
}

// A block of at least `size` bytes whose start lies on a huge-page boundary, advised for huge pages
// (a hint: the block works the same without them); nullptr when the system has no memory.
char* MapBlock(std::size_t size) {
  const std::size_t mapped = size + kHugePage;
  void* start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) return nullptr;
  const auto raw = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t aligned = (raw + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > raw) munmap(start, aligned - raw);
  const std::uintptr_t tail = raw + mapped - (aligned + size);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<char*>(aligned);
}

}  // namespace

LoadArena::~LoadArena() {
  for (const Block& block : blocks_) Unmap(block);
}

void LoadArena::Unmap(const Block& block) {
  {
    LiveBlocks& live = Live();
    const std::lock_guard lock(live.mutex);
    const auto start = reinterpret_cast<std::uintptr_t>(block.start);
    std::erase(live.ranges, std::pair{start, start + block.size});
    live.count.store(live.ranges.size(), std::memory_order_release);
  }
  munmap(block.start, block.size);
}

void LoadArena::Reset() {
  if (blocks_.empty()) return;
  for (std::size_t i = 1; i < blocks_.size(); ++i) Unmap(blocks_[i]);
  blocks_.resize(1);
  next_ = blocks_.front().start;
  end_ = next_ + blocks_.front().size;
}

void* LoadArena::Allocate(std::size_t size) {
  size = (size + 15) & ~std::size_t{15};
  if (static_cast<std::size_t>(end_ - next_) < size) {
    const std::size_t block_size = std::max(kBlockSize, (size + kHugePage - 1) & ~(kHugePage - 1));
    char* start = MapBlock(block_size);
    if (start == nullptr) return nullptr;
    try {
      blocks_.push_back({start, block_size});
      const auto address = reinterpret_cast<std::uintptr_t>(start);
      LiveBlocks& live = Live();
      const std::lock_guard lock(live.mutex);
      live.ranges.emplace_back(address, address + block_size);
      live.count.store(live.ranges.size(), std::memory_order_release);
    } catch (const std::bad_alloc&) {
      if (!blocks_.empty() && blocks_.back().start == start) blocks_.pop_back();
      munmap(start, block_size);
      return nullptr;
    }
    next_ = start;
    end_ = start + block_size;
  }
  char* memory = next_;
  next_ += size;
  return memory;
}

ParserMemoryFrom::ParserMemoryFrom(LoadArena& arena) : previous_(current_arena) {
  InstallParserFunctions();
  current_arena = &arena;
}

ParserMemoryFrom::~ParserMemoryFrom() { current_arena = previous_; }

}  // namespace platform::xml
