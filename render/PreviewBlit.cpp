/*
 * Samples pictures in fixed-point steps, without filtering, and composes them into 32-bit
 * destination rows. updatePicture checks the formats and picks the blit for the channel width;
 * blit clips the rectangle, finds the columns that lie inside the source and passes pixels on to
 * composeOne. renderPanoramaThumb either scales a finished result through sampleResult or clears
 * the rectangle and sends the pictures through updatePicture in index order. The top byte of the
 * destination links these passes: 255 marks a pixel as still free, so the clearing has to come
 * before the first picture.
 */
#include "render/PreviewBlit.h"

#include "core/ByteLUTs.h"
#include "core/EditorColors.h"
#include "core/Pixel.h"
#include "core/PanoImage.h"
#include "core/RenderDestination.h"
#include "imageio/ColorManagement.h"
#include "project/PanoramaBase.h"

#include <algorithm>
#include <new>
#include <type_traits>

namespace kvl {

namespace {

// Only the top byte is set, so ORing a 24-bit background into it gives an empty pixel that already
// shows the background colour.
constexpr uint32_t kEmpty = 0xff000000u;

inline uint32_t high(uint8_t v) { return v; }
// Drops the low byte without rounding, so a 16-bit alpha from 0xff00 upwards already counts as no
// data.
inline uint32_t high(uint16_t v) { return uint32_t(v >> 8); }

// The table multiplications are filled once; a blit may come first.
void ensureTables()
{
    // The initialiser of a local static runs once, even when several threads start their first
    // blit together; the comma expression only gives it a value.
    static const bool ready = (ByteLUTs::compute(), true);
    (void)ready;
}

// One source pixel s (alpha inverted) composed into destination pixel D.
template <class PX>
inline void composeOne(const _PREVUPDATEINFO& u, const PX& s, uint32_t& D, uint32_t B, const uint8_t* table,
                       const uint8_t* next, bool crossFade)
{
    const uint32_t A = high(s.c[3]);
    // Starting from the background lets a no-data source pixel on an empty destination pixel write
    // the background with alpha 255, so the pixel stays free for later pictures.
    uint32_t b = B & 0xff, g = (B >> 8) & 0xff, red = (B >> 16) & 0xff;
    if (A != 255) {
        b = high(s.c[0]);
        g = high(s.c[1]);
        red = high(s.c[2]);
        // With A = 51, an own table value of 100 and a neighbour's value of 200, this gives (100 *
        // 204 + 200 * 51 + 127) / 255 = 120; the 127 rounds to nearest. At A = 0 the own table
        // applies alone.
        if (crossFade && A > 0) {
            b = (table[b] * (255 - A) + next[b] * A + 127) / 255;
            g = (table[g] * (255 - A) + next[g] * A + 127) / 255;
            red = (table[red] * (255 - A) + next[red] * A + 127) / 255;
        } else if (table) {
            b = table[b];
            g = table[g];
            red = table[red];
        }
    }
    // An empty pixel takes the source together with its alpha. A covered one changes only when
    // keepFirst is off and the source has data.
    if ((D >> 24) == 255) {
        D = (A << 24) | (red << 16) | (g << 8) | b;
    } else if (!u.keepFirst && A != 255) {
        const uint32_t db = D & 0xff, dg = (D >> 8) & 0xff, dr = (D >> 16) & 0xff;
        // Between two opaque pixels the mix below would keep nothing of the lower one, so they are
        // averaged: 100 and 201 give 150.
        if ((D >> 24) == 0 && A == 0) {
            D = (((dr + red) >> 1) << 16) | (((dg + g) >> 1) << 8) | ((db + b) >> 1);
        } else {
            // The weights 255 - A and A add up to 255, so the index into div255 is at most 255 *
            // 255 = 65025.
            const auto mix = [A](uint32_t colour, uint32_t under) {
                return uint32_t(ByteLUTs::div255[ByteLUTs::mul[colour][255 - A] + ByteLUTs::mul[under][A]]);
            };
            // The top byte becomes 0: after a mix the pixel counts as opaque, even if both layers
            // were partly transparent.
            D = (mix(red, dr) << 16) | (mix(g, dg) << 8) | mix(b, db);
        }
    }
}

// Destination pixels outside the source are overwritten with background, also where an earlier
// picture was drawn. A caller that composes several pictures must therefore pass a rectangle cut
// to the picture, as renderPanoramaThumb does.
template <class PX>
void blit(const _PREVUPDATEINFO& u)
{
    ensureTables();
    const PanoImage* src = u.source;
    RenderDestination* dest = u.destination;
    const uint32_t B = u.background & 0xffffffu;
    const int64_t stepX = u.step, stepY = u.stepY > 0 ? u.stepY : u.step;
    // The column search below divides by stepX and relies on positions that grow from left to
    // right.
    if (stepX <= 0 || stepY <= 0) return;
    const uint8_t* table = u.useToneTable && u.picture ? u.picture->srState.lut : nullptr;
    const uint8_t* next = table;
    // Without a valid neighbour table both pointers stay equal, and a cross-fade then returns the
    // own value unchanged.
    if (table && u.nextPicture && u.nextPicture->srState.lutValid) next = u.nextPicture->srState.lut;
    const bool crossFade = table && u.blendTables;
    const int width = std::min(u.sourceWidth, src->width), height = std::min(u.sourceHeight, src->height);
    const int right = std::min(u.right, dest->width()), bottom = std::min(u.bottom, dest->height());
    // Clipping must not shift the picture: fx0 and fy are counted from the unclipped u.left and
    // u.top, so the cut columns and rows are skipped in the source too.
    const int left = std::max(u.left, 0), top = std::max(u.top, 0);
    // The columns whose source position lies inside the picture, the same
    // for every row: fx >= 0 and (fx >> 12) < width.
    const int64_t fx0 = u.x0 + (left - u.left) * stepX;
    const auto firstColumnAtLeast = [&](int64_t fixed) {
        // Smallest c >= left with fx0 + (c - left) * stepX >= fixed.
        if (fx0 >= fixed) return int64_t(left);
        // Division rounded up. With left 0, fx0 = -5000 and a step of 4096, position 0 gives 9095
        // / 4096 = column 2, at 3192; column 1 would still be at -904.
        return int64_t(left) + (fixed - fx0 + stepX - 1) / stepX;
    };
    // The clamps keep left <= inLo <= inHi, so the fills and loops below get empty ranges, not
    // reversed ones, when nothing of the source is visible.
    const int inLo = int(std::min<int64_t>(firstColumnAtLeast(0), std::max(left, right)));
    const int inHi = int(std::max<int64_t>(inLo, std::min<int64_t>(firstColumnAtLeast(int64_t(width) << 12), right)));
    const uint32_t emptyPixel = B | kEmpty;
    for (int r = top; r < bottom; ++r) {
        auto* d = reinterpret_cast<uint32_t*>(dest->getLine(r, false));
        // A row that was not obtained is not unlocked; every other way out of the loop body calls
        // unlockLine once.
        if (!d) continue;
        const int64_t fy = u.y0 + (r - u.top) * stepY;
        const int64_t sy = fy >> 12;
        const PX* row = fy >= 0 && sy < height ? src->line<PX>(int(sy)) : nullptr;
        if (!row) {
            std::fill(d + left, d + std::max(left, right), emptyPixel);
            dest->unlockLine(r);
            continue;
        }
        std::fill(d + left, d + inLo, emptyPixel);
        std::fill(d + inHi, d + std::max(inHi, right), emptyPixel);
        int64_t fx = fx0 + (inLo - left) * stepX;
        if constexpr (std::is_same<PX, pixel8>::value) {
            // Without a tone table an 8-bit source word is already the
            // destination's colour with the source alpha on top; only pixels
            // that meet an earlier picture take the general path below.
            if (!table) {
                const auto* words = reinterpret_cast<const uint32_t*>(row);
                int c = inLo;
                for (; c < inHi; ++c, fx += stepX) {
                    if ((d[c] >> 24) != 255) break;
                    const uint32_t w = words[fx >> 12];
                    // A no-data pixel may carry some colour of its own, which must not show, so
                    // the background replaces it.
                    d[c] = (w >> 24) == 255 ? emptyPixel : w;
                }
                if (c == inHi) {
                    dest->unlockLine(r);
                    continue;
                }
                // Fall through for the rest of the row from c.
                const int resume = c;
                fx = fx0 + (resume - left) * stepX;
                for (c = resume; c < inHi; ++c, fx += stepX) composeOne<PX>(u, row[fx >> 12], d[c], B, table, next,
                                                                             crossFade);
                dest->unlockLine(r);
                continue;
            }
        }
        for (int c = inLo; c < inHi; ++c, fx += stepX) composeOne<PX>(u, row[fx >> 12], d[c], B, table, next, crossFade);
        dest->unlockLine(r);
    }
}

void fill(RenderDestination* dest, int left, int top, int right, int bottom, uint32_t colour)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, dest->width());
    bottom = std::min(bottom, dest->height());
    for (int r = top; r < bottom; ++r) {
        auto* d = reinterpret_cast<uint32_t*>(dest->getLine(r, false));
        if (!d) continue;
        // A rectangle wholly beyond the right edge leaves left > right after clipping; the max
        // turns that into an empty range.
        std::fill(d + left, d + std::max(left, right), colour);
        dest->unlockLine(r);
    }
}

// Cutting the steps down to whole units keeps the samples inside the result: 4000 columns shown in
// 300 give sx = 54613, and column 299 reads source column 3986.
template <class PX>
void sampleResult(const PanoImage* result, RenderDestination* dest, int left, int top, int width, int height,
                  int64_t sx, int64_t sy)
{
    for (int i = 0; i < height; ++i) {
        const int64_t row = (i * sy) >> 12;
        if (row >= result->height) continue;
        auto* d = reinterpret_cast<uint32_t*>(dest->getLine(top + i, false));
        if (!d) continue;
        const PX* s = result->line<PX>(int(row));
        for (int j = 0; j < width; ++j) {
            const int64_t column = (j * sx) >> 12;
            const int x = left + j;
            if (column >= result->width || x < 0 || x >= dest->width()) continue;
            const PX& p = s[column];
            // The top byte stays 0, so the result is written as opaque whatever its own alpha
            // says.
            d[x] = (high(p.c[2]) << 16) | (high(p.c[1]) << 8) | high(p.c[0]);
        }
        dest->unlockLine(top + i);
    }
}

} // namespace

// Zoom 1 gives 8192, every second source pixel; zoom -1 gives 2048, each source pixel twice. Below
// -4095 the division yields 0, for which blit draws nothing.
int64_t blitStep(int zoom)
{
    if (zoom < 0) return kBlitUnit / (1 - zoom);
    if (zoom > 0) return kBlitUnit * (zoom + 1);
    return kBlitUnit;
}

void updatePicture(const _PREVUPDATEINFO& info)
{
    if (!info.destination || !info.source || info.destination->bpp() != 4) return;
    if (!info.source->hasMemory()) {
        // This replaces whatever the rectangle held and marks it empty again.
        fill(info.destination, info.left, info.top, info.right, info.bottom, (info.background & 0xffffffu) | kEmpty);
        return;
    }
    if (info.source->bytesPerPixel == 8)
        blit<pixel16>(info);
    else if (info.source->bytesPerPixel == 4)
        blit<pixel8>(info);
}

void renderPanoramaThumb(PanoramaBase* panorama, int left, int top, RenderDestination* destination, int width,
                         int height, int fullWidth, int fullHeight, bool keepFirst, int blendBelow)
{
    if (!panorama || !destination || destination->bpp() != 4 || width <= 0 || height <= 0) return;
    // Only a failed allocation is swallowed, and what was drawn before it stays; other exceptions
    // reach the caller.
    try {
        panorama->SizeUpdate();
        const PanoImage* result = panorama->result && panorama->result->hasMemory() ? panorama->result : nullptr;
        // A result rendered at another size than the preview layout is
        // scaled by its own size, so that the whole of it shows.
        const int64_t W = result ? result->width : panorama->width, H = result ? result->height : panorama->height;
        const int64_t sx = W * kBlitUnit / width, sy = H * kBlitUnit / height;
        // A panorama of size 0, or one enlarged more than 4096 times, has a step of 0, which would
        // be a divisor below.
        if (sx == 0 || sy == 0) return;
        if (result) {
            if (result->bytesPerPixel == 8)
                sampleResult<pixel16>(result, destination, left, top, width, height, sx, sy);
            else if (result->bytesPerPixel == 4)
                sampleResult<pixel8>(result, destination, left, top, width, height, sx, sy);
        } else {
            const uint32_t background = uint32_t(EditorColors::editor_background);
            fill(destination, left, top, left + width, top + height, (background & 0xffffffu) | kEmpty);
            const size_t n = panorama->images.size();
            for (size_t k = 0; k < n; ++k) {
                const PanoImage* p = panorama->images[k]->workImage;
                if (!p || !p->hasMemory() || p->width < 1 || p->height < 1) continue;
                const PanoImage* following = k + 1 < n ? panorama->images[k + 1]->workImage : nullptr;
                // The thumbnail cell of the picture's corner, relative to left and top: placeX
                // 2000 with sx 54613 gives 150. It can be negative, hence the clipping of c0 and
                // r0.
                const int64_t x0 = p->srState.placeX * kBlitUnit / sx, y0 = p->srState.placeY * kBlitUnit / sy;
                // Columns and rows while the source position stays inside
                // the picture.
                const int64_t columns = (p->width * kBlitUnit + sx - 1) / sx;
                const int64_t rows = (p->height * kBlitUnit + sy - 1) / sy;
                const int64_t c0 = std::max<int64_t>(x0, 0), c1 = std::min<int64_t>(x0 + columns, width);
                const int64_t r0 = std::max<int64_t>(y0, 0), r1 = std::min<int64_t>(y0 + rows, height);
                if (c0 >= c1 || r0 >= r1) continue;
                _PREVUPDATEINFO u;
                u.sourceWidth = p->width;
                u.sourceHeight = p->height;
                u.step = sx;
                u.stepY = sy;
                // Non-zero only when the picture starts left of the thumbnail; the hidden columns
                // are then skipped in the source.
                u.x0 = (c0 - x0) * sx;
                u.y0 = (r0 - y0) * sy;
                u.destination = destination;
                u.left = left + int(c0);
                u.right = left + int(c1);
                u.top = top + int(r0);
                u.bottom = top + int(r1);
                u.useToneTable = p->srState.lutValid;
                u.picture = p;
                u.nextPicture = following ? following : p;
                u.keepFirst = keepFirst;
                // The last picture has no right neighbour, so it keeps its own table even when its
                // index is below blendBelow.
                u.blendTables = keepFirst && int(k) < blendBelow && following;
                u.source = p;
                u.background = background;
                updatePicture(u);
            }
        }
        // Runs after all pictures are composed, so the blending above works on values that are not
        // yet transformed for display.
        if (panorama->colorManagement)
            panorama->colorManagement->applyDisplayTransform(destination, fullWidth, fullHeight, left, top,
                                                             left + width, top + height, true);
    } catch (const std::bad_alloc&) {
        // A thumbnail is not worth failing the caller for.
    }
}

} // namespace kvl
