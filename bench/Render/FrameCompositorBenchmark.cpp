// The frame compositor on the paths preview and export take, at 1920 × 1080. Each benchmark prints
// its target beside its figure and counts the heap allocations per frame after warm-up (target 0).
// For the 2-core figure, run pinned: taskset -c 0,1 bench_render --benchmark_filter=Compositor

#include "Platform/Imaging/ImageOps.h"
#include "Render/Renderer.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace vorlane;

namespace {

// Text needs Qt Gui's application object; benchmarks run on the main thread.
void ensureGui() {
    if (QCoreApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_render";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

// A screen-like picture: coloured rows of detail, so blurs and warps do real work.
Image screenPicture(int width, int height) {
    Image image = Image::allocate(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.row(y);
        for (int x = 0; x < width; ++x) {
            row[4 * x] = static_cast<uint8_t>((x * 7) ^ (y * 3));
            row[4 * x + 1] = static_cast<uint8_t>(x + y);
            row[4 * x + 2] = static_cast<uint8_t>((y / 16) % 2 ? 230 : 40);
            row[4 * x + 3] = 255;
        }
    }
    return image;
}

// Runs `frame` once per iteration, after `warmUp` frames, and reports the allocations per frame.
template <class Frame>
void timeFrames(benchmark::State& state, double targetMs, Frame&& frame, int warmUp = 3) {
    for (int i = 0; i < warmUp; ++i) frame(i);
    const long before = g_allocations.load();
    long frames = 0;
    for (auto _ : state) {
        frame(static_cast<int>(frames + warmUp));
        ++frames;
        benchmark::ClobberMemory();
    }
    state.counters["target_ms"] = targetMs;
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(g_allocations.load() - before) / frames : 0.0;
    state.SetLabel("target: <= " + std::to_string(targetMs).substr(0, 4) + " ms, 0 allocations per frame");
}

void BM_Compositor_ZoomedScreenWithOverlays(benchmark::State& state) {
    ensureGui();
    RenderSettings settings;
    settings.webcam.isEnabled = true;
    Renderer renderer(RenderContext::forExport({1920, 1080}, Size{1920, 1080}), settings.motionBlur, false, settings);
    const Image source = screenPicture(1920, 1080);
    const Image camera = screenPicture(1280, 720);
    EvaluatedFrameState frame;
    frame.transform.zoom = 2;
    frame.transform.center = {0.4, 0.6};
    frame.cursor.visible = true;
    frame.cursor.position = {0.42, 0.58};
    frame.keystrokes = {{"⌘⇧S", 1, 0.5, {0.5, 0.9}}};
    frame.caption = ActiveCaption{"This is how the export looks with a caption", 1};
    timeFrames(state, 6, [&](int) { benchmark::DoNotOptimize(renderer.render(source, frame, &camera).data()); });
}

void BM_Compositor_WindowModeAnimatedZoom(benchmark::State& state) {
    ensureGui();
    RenderSettings settings;
    settings.canvasAspect = CanvasAspect::landscape;
    settings.backgroundEnabled = true;
    settings.backgroundStyle = BackgroundStyle::gradient(GradientStyle::ocean());
    settings.padding = 80;
    settings.cornerRadius = 12;
    settings.shadowRadius = 40;
    settings.shadowOpacity = 0.5f;
    settings.webcam.isEnabled = false;
    Renderer renderer(RenderContext::forExport({1920, 1080}, Size{1920, 1080}), settings.motionBlur, true, settings);
    const Image source = screenPicture(1920, 1080);
    EvaluatedFrameState frame;
    frame.cursor.visible = true;
    frame.cursor.position = {0.5, 0.5};
    timeFrames(state, 10, [&](int i) {
        // Zooming in and out between 1 and 2.5 over 60 frames.
        frame.transform.zoom = 1 + 1.5 * (0.5 - 0.5 * std::cos(i * 0.105));
        frame.transform.center = {0.45 + 0.001 * (i % 50), 0.55};
        benchmark::DoNotOptimize(renderer.render(source, frame).data());
    });
}

// The look a new import gets (1080p canvas, gradient, padding that scales the picture to 0.95,
// rounded corners, shadow) with the pointer and a caption, on one thread as each export composer
// draws it: the export's compose stage for one frame.
void BM_Compositor_ImportLookOneThread(benchmark::State& state) {
    ensureGui();
    const RenderSettings settings = RenderSettings::newProject();
    auto renderer = RenderPipelineFactory::createExportRenderer(settings, CaptureMeta::forImportedVideo({1920, 1080}),
                                                                {1920, 1080}, std::nullopt);
    const Image source = screenPicture(1920, 1080);
    EvaluatedFrameState frame;
    frame.cursor.visible = true;
    frame.cursor.position = {0.5, 0.5};
    frame.caption = ActiveCaption{"Click Save, then choose where the file goes", 1};
    const imaging::SingleThreadedScope oneThread;
    timeFrames(state, 4, [&](int i) {
        frame.cursor.position = {0.3 + 0.001 * (i % 200), 0.5};
        benchmark::DoNotOptimize(renderer->render(source, frame).data());
    });
}

void timeRegion(benchmark::State& state, double targetMs, ActiveRegion region) {
    RegionRenderer regions;
    const Image source = screenPicture(1920, 1080);
    Image frame = Image::allocate(1920, 1080);
    const std::vector<ActiveRegion> list{std::move(region)};
    // As the compositor does: the decoder's frame copied, then treated in place.
    timeFrames(state, targetMs, [&](int) {
        imaging::copy(source, PixelRect::of(source.size()), frame, 0, 0);
        regions.apply(list, frame);
        benchmark::DoNotOptimize(frame.data());
    });
}

void BM_Compositor_BlurOutsideFullFrame(benchmark::State& state) {
    timeRegion(state, 5, {{Rect{{0.3, 0.3}, {0.3, 0.25}}}, RegionStyle::blurOutside, 1, 1});
}
void BM_Compositor_BlurBox400x300(benchmark::State& state) {
    timeRegion(state, 3, {{Rect{{0.3, 0.3}, {400.0 / 1920, 300.0 / 1080}}}, RegionStyle::blur, 1, 1});
}
void BM_Compositor_PixelateBox400x300(benchmark::State& state) {
    timeRegion(state, 2, {{Rect{{0.3, 0.3}, {400.0 / 1920, 300.0 / 1080}}}, RegionStyle::pixelate, 1, 1});
}

void BM_Compositor_MotionBlurRadius20(benchmark::State& state) {
    const double angle = state.range(0) / 100.0;
    const Image source = screenPicture(1920, 1080);
    Image frame = Image::allocate(1920, 1080);
    timeFrames(state, 6, [&](int) {
        imaging::copy(source, PixelRect::of(source.size()), frame, 0, 0);
        imaging::motionBlur(frame, PixelRect::of(frame.size()), 20, angle);
        benchmark::DoNotOptimize(frame.data());
    });
    state.SetLabel(state.range(0) == 0 ? "along x (zoom blur); target: <= 6 ms" : "at 0.6 rad (pan blur); target: <= 6 ms");
}

}  // namespace

BENCHMARK(BM_Compositor_ZoomedScreenWithOverlays)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compositor_ImportLookOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compositor_WindowModeAnimatedZoom)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compositor_BlurOutsideFullFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compositor_BlurBox400x300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compositor_PixelateBox400x300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compositor_MotionBlurRadius20)->Arg(0)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();
