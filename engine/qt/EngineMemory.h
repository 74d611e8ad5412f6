// How the browser process's allocator treats the large buffers of the engine's compositing.
// Relies on glibc's mallopt() only; to be called before the engine starts.
#pragma once

class EngineMemory {
 public:
  // Drawing without a graphics processor keeps frame-sized buffers (8 MiB each at 1920×1080)
  // coming and going in the browser process. Once the first is freed, glibc raises its mmap
  // threshold above their size and puts the next ones in the heap, which keeps the pages of
  // those freed in its middle: 9–17 MiB after the first page. A fixed threshold gives every
  // buffer of 1 MiB or more a mapping of its own, returned to the system when freed.
  static void KeepLargeBuffersOutOfHeap();
};
