#pragma once

#include <QFont>
#include <QString>

namespace vorlane {

// The text sizes of the program, in pixels, smallest first. The application's font is `body`.
struct TextSize {
    TextSize() = delete;

    static constexpr int footnote = 9;
    static constexpr int caption = 10;
    static constexpr int subheadline = 11;
    static constexpr int callout = 12;
    static constexpr int body = 13;
    static constexpr int title3 = 15;
    static constexpr int title = 20;
};

// The program's fonts by name, in pixel sizes: the bundled Inter for text and a monospaced face for
// times and figures. Made once, shared afterwards. Main thread (QFont is not thread-safe).
struct Typography {
    Typography() = delete;

    static const QFont& displayLarge();    // 26 px bold
    static const QFont& body();            // 13 px: the application's font
    static const QFont& callout();         // 12 px: the controls' and rows' text
    static const QFont& heading();         // 13 px bold
    static const QFont& subheading();      // 11 px medium
    static const QFont& caption();         // 10 px
    static const QFont& captionMedium();   // 10 px medium
    static const QFont& footnote();        // 9 px: the smaller caption, below caption
    static const QFont& mono();            // 11 px monospaced, regular
    static const QFont& monoSmall();       // 10 px monospaced, regular
    static const QFont& timelineLabel();   // 11 px medium, proportional

    // A text font of the program's family at any size and weight (controls with sizes of their own).
    static QFont text(int pixelSize, QFont::Weight weight = QFont::Normal);
    // A monospaced font of the program at any size.
    static QFont monospaced(int pixelSize, QFont::Weight weight = QFont::Normal);

    static QString textFamily();        // "Inter"
    static QString monospacedFamily();  // "DejaVu Sans Mono"
};

}  // namespace vorlane
