#include "Render/BackgroundImageLoader.h"

namespace vorlane {

Image loadBackgroundImage(const BackgroundImage& background, const ImageFileLimits& limits) {
    const auto file = background.localFile();
    if (!file) return {};
    try {
        return readImageFile(*file, limits);
    } catch (const VorlaneError&) {
        return {};
    }
}

BackgroundStyle fallbackBackground() { return BackgroundStyle::gradient(GradientStyle::defaultGradient()); }

}  // namespace vorlane
