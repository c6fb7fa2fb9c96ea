#pragma once

namespace vorlane {

// Corner radii of rounded plates, fields and buttons, in pixels.
struct CornerRadius {
    CornerRadius() = delete;

    static constexpr int xxs = 2;
    static constexpr int xs = 3;
    static constexpr int sm = 4;
    static constexpr int field = 5;   // text fields and text editors
    static constexpr int md = 6;
    static constexpr int button = 7;   // push buttons and capsule toggles
    static constexpr int lg = 8;
    static constexpr int xl = 10;
    static constexpr int xxl = 12;
};

}  // namespace vorlane
