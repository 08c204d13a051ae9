// The peer least-squares library's solve of the geometric fit (benchmark
// only): the same scaled parameters, bounds and angle residuals as the
// image adjustment's final pass.
#pragma once

#include "align/PanoRig.h"

#include <string>

struct PeerResult {
    std::string label;
    double seconds = 0.0;
    int iterations = 0;
    double finalCost = 0.0;
    double neighbourError = 0.0; // degrees
    double focalError = 0.0;     // percent
};

// Solves from the rig's current poses and field of view; writes the result
// back into the rig's photos (poses, field of view and lens).
PeerResult peerGeomFit(zentrel_test::Rig& rig, bool automaticDerivatives, int threads);
