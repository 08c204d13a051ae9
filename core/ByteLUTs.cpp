#include "core/ByteLUTs.h"

namespace kvl {

uint16_t ByteLUTs::mul[256][256];
uint8_t ByteLUTs::div255[65536];

void ByteLUTs::compute()
{
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            mul[a][b] = uint16_t(a * b);
    // Entries above 65,025 are never read; they are kept within a byte.
    for (int v = 0; v < 65536; ++v) {
        const int q = (v + 127) / 255;
        div255[v] = uint8_t(q > 255 ? 255 : q);
    }
}

} // namespace kvl
