// The same rotation-and-focal problem solved by the peer least-squares
// library (Levenberg-Marquardt, sparse normal Cholesky), for the benchmark's
// side-by-side figures. Built only when the peer is installed.
#pragma once

#include "align/RotationProblem.h"

#include <string>
#include <vector>

struct PeerResult {
    std::string label;
    double seconds = 0.0;
    int iterations = 0;
    double finalCost = 0.0;
    double maxAngleError = 0.0;
    std::vector<double> params;
};

// derivatives: "auto" (automatic differentiation) or "forward" (forward
// differences like ours); tight: our tolerances instead of the peer defaults.
PeerResult peerSolve(const zentrel_test::RotationProblem& problem, const std::vector<double>& start,
                     const std::string& derivatives, bool tight, int threads);
