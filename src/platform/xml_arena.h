// Memory for one large document read from a file: its text and the parser's nodes live in a few big
// blocks that the kernel may back with huge pages, and all go at once with the document. A 100 MiB
// exchange file parses into some 200 MiB of nodes; in 4 KiB pages each one's first touch is a fault
// of its own, which costs more than the parsing.
#pragma once

#include <cstddef>
#include <vector>

namespace platform::xml {

class LoadArena {
 public:
  LoadArena() = default;
  LoadArena(const LoadArena&) = delete;
  LoadArena& operator=(const LoadArena&) = delete;
  ~LoadArena();

  // `size` bytes aligned to 16, valid while the arena lives; nullptr when the system has no memory.
  void* Allocate(std::size_t size);
  // Takes back everything allocated, which must no longer be used; the first block stays for what is
  // allocated next, so that one document parsed after another reuses memory already touched.
  void Reset();

 private:
  struct Block {
    char* start;
    std::size_t size;
  };
  static void Unmap(const Block& block);
  std::vector<Block> blocks_;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

// While it lives, the parser's allocations made on this thread come from `arena`; elsewhere and
// otherwise they come from the heap, as they would without it.
class ParserMemoryFrom {
 public:
  explicit ParserMemoryFrom(LoadArena& arena);
  ParserMemoryFrom(const ParserMemoryFrom&) = delete;
  ParserMemoryFrom& operator=(const ParserMemoryFrom&) = delete;
  ~ParserMemoryFrom();

 private:
  LoadArena* previous_;
};

}  // namespace platform::xml
