/*
 * Shrinks four-channel images by area averaging, where each source pixel adds to the result pixels
 * it covers in proportion to the overlap. The column split is computed once in the constructor,
 * and row() combines it with the vertical overlap to make one result row. RowReducer feeds this
 * from a stream of source rows, holding just the rows that unfinished result rows still need.
 */
#include "core/AreaReduction.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvl {

// Splits each source column between result column col0 and the one after it, with frac0 the share
// of the first. For 5 columns to 2, rx is 2.5 and column 2 spans 0.8 to 1.2, so each side gets
// half. This assumes shrinking, where a source column touches at most two result columns.
AreaReduction::AreaReduction(int width, int height, int newWidth, int newHeight)
    : W(width), H(height), NW(newWidth), NH(newHeight), rx(float(width) / float(newWidth)),
      ry(float(height) / float(newHeight)), threshold(0.5f * rx * ry), col0(size_t(std::max(width, 0))),
      frac0(size_t(std::max(width, 0)))
{
    for (int x = 0; x < W; ++x) {
        const float a = float(x) / rx, b = float(x + 1) / rx;
        int c = std::min(int(std::floor(a)), NW - 1);
        col0[size_t(x)] = c;
        const float edge = float(c + 1);
        // The last column keeps its full share, so row() never writes past the end of sums.
        frac0[size_t(x)] = (b <= edge || c == NW - 1) ? 1.0f : (edge - a) / (b - a);
    }
}

int AreaReduction::firstRow(int Y) const
{
    return std::max(0, int(std::floor(float(Y) * ry)));
}

int AreaReduction::endRow(int Y) const
{
    // The last result row ends at exactly H, so rounding in ry cannot lose the bottom source row.
    const float bottom = Y == NH - 1 ? float(H) : float(Y + 1) * ry;
    return std::min(H, int(std::ceil(bottom)));
}

// Sums of the four channels and of the weights per result pixel; pixels
// without data add nothing, and a result pixel with too little data left
// has none.
template <class S, class D>
void AreaReduction::row(int Y, const uint8_t* const* rows, int base, float* sums, D* out) const
{
    const int srcBits = int(sizeof(S)) * 8, dstBits = int(sizeof(D)) * 8;
    // 1 for equal depths, 1/256 from 16 to 8 bits.
    const float k = std::ldexp(1.0f, dstBits - srcBits);
    const S noData = S(sizeof(S) == 1 ? 255 : 65535);
    const double dstMax = sizeof(D) == 1 ? 255.0 : 65535.0;

    std::fill(sums, sums + size_t(NW) * 5, 0.0f);
    const float top = float(Y) * ry, bottom = Y == NH - 1 ? float(H) : float(Y + 1) * ry;
    for (int y = firstRow(Y), last = endRow(Y); y < last; ++y) {
        const float cover = std::min(bottom, float(y + 1)) - std::max(top, float(y));
        if (cover <= 0)
            continue;
        // rows[0] is source row base, so the caller must supply every row from firstRow(Y) up to
        // endRow(Y).
        const S* row = reinterpret_cast<const S*>(rows[y - base]);
        for (int x = 0; x < W; ++x) {
            const S* p = row + 4 * x;
            // A fourth channel at its maximum marks a pixel without data.
            if (p[3] == noData)
                continue;
            const int c = col0[size_t(x)];
            const float w0 = frac0[size_t(x)] * cover;
            float* s = &sums[size_t(c) * 5];
            for (int ch = 0; ch < 4; ++ch)
                s[ch] += float(p[ch]) * w0;
            s[4] += w0;
            if (frac0[size_t(x)] < 1.0f) {
                const float w1 = (1.0f - frac0[size_t(x)]) * cover;
                float* t = s + 5;
                for (int ch = 0; ch < 4; ++ch)
                    t[ch] += float(p[ch]) * w1;
                t[4] += w1;
            }
        }
    }
    for (int X = 0; X < NW; ++X) {
        const float* s = &sums[size_t(X) * 5];
        D* q = out + 4 * X;
        // The weight must exceed half the result pixel's area: when 4x4 becomes 2x2, two of four
        // source pixels are not enough.
        if (s[4] > threshold) {
            for (int ch = 0; ch < 4; ++ch) {
                double v = double(int((s[ch] / s[4] + 0.5f) * k));
                q[ch] = D(std::clamp(v, 0.0, dstMax));
            }
        } else {
            q[0] = q[1] = q[2] = 0;
            q[3] = D(dstMax);
        }
    }
}

// The template body lives here, so other files can link only these three depth pairs.
template void AreaReduction::row<uint8_t, uint8_t>(int, const uint8_t* const*, int, float*, uint8_t*) const;
template void AreaReduction::row<uint16_t, uint16_t>(int, const uint8_t* const*, int, float*, uint16_t*) const;
template void AreaReduction::row<uint16_t, uint8_t>(int, const uint8_t* const*, int, float*, uint8_t*) const;

RowReducer::RowReducer(int width, int height, tbaseImageData* target)
    : reduction(width, height, target->width, target->height), target(target), rowBytes(size_t(width) * 4),
      sums(size_t(target->width) * 5)
{
}

// Takes source rows from the top down and copies each, so the caller may reuse its buffer. Going
// from 5 rows to 2, the third push yields result row 0 and the fifth yields row 1, which reuses
// source row 2.
void RowReducer::push(const uint8_t* row)
{
    if (complete())
        return;
    std::vector<uint8_t> copy;
    if (!spare.empty()) {
        copy = std::move(spare.back());
        spare.pop_back();
    }
    copy.assign(row, row + rowBytes);
    held.push_back(std::move(copy));
    ++pushed;
    while (!complete() && reduction.endRow(next) <= pushed) {
        // Rows above the result row's first are done with: every later
        // result row starts at or below it.
        const int first = reduction.firstRow(next);
        size_t drop = 0;
        while (base + int(drop) < first && drop < held.size())
            ++drop;
        // Dropped buffers go to spare, so later pushes can reuse their memory.
        for (size_t i = 0; i < drop; ++i)
            spare.push_back(std::move(held[i]));
        held.erase(held.begin(), held.begin() + std::ptrdiff_t(drop));
        base += int(drop);
        pointers.resize(held.size());
        for (size_t i = 0; i < held.size(); ++i)
            pointers[i] = held[i].data();
        reduction.row<uint8_t, uint8_t>(next, pointers.data(), base, sums.data(), target->line<uint8_t>(next));
        ++next;
    }
}

} // namespace kvl
