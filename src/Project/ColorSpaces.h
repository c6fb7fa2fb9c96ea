#pragma once

// The colour spaces the program renders and exports in. Frames are always composed in sRGB (the
// working space of the renderer, the preview and the frame analysis); the export tags the file
// with the space the user chose. The tags are the code points of ITU-T H.273, which are also the
// values of FFmpeg's AVColorPrimaries, AVColorTransferCharacteristic and AVColorSpace, so the
// export can assign them without a table of its own.

#include "Project/OutputOptions.h"

#include <optional>

namespace vorlane {

enum class ColorSpace { sRGB, displayP3, bt709, bt2020 };

inline constexpr ColorSpace kWorkingColorSpace = ColorSpace::sRGB;

struct VideoColorTags {
    int primaries = 0;   // H.273 ColourPrimaries (AVColorPrimaries)
    int transfer = 0;    // H.273 TransferCharacteristics (AVColorTransferCharacteristic)
    int matrix = 0;      // H.273 MatrixCoefficients (AVColorSpace) for the YUV conversion
    bool operator==(const VideoColorTags&) const = default;
};

namespace h273 {
inline constexpr int kPrimariesBT709 = 1;
inline constexpr int kPrimariesBT2020 = 9;
inline constexpr int kPrimariesDisplayP3 = 12;     // SMPTE EG 432-1, P3 with the D65 white
inline constexpr int kTransferBT709 = 1;
inline constexpr int kTransferSRGB = 13;           // IEC 61966-2-1
inline constexpr int kTransferBT2020TenBit = 14;   // the BT.709 curve, specified for 10-bit
inline constexpr int kMatrixBT709 = 1;
inline constexpr int kMatrixBT2020NonConstant = 9;
}  // namespace h273

// The space a chosen output colour space names; none for `automatic`, whose frames stay in the
// working space.
constexpr std::optional<ColorSpace> colorSpace(OutputColorSpace choice) {
    switch (choice) {
    case OutputColorSpace::automatic: return std::nullopt;
    case OutputColorSpace::sRGB: return ColorSpace::sRGB;
    case OutputColorSpace::displayP3: return ColorSpace::displayP3;
    case OutputColorSpace::bt709: return ColorSpace::bt709;
    case OutputColorSpace::bt2020: return ColorSpace::bt2020;
    }
    return std::nullopt;
}

// The space export frames are rendered in: the chosen one, or the working space for `automatic`.
constexpr ColorSpace renderColorSpace(OutputColorSpace choice) {
    return colorSpace(choice).value_or(kWorkingColorSpace);
}

// What the export writes into the file for frames in `space`. sRGB and Display P3 use the BT.709
// matrix for the YUV conversion, as screen recordings in those spaces conventionally do.
constexpr VideoColorTags colorTags(ColorSpace space) {
    switch (space) {
    case ColorSpace::sRGB: return {h273::kPrimariesBT709, h273::kTransferSRGB, h273::kMatrixBT709};
    case ColorSpace::displayP3: return {h273::kPrimariesDisplayP3, h273::kTransferSRGB, h273::kMatrixBT709};
    case ColorSpace::bt709: return {h273::kPrimariesBT709, h273::kTransferBT709, h273::kMatrixBT709};
    case ColorSpace::bt2020:
        return {h273::kPrimariesBT2020, h273::kTransferBT2020TenBit, h273::kMatrixBT2020NonConstant};
    }
    return {};
}

}  // namespace vorlane
