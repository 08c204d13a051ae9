// The true poses of the sample row moon360 (truth.json): a closed ring of ten
// 800 x 600 photos of 55 degrees, turned 36 degrees apart, the camera tilted
// about 8 degrees down, rolls within a degree. Yaw, pitch, roll in degrees.
#pragma once

namespace zentrel_test {

constexpr int kSampleRowPhotos = 10;
constexpr double kSampleRowFov = 55.0;
constexpr int kSampleRowWidth = 800;
constexpr int kSampleRowHeight = 600;

constexpr double kSampleRowPoses[kSampleRowPhotos][3] = {
    {0.000000, -8.228991, 0.978055},   {36.000000, -8.888826, -0.096918}, {72.000000, -8.074699, -0.798952},
    {108.000000, -6.613555, 0.028462}, {144.000000, -8.204063, -0.674470}, {180.000000, -8.487839, -0.517925},
    {216.000000, -6.504550, -0.053856}, {252.000000, -7.151093, 0.464525}, {288.000000, -8.839685, 0.684143},
    {324.000000, -7.703151, 0.113859},
};

} // namespace zentrel_test
