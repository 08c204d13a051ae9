/*
 * Wraps array new and delete for byte and 32-bit buffers, which must be released as the element
 * type they were allocated with.
 */
#include "filters/BaseHelpers.h"

#include <cstddef>

namespace kvl {

uint8_t* talloc(unsigned size) { return size ? new uint8_t[size] : nullptr; }

uint8_t* trealloc(uint8_t* buf, unsigned size)
{
    // If talloc throws, buf is already freed and the caller's pointer is stale.
    tfree(buf);
    return talloc(size);
}

void tfree(void* buf) { delete[] static_cast<uint8_t*>(buf); }

uint32_t* tuintAlloc(unsigned count) { return new uint32_t[count]; }

uint32_t* tuintRealloc(uint32_t* buf, unsigned count)
{
    delete[] buf;
    return tuintAlloc(count);
}

uint8_t* palloc(int size) { return size ? new uint8_t[std::size_t(unsigned(size))] : nullptr; }

uint8_t* prealloc(uint8_t* buf, int size)
{
    pfree(buf);
    return palloc(size);
}

void pfree(uint8_t* buf) { delete[] buf; }

} // namespace kvl
