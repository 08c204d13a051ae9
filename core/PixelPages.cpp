#include "core/PixelPages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace kvl {

namespace {

size_t pageBytes()
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

// The small page in front of a mapping that holds its lead bytes.
size_t leadPage(size_t lead) { return lead > 0 ? pageBytes() : 0; }

} // namespace

size_t pixelMappingSize(size_t bytes)
{
    const size_t page = pageBytes();
    if (bytes > SIZE_MAX / 2) return 0;
    // Rounded to pages first, so that a mapping size maps to itself: a
    // mapping is released by the size it was made with.
    const size_t pages = (bytes + page - 1) / page * page;
    const size_t large = (pages + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
    return large - pages <= pages / 8 ? large : pages;
}

// Pixels are filled or read whole right after they are mapped. With small
// pages that costs a fault and a cleared page for every 4 KiB, which can take
// longer than the work on the pixels, above all on virtual machines; large
// pages cut the faults by a factor of 512. The system gives them only to
// whole aligned stretches, so a mapping of a large page and more is placed on
// a boundary: over-map by one large page and give back both ends.
uint8_t* mapPixels(size_t bytes, size_t lead)
{
    const size_t size = pixelMappingSize(bytes);
    if (size == 0 || lead > pageBytes()) return nullptr;
    const size_t front = leadPage(lead);
    if (size < kLargePageBytes) {
        void* pages = ::mmap(nullptr, front + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return pages == MAP_FAILED ? nullptr : static_cast<uint8_t*>(pages) + front;
    }
    const size_t slack = kLargePageBytes - pageBytes();
    void* mapped = ::mmap(nullptr, front + size + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const uintptr_t base = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = (base + front + kLargePageBytes - 1) & ~uintptr_t(kLargePageBytes - 1);
    if (start - front > base) ::munmap(mapped, start - front - base);
    const uintptr_t end = base + front + size + slack;
    if (end > start + size) ::munmap(reinterpret_cast<void*>(start + size), end - start - size);
#if defined(MADV_HUGEPAGE)
    // Only advice: without it the pixels work the same. An end that does not
    // fill a large page stays on small pages, so that it holds no more
    // memory than its pixels use.
    ::madvise(reinterpret_cast<void*>(start), size / kLargePageBytes * kLargePageBytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<uint8_t*>(start);
}

void unmapPixels(uint8_t* pages, size_t bytes, size_t lead)
{
    if (pages) ::munmap(pages - leadPage(lead), leadPage(lead) + pixelMappingSize(bytes));
}

} // namespace kvl
