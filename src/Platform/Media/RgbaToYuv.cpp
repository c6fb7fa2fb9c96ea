#include "Platform/Media/RgbaToYuv.h"

#include "Platform/Imaging/Image.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorlane {

namespace {

constexpr int kShift = 16;   // fixed-point fraction bits of the coefficients

// The pixels converted: the same in the picture and in the planes.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

// Fixed-point weights of R, G and B for Y, U and V at `bits` per sample, limited range.
struct Coefficients {
    int32_t y[3], u[3], v[3];
    int32_t yOffset, cOffset;   // 16 or 64, 128 or 512, in fixed point

    Coefficients(YuvMatrix m, int bits) {
        const double kg = 1 - m.kr - m.kb;
        const double scale = (1 << (bits - 8)) / 255.0;
        const double ys = 219 * scale, cs = 224 * scale;
        const double fy[3] = {m.kr * ys, kg * ys, m.kb * ys};
        const double fu[3] = {-m.kr / (1 - m.kb) / 2 * cs, -kg / (1 - m.kb) / 2 * cs, 0.5 * cs};
        const double fv[3] = {0.5 * cs, -kg / (1 - m.kr) / 2 * cs, -m.kb / (1 - m.kr) / 2 * cs};
        for (int i = 0; i < 3; ++i) {
            y[i] = static_cast<int32_t>(std::lround(fy[i] * (1 << kShift)));
            u[i] = static_cast<int32_t>(std::lround(fu[i] * (1 << kShift)));
            v[i] = static_cast<int32_t>(std::lround(fv[i] * (1 << kShift)));
        }
        yOffset = (16 << (bits - 8) << kShift) + (1 << (kShift - 1));
        cOffset = (128 << (bits - 8) << kShift) + (1 << (kShift - 1));
    }
};

// Built for AVX2 as well as the baseline, chosen when the program loads. Sanitizer builds keep the
// baseline only: the choosing function runs during relocation, before the sanitizer's runtime is
// up, and its instrumented code crashes the program before main.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define VORLANE_VECTOR_CLONES
#else
#define VORLANE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif

// 4:2:0, 8 bits: two rows at a time, each 2 × 2 block giving four Y and one U and V from its mean.
VORLANE_VECTOR_CLONES void convert420(const Image& rgba, Area area, const Coefficients& k, uint8_t* const planes[4],
                const int linesizes[4]) {
    const int width = area.width;
    for (int y = area.y; y < area.y + area.height; y += 2) {
        const uint8_t* top = rgba.row(y) + 4 * area.x;
        const uint8_t* bottom = rgba.row(y + 1) + 4 * area.x;
        uint8_t* yTop = planes[0] + static_cast<std::ptrdiff_t>(y) * linesizes[0] + area.x;
        uint8_t* yBottom = yTop + linesizes[0];
        uint8_t* u = planes[1] + static_cast<std::ptrdiff_t>(y / 2) * linesizes[1] + area.x / 2;
        uint8_t* v = planes[2] + static_cast<std::ptrdiff_t>(y / 2) * linesizes[2] + area.x / 2;
        for (int x = 0; x < width; ++x) {
            const uint8_t* a = top + 4 * x;
            const uint8_t* b = bottom + 4 * x;
            yTop[x] = static_cast<uint8_t>((k.y[0] * a[0] + k.y[1] * a[1] + k.y[2] * a[2] + k.yOffset) >> kShift);
            yBottom[x] = static_cast<uint8_t>((k.y[0] * b[0] + k.y[1] * b[1] + k.y[2] * b[2] + k.yOffset) >> kShift);
        }
        for (int x = 0; x < width / 2; ++x) {
            const uint8_t* a = top + 8 * x;
            const uint8_t* b = bottom + 8 * x;
            const int32_t r = a[0] + a[4] + b[0] + b[4];
            const int32_t g = a[1] + a[5] + b[1] + b[5];
            const int32_t bl = a[2] + a[6] + b[2] + b[6];
            // The sum of four: two more fraction bits.
            u[x] = static_cast<uint8_t>((k.u[0] * r + k.u[1] * g + k.u[2] * bl + (k.cOffset << 2)) >> (kShift + 2));
            v[x] = static_cast<uint8_t>((k.v[0] * r + k.v[1] * g + k.v[2] * bl + (k.cOffset << 2)) >> (kShift + 2));
        }
    }
}

// 4:2:2, 10 bits: each pair across gives two Y and one U and V from its mean.
VORLANE_VECTOR_CLONES void convert422p10(const Image& rgba, Area area, const Coefficients& k, uint8_t* const planes[4],
                   const int linesizes[4]) {
    const int width = area.width;
    for (int y = area.y; y < area.y + area.height; ++y) {
        const uint8_t* in = rgba.row(y) + 4 * area.x;
        auto* yRow = reinterpret_cast<uint16_t*>(planes[0] + static_cast<std::ptrdiff_t>(y) * linesizes[0]) + area.x;
        auto* u = reinterpret_cast<uint16_t*>(planes[1] + static_cast<std::ptrdiff_t>(y) * linesizes[1]) + area.x / 2;
        auto* v = reinterpret_cast<uint16_t*>(planes[2] + static_cast<std::ptrdiff_t>(y) * linesizes[2]) + area.x / 2;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = in + 4 * x;
            yRow[x] = static_cast<uint16_t>((k.y[0] * p[0] + k.y[1] * p[1] + k.y[2] * p[2] + k.yOffset) >> kShift);
        }
        for (int x = 0; x < width / 2; ++x) {
            const uint8_t* p = in + 8 * x;
            const int32_t r = p[0] + p[4], g = p[1] + p[5], b = p[2] + p[6];
            u[x] = static_cast<uint16_t>((k.u[0] * r + k.u[1] * g + k.u[2] * b + (k.cOffset << 1)) >> (kShift + 1));
            v[x] = static_cast<uint16_t>((k.v[0] * r + k.v[1] * g + k.v[2] * b + (k.cOffset << 1)) >> (kShift + 1));
        }
    }
}

// Whether every pixel of the row is opaque: most rows of a frame are, and they need no division.
VORLANE_VECTOR_CLONES bool isOpaqueRow(const uint8_t* __restrict in, int width) {
    uint8_t all = 255;
    for (int x = 0; x < width; ++x) all &= in[4 * x + 3];
    return all == 255;
}

// A row of opaque pixels to 4:4:4 10 bits, straight as it is.
VORLANE_VECTOR_CLONES void convertOpaqueRow444p10(const uint8_t* __restrict in, int width, const Coefficients& k,
                                                  uint16_t* __restrict outY, uint16_t* __restrict outU,
                                                  uint16_t* __restrict outV) {
    const int32_t y0 = k.y[0], y1 = k.y[1], y2 = k.y[2], u0 = k.u[0], u1 = k.u[1], u2 = k.u[2];
    const int32_t v0 = k.v[0], v1 = k.v[1], v2 = k.v[2], yOffset = k.yOffset, cOffset = k.cOffset;
    for (int x = 0; x < width; ++x) {
        const int32_t r = in[4 * x], g = in[4 * x + 1], b = in[4 * x + 2];
        outY[x] = static_cast<uint16_t>((y0 * r + y1 * g + y2 * b + yOffset) >> kShift);
        outU[x] = static_cast<uint16_t>((u0 * r + u1 * g + u2 * b + cOffset) >> kShift);
        outV[x] = static_cast<uint16_t>((v0 * r + v1 * g + v2 * b + cOffset) >> kShift);
    }
}

// 4:4:4 with alpha, 10 bits: colour made straight again (un-premultiplied) first.
VORLANE_VECTOR_CLONES void convert444ap10(const Image& rgba, Area area, const Coefficients& k, uint8_t* const planes[4],
                    const int linesizes[4]) {
    const int width = area.width;
    // 255 / a in fixed point, so that no pixel divides.
    static const std::array<uint32_t, 256> reciprocal = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t a = 1; a < 256; ++a) table[a] = ((255u << kShift) + a / 2) / a;
        return table;
    }();
    for (int y = area.y; y < area.y + area.height; ++y) {
        const uint8_t* in = rgba.row(y) + 4 * area.x;
        uint16_t* out[4];
        for (int p = 0; p < 4; ++p)
            out[p] = reinterpret_cast<uint16_t*>(planes[p] + static_cast<std::ptrdiff_t>(y) * linesizes[p]) + area.x;
        if (isOpaqueRow(in, width)) {
            convertOpaqueRow444p10(in, width, k, out[0], out[1], out[2]);
            std::fill_n(out[3], width, uint16_t{1023});
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = in + 4 * x;
            const uint32_t a = p[3];
            int32_t c[3] = {p[0], p[1], p[2]};
            if (a != 255) {
                for (int& channel : c)
                    channel = a == 0 ? 0
                                     : static_cast<int32_t>(std::min<uint32_t>(
                                           255, (static_cast<uint32_t>(channel) * reciprocal[a] + (1u << (kShift - 1))) >> kShift));
            }
            out[0][x] = static_cast<uint16_t>((k.y[0] * c[0] + k.y[1] * c[1] + k.y[2] * c[2] + k.yOffset) >> kShift);
            out[1][x] = static_cast<uint16_t>((k.u[0] * c[0] + k.u[1] * c[1] + k.u[2] * c[2] + k.cOffset) >> kShift);
            out[2][x] = static_cast<uint16_t>((k.v[0] * c[0] + k.v[1] * c[1] + k.v[2] * c[2] + k.cOffset) >> kShift);
            out[3][x] = static_cast<uint16_t>((a * 1023 + 127) / 255);   // alpha is full range
        }
    }
}

}  // namespace

void convertRgbaToYuv(const Image& rgba, int width, int height, YuvLayout layout, YuvMatrix matrix,
                      uint8_t* const planes[4], const int linesizes[4]) {
    convertRgbaToYuv(rgba, 0, 0, width, height, layout, matrix, planes, linesizes);
}

void convertRgbaToYuv(const Image& rgba, int x, int y, int width, int height, YuvLayout layout, YuvMatrix matrix,
                      uint8_t* const planes[4], const int linesizes[4]) {
    const Area area{x, y, width, height};
    switch (layout) {
    case YuvLayout::yuv420p: convert420(rgba, area, Coefficients(matrix, 8), planes, linesizes); return;
    case YuvLayout::yuv422p10: convert422p10(rgba, area, Coefficients(matrix, 10), planes, linesizes); return;
    case YuvLayout::yuva444p10: convert444ap10(rgba, area, Coefficients(matrix, 10), planes, linesizes); return;
    }
}

}  // namespace vorlane
