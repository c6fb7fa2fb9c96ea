#pragma once

// A synthetic take seen the way a generation run sees a recording: the pointer path, presses and
// releases, keys and drags normalised to the captured frame (y up), and UI-state samples whose cursor
// is in frame units while element and caret frames stay in accessibility points, as the event-stream
// loader hands them over. Shared by the camera tests and benchmarks.

#include "Models/MouseDataSource.h"
#include "Models/MouseRecording.h"
#include "support/SyntheticTake.h"

#include <algorithm>
#include <vector>

namespace vorlane::testsupport {

class SyntheticTakeSource final : public MouseDataSource {
public:
    explicit SyntheticTakeSource(const SyntheticTakeOptions& options = {})
        : SyntheticTakeSource(makeSyntheticTake(options), options) {}

    SyntheticTakeSource(const MouseRecording& take, const SyntheticTakeOptions& options)
        : m_duration(take.recordingDuration),
          m_pixelSize{options.capturePoints.width * options.scaleFactor,
                      options.capturePoints.height * options.scaleFactor} {
        const double width = options.capturePoints.width;
        const double height = options.capturePoints.height;
        const auto frame = [&](double x, double y) { return NormalizedPoint{x / width, y / height}; };

        for (const MousePosition& p : take.positions) m_positions.push_back({p.timestamp, frame(p.x, p.y), {}, {}});
        for (const MouseClickEvent& c : take.clicks) {
            const bool right = c.type == ClickType::right;
            std::optional<std::string> app;
            if (c.targetElement) app = c.targetElement->applicationName;
            using Type = ClickEventData::ClickType;
            m_clicks.push_back({c.timestamp, frame(c.x, c.y), right ? Type::rightDown : Type::leftDown, app, c.targetElement});
            m_clicks.push_back({c.timestamp + c.duration, frame(c.x, c.y), right ? Type::rightUp : Type::leftUp, app, {}});
        }
        std::stable_sort(m_clicks.begin(), m_clicks.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
        for (const KeyboardEvent& k : take.keyboardEvents) {
            KeyboardEventData::ModifierFlags flags;
            using Flags = KeyboardEventData::ModifierFlags;
            if (k.modifiers.shift) flags.insert(Flags::shift);
            if (k.modifiers.control) flags.insert(Flags::control);
            if (k.modifiers.option) flags.insert(Flags::option);
            if (k.modifiers.command) flags.insert(Flags::command);
            m_keys.push_back({k.timestamp, k.keyCode,
                              k.type == KeyEventType::keyDown ? KeyboardEventData::EventType::keyDown
                                                              : KeyboardEventData::EventType::keyUp,
                              flags, k.character});
        }
        for (const DragEvent& d : take.dragEvents) {
            m_drags.push_back({d.startTimestamp, d.endTimestamp, frame(d.startX, d.startY), frame(d.endX, d.endY),
                               static_cast<DragEventData::DragType>(d.type)});
        }
        for (UIStateSample sample : take.uiStateSamples) {
            sample.cursorPosition = {sample.cursorPosition.x / width, sample.cursorPosition.y / height};
            m_uiStates.push_back(std::move(sample));
        }
    }

    double duration() const override { return m_duration; }
    double frameRate() const override { return 60; }
    const std::vector<MousePositionData>& positions() const override { return m_positions; }
    const std::vector<ClickEventData>& clicks() const override { return m_clicks; }
    const std::vector<KeyboardEventData>& keyboardEvents() const override { return m_keys; }
    const std::vector<DragEventData>& dragEvents() const override { return m_drags; }

    const std::vector<UIStateSample>& uiStateSamples() const { return m_uiStates; }
    Size pixelSize() const { return m_pixelSize; }   // what the driver passes as the screen bounds

private:
    double m_duration;
    Size m_pixelSize;
    std::vector<MousePositionData> m_positions;
    std::vector<ClickEventData> m_clicks;
    std::vector<KeyboardEventData> m_keys;
    std::vector<DragEventData> m_drags;
    std::vector<UIStateSample> m_uiStates;
};

}  // namespace vorlane::testsupport
