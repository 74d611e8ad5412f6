#include "EngineMemory.h"

#include <malloc.h>

namespace {

constexpr int kMmapThreshold = 1 << 20;  // below a frame at any kiosk's screen size

}  // namespace

void EngineMemory::KeepLargeBuffersOutOfHeap() { (void)mallopt(M_MMAP_THRESHOLD, kMmapThreshold); }
