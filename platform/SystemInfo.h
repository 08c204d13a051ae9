// What the engine asks of the operating system about the machine: the
// physical memory size (for the stream-image budget), the processors the
// process may run on, and the free space of a
// folder's file system (before large renders to disk), and the heap memory
// freed but still held, handed back before a stage that needs much of its
// own. Safe on any thread; failures answer 0 or -1 as stated, nothing throws.
#pragma once

#include <cstdint>
#include <string>

namespace kvl {

// Bytes of physical memory; 0 when the system does not say.
uint64_t physicalMemorySize();

// Processors this process may run on (its affinity mask), at least 1.
int usableProcessorCount();

// Bytes an unprivileged user may still write below `folder`; -1 when the
// folder cannot be examined.
int64_t freeDiskSpace(const std::wstring& folder);

// Hands the heap's freed memory back to the system. Every worker that
// allocated keeps the memory it freed for its next allocations; after a
// stage with many workers that is tens of megabytes nobody uses any more.
void releaseFreedHeap();

// Bounds the heap's arenas for a process with `workers` pool threads (as
// many of them as its processors can run at once count): by default every
// thread that allocates may get an arena of its own, each keeping what it
// freed, which a long-running window carries from stage to stage. Call
// before the workers start; no effect where the heap has no such setting.
void limitHeapArenas(int workers);

// The arenas the heap keeps; 0 where it does not say.
int heapArenaCount();

} // namespace kvl
