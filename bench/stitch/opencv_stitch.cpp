// opencv_stitch OUT_FOLDER PHOTO...: the peer of the stitch benchmark,
// OpenCV's high-level stitcher (panorama mode, its defaults) on the same
// photos. Writes OUT_FOLDER/pano.jpg and OUT_FOLDER/cams.txt in the stitch
// report format: the stitcher keeps its cameras (focal length and
// camera-to-world rotation at the photos' full size) and warps onto a
// sphere whose scale is the median focal length, so both the poses and the
// panorama's geometry are known. A photo the stitcher leaves out is
// DROPPED. Exit 0 only when a panorama was written.
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/stitching.hpp>
#include <opencv2/stitching/detail/warpers.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kJpegQuality = 92;

int fail(const std::string& why)
{
    std::fprintf(stderr, "opencv_stitch: %s\n", why.c_str());
    return 1;
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

double deg(double radians) { return radians * 180.0 / kPi; }

struct Stage {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    void lap(const char* what)
    {
        const auto now = std::chrono::steady_clock::now();
        std::printf("stage %-10s %8.3f s\n", what, std::chrono::duration<double>(now - start).count());
        std::fflush(stdout);
        start = now;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return fail("usage: opencv_stitch OUT_FOLDER PHOTO...");
    const std::string out = argv[1];
    Stage stage;
    std::vector<cv::Mat> photos;
    std::vector<std::string> files;
    for (int a = 2; a < argc; ++a) {
        files.push_back(argv[a]);
        photos.push_back(cv::imread(argv[a], cv::IMREAD_COLOR));
        if (photos.back().empty()) return fail(std::string("cannot read photo ") + argv[a]);
    }
    stage.lap("load");

    cv::Ptr<cv::Stitcher> stitcher = cv::Stitcher::create(cv::Stitcher::PANORAMA);
    cv::Mat pano;
    const cv::Stitcher::Status status = stitcher->stitch(photos, pano);
    if (status != cv::Stitcher::OK) return fail("the stitcher gave up (status " + std::to_string(int(status)) + ")");
    stage.lap("stitch");
    if (!cv::imwrite(out + "/pano.jpg", pano, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality}))
        return fail("cannot write pano.jpg");
    stage.lap("write");

    // After composing, the cameras are at the photos' full size. The warp
    // scale is the median focal length at the registration size (a float),
    // carried to the full size; the panorama's origin is the corner of the
    // union of the warped photos.
    const std::vector<int> kept = stitcher->component();
    const std::vector<cv::detail::CameraParams> cams = stitcher->cameras();
    if (kept.size() != cams.size() || cams.empty()) return fail("the stitcher kept no cameras");
    const double workScale = stitcher->workScale();
    std::vector<double> focals;
    for (const auto& c : cams)
        focals.push_back(c.focal * workScale);
    std::sort(focals.begin(), focals.end());
    const size_t m = focals.size();
    const float medianWork =
        m % 2 ? float(focals[m / 2]) : float((focals[m / 2 - 1] + focals[m / 2]) * 0.5);
    const float scale = float(medianWork / workScale);
    cv::detail::SphericalWarper warper(scale);
    cv::Point tl(INT32_MAX, INT32_MAX);
    for (size_t k = 0; k < cams.size(); ++k) {
        cv::Mat K, R;
        cams[k].K().convertTo(K, CV_32F);
        cams[k].R.convertTo(R, CV_32F);
        const cv::Rect roi = warper.warpRoi(photos[size_t(kept[k])].size(), K, R);
        tl.x = std::min(tl.x, roi.x);
        tl.y = std::min(tl.y, roi.y);
    }

    FILE* report = std::fopen((out + "/cams.txt").c_str(), "w");
    if (!report) return fail("cannot write cams.txt");
    for (size_t i = 0; i < files.size(); ++i) {
        const auto at = std::find(kept.begin(), kept.end(), int(i));
        if (at == kept.end()) {
            std::fprintf(report, "CAM %zu %s DROPPED\n", i, baseName(files[i]).c_str());
            continue;
        }
        const cv::detail::CameraParams& c = cams[size_t(at - kept.begin())];
        cv::Mat_<double> R;
        c.R.convertTo(R, CV_64F);
        // R = Ry(yaw) Rx(pitch) Rz(roll), camera to world: the optical axis
        // is R's third column, row 1 of R is that of Rx Rz.
        const double yaw = std::atan2(R(0, 2), R(2, 2));
        const double pitch = std::asin(std::clamp(-R(1, 2), -1.0, 1.0));
        const double roll = std::atan2(R(1, 0), R(1, 1));
        const double width = photos[i].cols;
        const double hfov = 2.0 * std::atan(width / (2.0 * c.focal));
        std::fprintf(report, "CAM %zu %s %.6f %.6f %.6f %.4f %.6f\n", i, baseName(files[i]).c_str(), deg(yaw),
                     deg(pitch), deg(roll), c.focal, deg(hfov));
    }
    // The spherical warp puts longitude atan2(x, z) at u = scale * lon and
    // the angle from the zenith at v = scale * angle; pixel (x, y) of the
    // panorama is (u, v) = (x + tl.x, y + tl.y).
    std::fprintf(report, "PANO_MAP spherical %.9f %d %d %d %d\n", double(scale), tl.x, tl.y, pano.cols, pano.rows);
    std::fclose(report);
    std::printf("kept %zu of %zu photos, panorama %d x %d\n", kept.size(), files.size(), pano.cols, pano.rows);
    return 0;
}
