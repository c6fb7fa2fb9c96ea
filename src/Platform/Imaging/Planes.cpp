#include "Platform/Imaging/Planes.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

namespace vorlane {

template <class T, int Channels>
void Plane<T, Channels>::Free::operator()(uint8_t* p) const noexcept {
    std::free(p);
}

template <class T, int Channels>
void Plane<T, Channels>::ensureSize(int width, int height) {
    if (width == m_width && height == m_height && m_bytes) return;
    if (width <= 0 || height <= 0 || width > Image::kMaxSide || height > Image::kMaxSide)
        throw ImagingError("The plane size " + std::to_string(width) + " × " + std::to_string(height) +
                           " cannot be used.");
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(T) * Channels;
    const std::size_t stride = (rowBytes + Image::kRowAlignment - 1) / Image::kRowAlignment * Image::kRowAlignment;
    const std::size_t bytes = stride * static_cast<std::size_t>(height) + Image::kRowAlignment;
    if (bytes > m_capacity) {
        auto* memory = static_cast<uint8_t*>(std::aligned_alloc(Image::kRowAlignment, bytes));
        if (!memory) throw std::bad_alloc();
        m_bytes.reset(memory);
        m_capacity = bytes;
    }
    m_width = width;
    m_height = height;
    m_stride = stride;
}

template <class T, int Channels>
void Plane<T, Channels>::fill(T value) {
    for (int y = 0; y < m_height; ++y) std::fill_n(row(y), static_cast<std::size_t>(m_width) * Channels, value);
}

template class Plane<uint8_t>;
template class Plane<float>;
template class Plane<float, 2>;
template class Plane<int32_t>;

}  // namespace vorlane
