/*
 * Runs one of five OpenCV matchers over two descriptor sets and reduces its answers to plain
 * pairs. The method decides whether the float or the binary buffers are used, the two nearest
 * neighbours of each query are fetched, and the distance and ratio limits then drop the doubtful
 * ones.
 */
#include "PeerMatch.h"

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/flann.hpp>

namespace bench {

const char* peerName(PeerMethod m)
{
    switch (m) {
    case PeerMethod::FlannKdTree: return "OpenCV FLANN kd-tree (4 trees)";
    case PeerMethod::FlannKdTree1: return "OpenCV FLANN kd-tree (1 tree)";
    case PeerMethod::FlannLsh: return "OpenCV FLANN LSH (12 tables, 20 bits, probe 2)";
    case PeerMethod::BruteForceL2: return "OpenCV brute force L2";
    case PeerMethod::BruteForceHamming: return "OpenCV brute force Hamming";
    }
    return "?";
}

std::vector<PeerPair> peerMatch(PeerMethod method, const std::vector<float>& a, const std::vector<float>& b,
                                const std::vector<uint8_t>& ab, const std::vector<uint8_t>& bb, int checks,
                                double ratio, double maxDistance)
{
    cv::setNumThreads(1); // compared with ours on one thread
    const bool binary = method == PeerMethod::FlannLsh || method == PeerMethod::BruteForceHamming;
    cv::Mat qa, tb;
    if (binary) {
        // The matrices wrap the caller's buffers without copying, so these must outlive the
        // search. The row count follows from the length: 320 bytes are 10 codes.
        qa = cv::Mat(int(ab.size() / 32), 32, CV_8U, const_cast<uint8_t*>(ab.data()));
        tb = cv::Mat(int(bb.size() / 32), 32, CV_8U, const_cast<uint8_t*>(bb.data()));
    } else {
        qa = cv::Mat(int(a.size() / 64), 64, CV_32F, const_cast<float*>(a.data()));
        tb = cv::Mat(int(b.size() / 64), 64, CV_32F, const_cast<float*>(b.data()));
    }
    cv::Ptr<cv::DescriptorMatcher> matcher;
    switch (method) {
    case PeerMethod::FlannKdTree:
        matcher = cv::makePtr<cv::FlannBasedMatcher>(cv::makePtr<cv::flann::KDTreeIndexParams>(4),
                                                     cv::makePtr<cv::flann::SearchParams>(checks));
        break;
    case PeerMethod::FlannKdTree1:
        matcher = cv::makePtr<cv::FlannBasedMatcher>(cv::makePtr<cv::flann::KDTreeIndexParams>(1),
                                                     cv::makePtr<cv::flann::SearchParams>(checks));
        break;
    case PeerMethod::FlannLsh:
        matcher = cv::makePtr<cv::FlannBasedMatcher>(cv::makePtr<cv::flann::LshIndexParams>(12, 20, 2),
                                                     cv::makePtr<cv::flann::SearchParams>(checks));
        break;
    case PeerMethod::BruteForceL2: matcher = cv::BFMatcher::create(cv::NORM_L2); break;
    case PeerMethod::BruteForceHamming: matcher = cv::BFMatcher::create(cv::NORM_HAMMING); break;
    }
    std::vector<std::vector<cv::DMatch>> knn;
    // Nothing is trained beforehand, so any index is built within this call and counts towards the
    // caller's time.
    matcher->knnMatch(qa, tb, knn, 2);
    std::vector<PeerPair> out;
    for (const auto& m : knn) {
        if (m.empty() || m[0].distance >= maxDistance)
            continue;
        // Distances 0.2 and 0.25 give 0.8. Without a second neighbour, or with one at distance 0,
        // the ratio becomes 0 and the match passes the ratio test.
        const float r = m.size() > 1 && m[1].distance > 0 ? m[0].distance / m[1].distance : 0.0f;
        if (r <= ratio)
            out.push_back({m[0].queryIdx, m[0].trainIdx, m[0].distance, r});
    }
    return out;
}

} // namespace bench
