// The camera window drawn over every output frame of the preview and the export.
// target: < 2 ms per 1920 × 1080 frame with a 1280 × 720 camera.

#include "Render/CanvasComposition.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace vorlane;

namespace {

Image cameraPicture() {
    Image camera = Image::allocate(1280, 720);
    for (int y = 0; y < camera.height(); ++y)
        for (int x = 0; x < camera.width(); ++x) {
            const uint8_t p[4] = {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y), 255};
            std::memcpy(camera.row(y) + x * 4, p, 4);
        }
    return camera;
}

void drawOverlay(benchmark::State& state, WebcamSettings settings) {
    const Image camera = cameraPicture();
    Image frame = Image::allocate(1920, 1080);
    frame.fill({40, 40, 40, 255});
    for (auto _ : state) {
        CanvasComposition::overlay(camera, frame, settings);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.counters["target_ms"] = 2.0;
    state.SetLabel("target: < 2 ms per frame");
}

void BM_CameraOverlay_DefaultCircle(benchmark::State& state) { drawOverlay(state, WebcamSettings{}); }

void BM_CameraOverlay_LargestRoundedMirrored(benchmark::State& state) {
    WebcamSettings settings;
    settings.shape = WebcamShape::roundedRectangle;
    settings.size = 0.5;
    settings.mirrored = true;
    drawOverlay(state, settings);
}

void BM_CameraOverlay_NewProjectWindow(benchmark::State& state) {
    WebcamSettings settings;
    settings.shape = WebcamShape::roundedRectangle;
    settings.size = 0.32;
    drawOverlay(state, settings);
}

}  // namespace

BENCHMARK(BM_CameraOverlay_DefaultCircle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraOverlay_NewProjectWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraOverlay_LargestRoundedMirrored)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
