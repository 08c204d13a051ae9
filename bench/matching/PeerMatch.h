// The peer matchers of the matching benchmark, behind a plain interface so
// that the driver itself does not see the peer's headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// One match of point `query` of image A with point `train` of image B.
struct PeerPair {
    int query;
    int train;
    float distance;
    float ratio; // best / second-best distance
};

enum class PeerMethod { FlannKdTree, FlannKdTree1, FlannLsh, BruteForceL2, BruteForceHamming };

const char* peerName(PeerMethod m);

// Float descriptors: n x 64 row-major; binary: n x 32 bytes. Returns the
// matches of every point of a in b that pass the ratio and distance limits.
std::vector<PeerPair> peerMatch(PeerMethod method, const std::vector<float>& a, const std::vector<float>& b,
                                const std::vector<uint8_t>& ab, const std::vector<uint8_t>& bb, int checks,
                                double ratio, double maxDistance);

} // namespace bench
