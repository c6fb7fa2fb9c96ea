#pragma once

// OpenCV headers over the program's pictures, for code inside Platform (and tests that draw
// fixtures): no copy, no reference count, valid while the picture lives. Nothing above Platform
// includes this file.

#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Planes.h"

#include <opencv2/core/mat.hpp>

namespace vorlane {

inline cv::Mat asMat(Image& image) {
    if (image.empty()) return {};
    return cv::Mat(image.height(), image.width(), CV_8UC4, image.data(), image.stride());
}
inline cv::Mat asMat(const Image& image) {
    if (image.empty()) return {};
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uint8_t*>(image.data()), image.stride());
}
template <class T, int Channels>
cv::Mat asMat(const Plane<T, Channels>& plane) {
    if (plane.empty()) return {};
    const int depth = std::is_same_v<T, uint8_t> ? CV_8U : std::is_same_v<T, float> ? CV_32F : CV_32S;
    return cv::Mat(plane.height(), plane.width(), CV_MAKETYPE(depth, Channels),
                   const_cast<T*>(plane.row(0)), plane.stride());
}

}  // namespace vorlane
