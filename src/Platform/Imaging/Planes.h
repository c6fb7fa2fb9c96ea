#pragma once

// Single-channel pixel planes beside the RGBA Image: 8-bit coverage masks and grey pictures, and
// float planes for the frequency-domain measures. Rows are 64-byte aligned like Image's. A plane is
// scratch that lives with its owner: `ensureSize` keeps the memory when the size does not grow, so
// per-frame work that reuses one plane allocates nothing after the first frame.

#include "Platform/Imaging/Image.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vorlane {

template <class T, int Channels = 1>
class Plane {
public:
    Plane() = default;
    Plane(int width, int height) { ensureSize(width, height); }
    Plane(Plane&&) noexcept = default;
    Plane& operator=(Plane&&) noexcept = default;

    // Makes the plane width × height; the contents are undefined afterwards. Allocates only when the
    // new size needs more bytes than the plane ever held. Throws ImagingError for a size an Image
    // could not have either.
    void ensureSize(int width, int height);

    bool empty() const { return m_width <= 0 || m_height <= 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    ImageSize size() const { return {m_width, m_height}; }
    std::size_t stride() const { return m_stride; }   // bytes from one row to the next
    T* row(int y) { return reinterpret_cast<T*>(m_bytes.get() + static_cast<std::size_t>(y) * m_stride); }
    const T* row(int y) const {
        return reinterpret_cast<const T*>(m_bytes.get() + static_cast<std::size_t>(y) * m_stride);
    }
    T at(int x, int y, int channel = 0) const { return row(y)[x * Channels + channel]; }
    void fill(T value);

private:
    struct Free {
        void operator()(uint8_t* p) const noexcept;
    };
    std::unique_ptr<uint8_t[], Free> m_bytes;
    std::size_t m_capacity = 0;
    int m_width = 0;
    int m_height = 0;
    std::size_t m_stride = 0;
};

using GrayImage = Plane<uint8_t>;      // a grey picture or a coverage mask (255 = fully inside)
using FloatImage = Plane<float>;       // one float per pixel
using VectorField = Plane<float, 2>;   // two floats per pixel, e.g. a displacement (dx, dy)
using LabelImage = Plane<int32_t>;     // a region number per pixel

extern template class Plane<uint8_t>;
extern template class Plane<float>;
extern template class Plane<float, 2>;
extern template class Plane<int32_t>;

}  // namespace vorlane
