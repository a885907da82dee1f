/*
 * Tunes glibc's malloc for the whole process; setting these thresholds also turns off their
 * dynamic adjustment.
 */
#include "platform/memory.h"

#include <malloc.h>

namespace platform {

void KeepFreedMemoryForReuse() {
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

}  // namespace platform
