// Memory for pixel buffers and stream-image blocks, mapped straight from the
// system. The image stores and the stream manager take their large areas
// here, so that an area goes back to the system when it is freed and is
// filled with few page faults. Stateless; any thread. Failure is a null
// pointer, never an exception.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvl {

// The system's large pages, on the machines this runs on.
constexpr size_t kLargePageBytes = size_t(2) << 20;

// The size of the mapping that holds `bytes`: whole large pages where they
// add at most an eighth, else whole pages; zero where it would not fit the
// address space. Areas of nearly the same size, as the large blocks of one
// render are, share one mapping size.
size_t pixelMappingSize(size_t bytes);

// A zeroed mapping of pixelMappingSize(bytes) at the returned address, or
// null. A mapping of a large page and more starts on a large-page boundary
// and asks for large pages where it holds them whole. With `lead` (at most a
// page) the mapping is preceded by that many bytes on a small page of their
// own: a header written there does not cost a large page.
uint8_t* mapPixels(size_t bytes, size_t lead = 0);
// Releases a mapping of mapPixels(bytes, lead); null releases nothing.
void unmapPixels(uint8_t* pages, size_t bytes, size_t lead = 0);

} // namespace kvl
