#pragma once

// Small pieces the studio window's views share: plain labels, fonts and the file choosers.

#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/DesignColors.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

namespace vorlane::studio {

using vorlane::plainLabel;

inline QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The modal file choosers of the studio: each answers the chosen file, or none when cancelled.
struct StudioPickers {
    using Picker = std::function<std::optional<std::filesystem::path>()>;
    Picker chooseVideo;       // one movie file
    Picker chooseProject;     // one ".vorlane" package
    Picker chooseReelVideo;   // one movie file, for a reel ("Create Reel")
};

}  // namespace vorlane::studio
