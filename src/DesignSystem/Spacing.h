#pragma once

namespace vorlane {

// The spacing scale, in pixels: the gaps between the items of a row or column and the insets of
// the boxes that hold them. Views take their margins and spacings from here; a view keeps a number
// of its own only where its layout calls for a size off the scale, named after what it is.
struct Spacing {
    Spacing() = delete;

    static constexpr int xxxs = 2;
    static constexpr int xxs = 4;
    static constexpr int xs = 6;
    static constexpr int sm = 8;
    static constexpr int md = 10;
    static constexpr int lg = 12;
    static constexpr int xl = 16;
    static constexpr int xxl = 20;
    static constexpr int xxxl = 24;
    // The padding around the content of a sheet or a settings page, and of a whole screen.
    static constexpr int sheetPadding = 28;
    static constexpr int screenPadding = 40;
};

}  // namespace vorlane
