// kvl::ZTRenderer::PmdImage: one image pyramid, a vector of level images.
// Index k holds level k when the pyramid was allocated from level 0; a
// pyramid allocated from level s holds level s at index 0. The pyramid owns
// its levels and deletes them in clear() and in its destructor. Used by one
// thread at a time (the blender's); the levels themselves are shared with
// the worker pool through their own line locks.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace kvl::ZTRenderer {

template <class Image>
class PmdImage {
public:
    PmdImage() = default;
    PmdImage(const PmdImage&) = delete;
    PmdImage& operator=(const PmdImage&) = delete;
    ~PmdImage() { clear(); }

    int size() const { return int(levels.size()); }
    bool empty() const { return levels.empty(); }
    Image* operator[](int k) const { return levels[size_t(k)]; }
    Image* back() const { return levels.back(); }
    void push_back(Image* level) { levels.push_back(level); }

    // Takes level k out of the pyramid; the caller owns it.
    Image* take(int k)
    {
        Image* level = levels[size_t(k)];
        levels.erase(levels.begin() + k);
        return level;
    }

    void clear()
    {
        for (Image* level : levels) delete level;
        levels.clear();
    }

private:
    std::vector<Image*> levels;
};

} // namespace kvl::ZTRenderer
