#include "support/SyntheticTake.h"

#include "Models/VirtualKeyCode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>

namespace vorlane {

namespace {

// Where the pointer is planned to be: it eases from one waypoint to the next.
struct Waypoint {
    double time;
    Point position;
};

struct Planner {
    explicit Planner(const SyntheticTakeOptions& options)
        : options(options), random(options.seed), next(newId(options.seed)) {}

    static UuidSource newId(uint32_t seed) {
        // Deterministic identifiers: a counter mixed with the seed.
        return [seed, counter = uint64_t{0}]() mutable {
            Uuid id;
            uint64_t value = (uint64_t{seed} << 32) ^ ++counter;
            for (int i = 0; i < 8; ++i) id.bytes[static_cast<std::size_t>(15 - i)] = static_cast<uint8_t>(value >> (8 * i));
            id.bytes[6] = 0x40;
            id.bytes[8] = 0x80;
            return id;
        };
    }

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); }
    bool chance(double p) { return uniform(0, 1) < p; }

    // Whole points, as an X11 pointer reports them.
    Point somewhere() {
        const Size s = options.capturePoints;
        return {std::round(uniform(0.03, 0.97) * s.width), std::round(uniform(0.03, 0.97) * s.height)};
    }

    UIElementInfo elementAt(Point p, bool text) {
        static constexpr std::array<const char*, 6> kRoles{"AXButton", "AXLink", "AXCell", "AXStaticText", "AXMenuItem", "AXGroup"};
        static constexpr std::array<const char*, 4> kApps{"Files", "Text Editor", "Terminal", "Web Browser"};
        UIElementInfo info;
        info.role = text ? "AXTextArea" : kRoles[random() % kRoles.size()];
        const double width = text ? 600 : uniform(40, 240);
        const double height = text ? 400 : uniform(18, 40);
        // Accessibility frames are global points with a top-left origin.
        info.frame = {{p.x - width / 2, options.capturePoints.height - p.y - height / 2}, {width, height}};
        if (chance(0.5)) info.title = "Item " + std::to_string(random() % 100);
        if (chance(0.2)) info.subrole = "AXStandardWindow";
        info.isClickable = isClickableRole(info.role);
        info.applicationName = kApps[(static_cast<std::size_t>(p.x / 360)) % kApps.size()];
        return info;
    }

    const SyntheticTakeOptions& options;
    std::mt19937 random;
    UuidSource next;
};

constexpr double ease(double u) { return u * u * (3 - 2 * u); }

struct KeyStroke {
    uint16_t code;
    const char* character;
};

constexpr std::array<KeyStroke, 12> kTypedKeys{{
    {VirtualKeyCode::h, "h"}, {VirtualKeyCode::e, "e"}, {VirtualKeyCode::l, "l"}, {VirtualKeyCode::o, "o"},
    {VirtualKeyCode::space, " "}, {VirtualKeyCode::w, "w"}, {VirtualKeyCode::r, "r"}, {VirtualKeyCode::d, "d"},
    {VirtualKeyCode::period, "."}, {VirtualKeyCode::digit1, "1"}, {VirtualKeyCode::returnKey, "\r"},
    {VirtualKeyCode::deleteKey, "\x7f"},
}};

}  // namespace

CaptureMeta syntheticCaptureMeta(const SyntheticTakeOptions& options) {
    return {uint32_t{1}, {{0, 0}, options.capturePoints}, options.scaleFactor};
}

MouseRecording makeSyntheticTake(const SyntheticTakeOptions& options) {
    Planner plan(options);
    MouseRecording take;
    take.screenBounds = {{0, 0}, options.capturePoints};
    take.recordingDuration = options.durationSeconds;
    take.scaleFactor = options.scaleFactor;
    take.createdAt = std::chrono::system_clock::time_point{std::chrono::seconds(1'750'000'000)};

    // Plan the activity: travel, rest, click, drag, type, scroll, until the take ends.
    std::vector<Waypoint> waypoints{{0, plan.somewhere()}};
    struct TypingSpan {
        double start;
        double end;
    };
    std::vector<TypingSpan> typing;
    double t = 0;
    const double end = options.durationSeconds;
    while (t < end) {
        const Point here = waypoints.back().position;
        const double pick = plan.uniform(0, 1);
        if (pick < 0.35) {   // travel to a new target
            t += plan.uniform(0.25, 0.9);
            waypoints.push_back({t, plan.somewhere()});
        } else if (pick < 0.55) {   // a click where the pointer is, after a short settle
            t += plan.uniform(0.1, 0.4);
            const bool right = plan.chance(0.1);
            const double duration = plan.uniform(0.05, 0.18);
            take.clicks.push_back({plan.next(), t, here.x, here.y, right ? ClickType::right : ClickType::left,
                                   duration, plan.chance(0.8) ? std::optional(plan.elementAt(here, false)) : std::nullopt});
            t += duration;
            waypoints.push_back({t, here});
        } else if (pick < 0.65) {   // a drag: press, move while held, release
            const double start = t + plan.uniform(0.1, 0.3);
            const double length = plan.uniform(0.4, 1.5);
            Point to = plan.somewhere();
            waypoints.push_back({start, here});
            waypoints.push_back({start + length, to});
            take.clicks.push_back({plan.next(), start, here.x, here.y, ClickType::left, length,
                                   std::optional(plan.elementAt(here, false))});
            take.dragEvents.push_back({plan.next(), start, start + length, here.x, here.y, to.x, to.y, DragType::selection});
            t = start + length + 0.05;
            waypoints.push_back({t, to});
        } else if (pick < 0.8) {   // typing in a text field under the pointer
            const double start = t + plan.uniform(0.2, 0.5);
            const int count = static_cast<int>(plan.uniform(5, 40));
            double k = start;
            for (int i = 0; i < count && k < end; ++i) {
                KeyModifiers modifiers;
                KeyStroke key = kTypedKeys[plan.random() % kTypedKeys.size()];
                if (plan.chance(0.08)) {   // a shortcut: Ctrl+S, Ctrl+Shift+Z …
                    modifiers.command = true;
                    modifiers.shift = plan.chance(0.3);
                    key = {VirtualKeyCode::s, "s"};
                } else if (plan.chance(0.1)) {
                    modifiers.shift = true;
                }
                const std::optional<std::string> character =
                    modifiers.command ? std::nullopt : std::optional<std::string>(key.character);
                take.keyboardEvents.push_back({plan.next(), k, KeyEventType::keyDown, key.code, character, modifiers});
                const double up = k + plan.uniform(0.04, 0.1);
                take.keyboardEvents.push_back({plan.next(), up, KeyEventType::keyUp, key.code, character, modifiers});
                k = up + plan.uniform(0.03, 0.2);
            }
            typing.push_back({start, k});
            t = k;
            waypoints.push_back({t, here});
        } else if (pick < 0.9) {   // scrolling
            const int count = static_cast<int>(plan.uniform(3, 15));
            for (int i = 0; i < count; ++i) {
                t += plan.uniform(0.02, 0.08);
                const bool trackpad = plan.chance(0.5);
                take.scrollEvents.push_back({plan.next(), t, here.x, here.y, 0, plan.uniform(-12, 12), trackpad});
            }
            waypoints.push_back({t, here});
        } else {   // resting
            t += plan.uniform(0.3, 2.5);
            waypoints.push_back({t, here});
        }
    }
    waypoints.push_back({std::max(t, end) + 1, waypoints.back().position});
    std::erase_if(take.clicks, [&](const MouseClickEvent& c) { return c.timestamp >= end; });
    std::erase_if(take.dragEvents, [&](const DragEvent& d) { return d.startTimestamp >= end; });
    std::erase_if(take.keyboardEvents, [&](const KeyboardEvent& k) { return k.timestamp >= end; });
    std::erase_if(take.scrollEvents, [&](const ScrollEvent& s) { return s.timestamp >= end; });

    // Sample the pointer at the move rate for the whole take, as the recorder's timer does.
    const std::size_t samples = static_cast<std::size_t>(end * options.moveRateHz);
    take.positions.reserve(samples);
    std::size_t segment = 0;
    Point previous = waypoints.front().position;
    for (std::size_t i = 0; i < samples; ++i) {
        const double time = static_cast<double>(i) / options.moveRateHz;
        while (segment + 1 < waypoints.size() && waypoints[segment + 1].time <= time) ++segment;
        const Waypoint& a = waypoints[segment];
        const Waypoint& b = waypoints[std::min(segment + 1, waypoints.size() - 1)];
        const double span = b.time - a.time;
        const double u = span > 0 ? ease(std::clamp((time - a.time) / span, 0.0, 1.0)) : 1;
        const Point p{std::round(a.position.x + u * (b.position.x - a.position.x)),
                      std::round(a.position.y + u * (b.position.y - a.position.y))};
        const double velocity = i == 0 ? 0 : std::hypot(p.x - previous.x, p.y - previous.y) * options.moveRateHz;
        take.positions.push_back({time, p.x, p.y, velocity});
        previous = p;
    }

    // The accessibility state once an interval, with the caret while typing.
    std::size_t typingIndex = 0;
    for (double s = 0; s < end; s += options.uiStateIntervalSeconds) {
        const std::size_t index = std::min(take.positions.size() - 1, static_cast<std::size_t>(s * options.moveRateHz));
        const Point p = take.positions.empty() ? Point{} : Point{take.positions[index].x, take.positions[index].y};
        while (typingIndex < typing.size() && typing[typingIndex].end < s) ++typingIndex;
        const bool isTyping = typingIndex < typing.size() && typing[typingIndex].start <= s;
        UIStateSample sample;
        sample.id = plan.next();
        sample.timestamp = s;
        sample.cursorPosition = p;
        if (isTyping || plan.chance(0.85)) sample.elementInfo = plan.elementAt(p, isTyping);
        if (isTyping) sample.caretBounds = Rect{{p.x + 20, options.capturePoints.height - p.y}, {2, 17}};
        take.uiStateSamples.push_back(std::move(sample));
    }
    return take;
}

}  // namespace vorlane
