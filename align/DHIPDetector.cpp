/*
 * Finds interest points in a grey image as peaks of the determinant of the Hessian. The
 * constructor builds a three-level pyramid and the kernels; response maps must then be allocated
 * and computed for the levels before candidates are searched or refined. Candidates come from one
 * grid of cells shared by all maps, get a sub-pixel position from a quadratic fit across
 * neighbouring maps, and are thinned per cell. Feature lists own their points: refinement only
 * returns a verdict, while thinning deletes the losers.
 */
#include "align/DHIPDetector.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace kvl::ZTDetection {

namespace {

// Refinement: moves of one map pixel at most this often, then the fit holds.
constexpr int kRefineMoves = 5;
// A fitted offset beyond this (in map pixels) moves the point to the neighbour.
constexpr float kMoveOffset = 0.55f;
// Pivots and determinants below this count as singular.
constexpr double kSingular = 1e-10;
// Grid keys hold 16 bits per coordinate; larger cell numbers are clamped.
constexpr int kMaxCellIndex = 0x7FFF;

// Maps are numbered level by level: with three kernel sizes, map 5 is size 2 of level 1.
int levelOf(int map)
{
    return map / kKernelSizes;
}

// Solves h o = -g by Gaussian elimination with partial pivoting; a pivot
// below kSingular gives o = 0.
void solve3(const double h[3][3], const double g[3], double o[3])
{
    double a[3][4];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) a[r][c] = h[r][c];
        a[r][3] = -g[r];
    }
    for (int c = 0; c < 3; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (std::fabs(a[pivot][c]) < kSingular) {
            // A zero offset makes refine stay where it is and take the centre sample itself as the
            // contrast.
            o[0] = o[1] = o[2] = 0.0;
            return;
        }
        if (pivot != c) std::swap(a[pivot], a[c]);
        for (int r = c + 1; r < 3; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 4; ++k) a[r][k] -= f * a[c][k];
        }
    }
    for (int r = 2; r >= 0; --r) {
        double s = a[r][3];
        for (int k = r + 1; k < 3; ++k) s -= a[r][k] * o[k];
        o[r] = s / a[r][r];
    }
}

} // namespace

// Blurs in place. Taps beyond the border add nothing and the divisor stays 256, so a flat image of
// 100 keeps 100 inside but gets (121 * 100 + 128) >> 8 = 47 in a corner.
void byteImage::gauss5x5(byteImage* image)
{
    const int w = image->width, h = image->height;
    if (w <= 0 || h <= 0) throw std::bad_alloc();
    static const int weight[5] = {1, 4, 6, 4, 1};
    // Horizontal pass into exact integer sums, then the vertical one.
    std::vector<int32_t> rowSums(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = &image->data[size_t(y) * w];
        int32_t* dst = &rowSums[size_t(y) * w];
        for (int x = 0; x < w; ++x) {
            int32_t s = 0;
            for (int d = -2; d <= 2; ++d) {
                const int xx = x + d;
                if (xx >= 0 && xx < w) s += weight[d + 2] * src[xx];
            }
            dst[x] = s;
        }
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* dst = &image->data[size_t(y) * w];
        for (int x = 0; x < w; ++x) {
            int32_t s = 0;
            for (int d = -2; d <= 2; ++d) {
                const int yy = y + d;
                if (yy >= 0 && yy < h) s += weight[d + 2] * rowSums[size_t(yy) * w + x];
            }
            // Each pass scales by 16, hence the shift by 8; adding 128 rounds to nearest. The
            // largest sum, 255 * 256 + 128, still gives 255, so the byte cannot overflow.
            dst[x] = uint8_t((s + 128) >> 8);
        }
    }
}

// Averages 2 x 2 blocks with rounding, then blurs the result. An odd last column or row is
// dropped: width 5 gives 2, read from columns 0 to 3.
byteImage byteImage::halve(const byteImage& source)
{
    byteImage out(std::max(1, source.width / 2), std::max(1, source.height / 2));
    // A side of 1 has no second pixel: the block repeats the last one.
    const int lastX = source.width - 1, lastY = source.height - 1;
    for (int y = 0; y < out.height; ++y) {
        const int y0 = std::min(2 * y, lastY), y1 = std::min(2 * y + 1, lastY);
        for (int x = 0; x < out.width; ++x) {
            const int x0 = std::min(2 * x, lastX), x1 = std::min(2 * x + 1, lastX);
            const int sum = source.at(x0, y0) + source.at(x1, y0) + source.at(x0, y1) + source.at(x1, y1);
            out.data[size_t(y) * out.width + x] = uint8_t((sum + 2) >> 2);
        }
    }
    gauss5x5(&out);
    return out;
}

void DHIPPyramid::buildKernels()
{
    for (int k = 0; k < kKernelSizes; ++k) {
        const int n = kKernelSide[k], r = (n - 1) / 2;
        const float sigma = kKernelSigma[k];
        const float sigma2 = sigma * sigma, sigma4 = sigma2 * sigma2;
        std::vector<float> xx(size_t(n) * n), yy(size_t(n) * n), xy(size_t(n) * n);
        float sumX = 0.0f, sumY = 0.0f;
        for (int y = -r; y <= r; ++y) {
            for (int x = -r; x <= r; ++x) {
                const size_t i = size_t(y + r) * n + size_t(x + r);
                const float g = std::exp(-float(x * x + y * y) / (2.0f * sigma2));
                xx[i] = (float(x * x) / sigma4 - 1.0f / sigma2) * g;
                yy[i] = (float(y * y) / sigma4 - 1.0f / sigma2) * g;
                xy[i] = (float(x * y) / sigma4) * g;
                sumX += xx[i];
                sumY += yy[i];
            }
        }
        // The second-derivative taps must not respond to a constant image.
        const float cx = -sumX / float(n * n), cy = -sumY / float(n * n);
        for (size_t i = 0; i < xx.size(); ++i) {
            xx[i] += cx;
            yy[i] += cy;
        }
        kernels[3 * k] = std::move(xx);
        kernels[3 * k + 1] = std::move(yy);
        // The mixed kernel needs no such shift: its taps are odd in x and cancel in pairs.
        kernels[3 * k + 2] = std::move(xy);
    }
}

// Computes a whole level in one call. Work split into bands needs allocateResponses once first,
// then createResponseRows per band.
void DHIPPyramid::createResponses(int level)
{
    allocateResponses(level);
    createResponseRows(level, 0, levels[level].image.height);
}

// The zeros matter: createResponseRows skips borders, off-grid pixels and kernels larger than the
// image, and those places must read as no response.
void DHIPPyramid::allocateResponses(int level)
{
    Level& lv = levels[level];
    for (floatImage& m : lv.responses) {
        m.width = lv.image.width;
        m.height = lv.image.height;
        m.data.assign(size_t(lv.image.width) * size_t(lv.image.height), 0.0f);
    }
}

// Fills rows firstRow up to, but not including, endRow. It writes only map rows of its own band,
// so separate bands add up to the same result as one full pass.
void DHIPPyramid::createResponseRows(int level, int firstRow, int endRow)
{
    Level& lv = levels[level];
    const int w = lv.image.width, h = lv.image.height;
    const int stepping = std::max(1, step);
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, h);
    if (firstRow >= endRow) return;
    // The grey rows the band's windows reach, as floats.
    const int widest = (kKernelSide[kKernelSizes - 1] - 1) / 2;
    // The radius comes from the last kernel size, so no earlier size may be larger. With firstRow
    // 100, endRow 120 and a radius of 4, image rows 96 to 123 are copied.
    const int top = std::max(0, firstRow - widest), bottom = std::min(h, endRow + widest);
    std::vector<float> grey(lv.image.data.begin() + ptrdiff_t(top) * w, lv.image.data.begin() + ptrdiff_t(bottom) * w);
    std::vector<float> axx(static_cast<size_t>(w)), ayy(static_cast<size_t>(w)), axy(static_cast<size_t>(w));
    for (int k = 0; k < kKernelSizes; ++k) {
        const int n = kKernelSide[k], r = (n - 1) / 2;
        if (w < n || h < n) continue;
        const float* kxx = kernelXX(k).data();
        const float* kyy = kernelYY(k).data();
        const float* kxy = kernelXY(k).data();
        const int first = r, last = w - 1 - r;
        float* map = lv.responses[k].data.data();
        for (int y = std::max(r, firstRow); y <= std::min(h - 1 - r, endRow - 1); ++y) {
            // The grid counts pixels of this level, so with step 2 on level 1 the computed pixels
            // lie 4 level-0 pixels apart.
            if (y % stepping != 0) continue;
            std::fill(axx.begin(), axx.end(), 0.0f);
            std::fill(ayy.begin(), ayy.end(), 0.0f);
            std::fill(axy.begin(), axy.end(), 0.0f);
            // Every output column accumulates the window row by row, tap by
            // tap, as a direct correlation would; the loop runs across columns.
            for (int ky = 0; ky < n; ++ky) {
                // grey begins at image row top, hence the subtraction. The shift by r centres the
                // window on its output: s[x] below is image column x - r + kx.
                const float* src = &grey[size_t(y - r + ky - top) * w] - r;
                for (int kx = 0; kx < n; ++kx) {
                    const float txx = kxx[ky * n + kx], tyy = kyy[ky * n + kx], txy = kxy[ky * n + kx];
                    const float* s = src + kx;
                    for (int x = first; x <= last; ++x) {
                        const float v = s[x];
                        axx[x] += txx * v;
                        ayy[x] += tyy * v;
                        axy[x] += txy * v;
                    }
                }
            }
            float* out = map + size_t(y) * w;
            for (int x = first; x <= last; ++x)
                if (x % stepping == 0) out[x] = axx[x] * ayy[x] - axy[x] * axy[x];
        }
    }
}

// Each level is halved from the one before, so the order matters. No responses are computed here,
// and maps points into this object's own levels.
DHIPDetector::DHIPDetector(byteImage grey, int32_t gridStep)
{
    step = std::max(1, gridStep);
    buildKernels();
    levels[0].image = std::move(grey);
    levels[1].image = byteImage::halve(levels[0].image);
    levels[2].image = byteImage::halve(levels[1].image);
    for (int s = 0; s < kResponseMaps; ++s) maps[s] = &levels[levelOf(s)].responses[s % kKernelSizes];
}

// The scale a new point gets; refine leaves it unchanged even when the fit finds an offset along
// scale.
float detectionScale(int scaleIndex)
{
    return float(levelOf(scaleIndex) + 1) * kKernelSigma[scaleIndex % kKernelSizes];
}

// Merges the maps one by one into a grid of step-sized level-0 cells, where value and source hold
// the strongest recent absolute response and its map number. Once map s is merged, map s - 1 has
// met its scale neighbours and is searched for peaks. The last map therefore only competes and
// yields no points, which agrees with the clamp in refine.
void DHIPDetector::findCandidates(const _trect& rect, const _REGISTRATION_CONFIG& settings,
                                  std::vector<Feature*>& out) const
{
    const int w0 = width(), h0 = height(), cell = step;
    const int gw = (w0 + cell - 1) / cell, gh = (h0 + cell - 1) / cell;
    std::vector<float> value(size_t(gw) * size_t(gh), 0.0f);
    std::vector<int8_t> source(size_t(gw) * size_t(gh), -1);
    const float threshold = float(settings.responseThreshold);

    _trect r{std::clamp(rect.left, 0, w0), std::clamp(rect.top, 0, h0), std::clamp(rect.right, 0, w0),
             std::clamp(rect.bottom, 0, h0)};

    auto neighbourValue = [&](int col, int row, int s) -> float {
        if (col < 0 || row < 0 || col >= gw || row >= gh) return 0.0f;
        const size_t i = size_t(row) * gw + col;
        // Entries older than map s - 2 count as 0; otherwise a strong fine response could suppress
        // peaks at much coarser scales.
        return source[i] >= s - 2 && source[i] <= s ? value[i] : 0.0f;
    };

    for (int s = 0; s < kResponseMaps; ++s) {
        // The rectangle shrinks where the level changes, so 3 and 6 must stay the first maps of
        // levels 1 and 2. With a step above 1, its corner must remain a multiple of the step after
        // halving, as 8, 4, 2 does for step 2, to land on computed pixels.
        if (s == 3 || s == 6) r = _trect{r.left / 2, r.top / 2, r.right / 2, r.bottom / 2};
        const floatImage& map = *maps[s];
        const int f = 1 << levelOf(s);
        for (int y = r.top; y <= r.bottom - cell && y < map.height; y += cell) {
            const int row = y * f / cell;
            if (row >= gh) break;
            for (int x = r.left; x <= r.right - cell && x < map.width; x += cell) {
                const int col = x * f / cell;
                if (col >= gw) break;
                const float v = std::fabs(map.at(x, y));
                const size_t i = size_t(row) * gw + col;
                // On a tie the finer map keeps the cell; an entry older than s - 2 gives way even
                // to a weaker value.
                if (v > value[i] || source[i] < 0 || source[i] < s - 2) {
                    value[i] = v;
                    source[i] = int8_t(s);
                }
            }
        }
        if (s == 0) continue;
        // The peaks of the map before: its cells still hold it as their
        // strongest of three neighbouring maps and no neighbour beats them.
        const int peakMap = s - 1;
        const int pf = 1 << levelOf(peakMap);
        // From a corner on the step grid, level 1 fills every 2nd cell and level 2 every 4th, so
        // both this walk and the neighbour distance use pf.
        for (int row = 0; row < gh; row += pf) {
            for (int col = 0; col < gw; col += pf) {
                const size_t i = size_t(row) * gw + col;
                if (source[i] != peakMap || value[i] < threshold) continue;
                const float v = value[i];
                bool peak = true;
                for (int dy = -pf; dy <= pf && peak; dy += pf)
                    for (int dx = -pf; dx <= pf; dx += pf)
                        if ((dx || dy) && neighbourValue(col + dx, row + dy, s) > v) {
                            peak = false;
                            break;
                        }
                if (!peak) continue;
                // The slot exists before the point, so the list owns it at once.
                out.push_back(nullptr);
                Feature* p = out.back() = new Feature;
                p->scaleIndex = peakMap;
                p->x = float(col * cell);
                p->y = float(row * cell);
                p->scale = detectionScale(peakMap);
                p->response = v;
                p->weight = 0.5f;
            }
        }
    }
}

// Nearest map pixel for a level-0 position. The true size ratio is used because halving drops odd
// pixels: with widths 101 and 50, x = 20 reads column 10.
float DHIPDetector::sampleMap(int map, float x, float y) const
{
    const floatImage& m = *maps[map];
    const int mx = std::clamp(int(std::lround(x * float(m.width) / float(width()))), 0, m.width - 1);
    const int my = std::clamp(int(std::lround(y * float(m.height) / float(height()))), 0, m.height - 1);
    return m.at(mx, my);
}

// Fits a quadratic to samples around the point, moves while the optimum lies nearer a neighbour,
// then tests the result. The position is written only at the end, so a rejected point is unchanged
// and still the caller's.
bool DHIPDetector::refine(Feature& p, const _trect& rect, const _REGISTRATION_CONFIG& settings) const
{
    if (p.excluded) return false;
    const int k = std::clamp(p.scaleIndex, 0, kResponseMaps - 2);
    // Map 0 has no finer neighbour, so below and above are both map 1; the scale gradient and
    // mixed scale terms cancel and the scale offset becomes 0.
    const int below = k == 0 ? 1 : k - 1;
    const int above = std::min(k + 1, kResponseMaps - 1);
    const int w0 = width(), h0 = height();
    // One pixel of map k in level-0 pixels.
    const float d = float(w0) / float(maps[k]->width) * float(step);

    float x = p.x, y = p.y;
    double g[3], hs[3][3], o[3] = {0, 0, 0};
    float centre = 0.0f;
    for (int move = 0;; ++move) {
        // Samples reach one d to each side. Checking before each fit keeps clamped, repeated
        // border samples out of it.
        if (x < d || y < d || x > float(w0) - d - 1.0f || y > float(h0) - d - 1.0f) return false;
        auto R = [&](int m, float dx, float dy) { return double(sampleMap(m, x + dx * d, y + dy * d)); };
        centre = float(R(k, 0, 0));
        const double c = centre;
        // Differences are taken per d, so o is a fraction of d, not of a level-0 pixel.
        g[0] = 0.5 * (R(k, 1, 0) - R(k, -1, 0));
        g[1] = 0.5 * (R(k, 0, 1) - R(k, 0, -1));
        g[2] = 0.5 * (R(above, 0, 0) - R(below, 0, 0));
        hs[0][0] = R(k, 1, 0) + R(k, -1, 0) - 2.0 * c;
        hs[1][1] = R(k, 0, 1) + R(k, 0, -1) - 2.0 * c;
        hs[2][2] = R(above, 0, 0) + R(below, 0, 0) - 2.0 * c;
        hs[0][1] = hs[1][0] = 0.25 * (R(k, 1, 1) - R(k, -1, 1) - R(k, 1, -1) + R(k, -1, -1));
        hs[0][2] = hs[2][0] = 0.25 * (R(above, 1, 0) - R(above, -1, 0) - R(below, 1, 0) + R(below, -1, 0));
        hs[1][2] = hs[2][1] = 0.25 * (R(above, 0, 1) - R(above, 0, -1) - R(below, 0, 1) + R(below, 0, -1));
        solve3(hs, g, o);
        // The fit is always that of the position finally kept: after the
        // last allowed move the loop evaluates once more and stops.
        if (move == kRefineMoves) break;
        // Only x and y move; the map stays k. An offset of 0.6 moves by one d, while 0.5 stays and
        // is added as a fraction below.
        bool moved = false;
        if (o[0] > kMoveOffset && x < float(w0 - 2)) { x += d; moved = true; }
        else if (o[0] < -kMoveOffset && x > 1.0f) { x -= d; moved = true; }
        if (o[1] > kMoveOffset && y < float(h0 - 2)) { y += d; moved = true; }
        else if (o[1] < -kMoveOffset && y > 1.0f) { y -= d; moved = true; }
        if (!moved) break;
    }

    const float nx = x + float(o[0]) * d, ny = y + float(o[1]) * d;
    if (nx < 0.0f || nx > float(w0 - 1) || ny < 0.0f || ny > float(h0 - 1)) return false;

    const double contrast = double(centre) + 0.5 * (g[0] * o[0] + g[1] * o[1] + g[2] * o[2]);
    if (std::fabs(contrast) < settings.minContrast) return false;
    const double trace = hs[0][0] + hs[1][1];
    const double det = hs[0][0] * hs[1][1] - hs[0][1] * hs[0][1];
    // A saddle of the response (negative determinant) is no blob: its edge
    // measure is negative and the point goes; only a vanishing determinant
    // cannot be divided by.
    const double edge = std::fabs(det) < kSingular ? 0.0 : trace * trace / det;
    const double r = settings.edgeRatio;
    // Curvatures in ratio r give trace * trace / det = (r + 1)^2 / r: 4 for a round peak, 12.1 at
    // ratio 10. Flatter ridges give more and are dropped.
    if (edge < 0.0 || edge >= (r + 1.0) * (r + 1.0) / r) return false;
    const double limit = settings.maxOffset;
    if (std::fabs(o[0]) > limit || std::fabs(o[1]) > limit || std::fabs(o[2]) > limit) return false;

    // Right and bottom are exclusive, so rectangles sharing an edge do not both accept a point on
    // it.
    if (nx < float(rect.left) || nx >= float(rect.right) || ny < float(rect.top) || ny >= float(rect.bottom))
        return false;
    p.x = nx;
    p.y = ny;
    return true;
}

// Order inside a cell is left open, so filterKeypoints has to search each run for its strongest
// point.
bool ft_idx_cmp(const Feature* a, const Feature* b)
{
    return a->gridKey < b->gridKey;
}

// Strongest first inside a cell, so the first perCell entries of a run are those to keep.
bool ft_idx_strength_cmp(const Feature* a, const Feature* b)
{
    if (a->gridKey != b->gridKey) return a->gridKey < b->gridKey;
    return a->response > b->response;
}

// Keeps the strongest points per cell of cw x ch; ox and oy shift the grid in cells, not pixels. A
// perCell of 1 or less keeps one. Survivors end up ordered by cell, and the result tells whether
// points were deleted.
bool DHIPDetector::filterKeypoints(std::vector<Feature*>& features, float cw, float ch, int32_t perCell, float ox,
                                   float oy)
{
    if (features.empty()) return false;
    auto cellIndex = [](float v) {
        // NaN and huge values (a zero cell size) must not reach the integer cast.
        if (!(v > 0.0f)) return 0;
        return v >= float(kMaxCellIndex) ? kMaxCellIndex : int(v);
    };
    for (Feature* f : features) {
        const int col = cellIndex(f->x / cw + ox);
        const int row = cellIndex(f->y / ch + oy);
        // Row 2, column 3 gives 131075. The clamp to 0x7FFF keeps the key from going negative, so
        // keys sort row by row.
        f->gridKey = int32_t((row << 16) | (col & 0xFFFF));
        f->keep = 0;
    }
    std::vector<Feature*> kept;
    // Reserved before the first delete, so a failed allocation leaves features owning its points.
    kept.reserve(features.size());
    if (perCell > 1) {
        std::sort(features.begin(), features.end(), ft_idx_strength_cmp);
        int run = 0;
        for (size_t i = 0; i < features.size(); ++i) {
            run = (i > 0 && features[i]->gridKey == features[i - 1]->gridKey) ? run + 1 : 0;
            if (run < perCell) {
                features[i]->keep = 1;
                kept.push_back(features[i]);
            }
        }
    } else {
        std::sort(features.begin(), features.end(), ft_idx_cmp);
        for (size_t i = 0; i < features.size();) {
            size_t best = i, j = i + 1;
            for (; j < features.size() && features[j]->gridKey == features[i]->gridKey; ++j)
                if (features[j]->response > features[best]->response) best = j;
            features[best]->keep = 1;
            kept.push_back(features[best]);
            i = j;
        }
    }
    // Deletion waits until here because the sorting and run comparisons still read the losers'
    // keys.
    for (Feature* f : features)
        if (!f->keep) delete f;
    const bool removed = kept.size() != features.size();
    features.swap(kept);
    return removed;
}

} // namespace kvl::ZTDetection
