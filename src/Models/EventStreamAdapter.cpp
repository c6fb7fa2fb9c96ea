#include "Models/EventStreamAdapter.h"

#include "Platform/Memory/MemoryAdvice.h"
#include "Models/NormalizedAppIdentifier.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <type_traits>
#include <utility>

namespace vorlane {

namespace {

constexpr double kMinimumDragDistance = 0.02;   // frame units between the press and the farthest move

struct Normalizer {
    double width;
    double height;
    NormalizedPoint operator()(double x, double y) const { return {x / width, 1 - y / height}; }
};

std::optional<ClickEventData::ClickType> clickType(const StrandMouseClickEvent& record) {
    using Type = ClickEventData::ClickType;
    const bool down = record.type == "mouseDown";
    if (!down && record.type != "mouseUp") return std::nullopt;
    if (record.button == "left") return down ? Type::leftDown : Type::leftUp;
    if (record.button == "right") return down ? Type::rightDown : Type::rightUp;
    return std::nullopt;
}

bool isLeft(const StrandMouseClickEvent& record, std::string_view type) {
    return record.type == type && record.button == "left";
}

// Copies the record's texts, or moves them when given the record to take.
template <class Record> std::optional<UIElementInfo> elementOf(Record&& r) {
    if (!r.elementRole || !r.elementFrameX || !r.elementFrameY || !r.elementFrameW || !r.elementFrameH)
        return std::nullopt;
    UIElementInfo info;
    info.role = std::forward<Record>(r).elementRole.value();
    info.subrole = std::forward<Record>(r).elementSubrole;
    info.frame = {{*r.elementFrameX, *r.elementFrameY}, {*r.elementFrameW, *r.elementFrameH}};
    info.title = std::forward<Record>(r).elementTitle;
    info.isClickable = r.elementIsClickable.value_or(false);
    info.applicationName = std::forward<Record>(r).elementAppName;
    return info;
}

// Stable, and free for the usual list that is in order already.
template <class T, class Time> void sortByTime(std::vector<T>& items, Time time) {
    const auto earlier = [&](const T& a, const T& b) { return time(a) < time(b); };
    if (!std::is_sorted(items.begin(), items.end(), earlier)) std::stable_sort(items.begin(), items.end(), earlier);
}

KeyboardEventData::ModifierFlags modifierFlags(const std::vector<std::string>& names) {
    using Flags = KeyboardEventData::ModifierFlags;
    Flags flags;
    for (const std::string& name : names) {
        if (name == "shift") flags.insert(Flags::shift);
        else if (name == "control") flags.insert(Flags::control);
        else if (name == "option") flags.insert(Flags::option);
        else if (name == "command") flags.insert(Flags::command);
        // "function", "capsLock" and unknown names have no flag.
    }
    return flags;
}

}  // namespace

bool canNormalizePositions(const StrandRecordingMetadata& metadata) {
    return metadata.display.widthPx > 0 && metadata.display.heightPx > 0;
}

double eventStreamSeconds(int64_t processTimeMs, int64_t sessionStartMs) {
    // 128-bit, so that damaged files with far-apart times cannot overflow the difference.
    const __int128 difference = static_cast<__int128>(processTimeMs) - sessionStartMs;
    return static_cast<double>(difference) / 1000;
}

std::optional<UIElementInfo> elementInfo(const StrandMouseClickEvent& record) { return elementOf(record); }
std::optional<UIElementInfo> elementInfo(const StrandUIStateEvent& record) { return elementOf(record); }

EventStreamAdapter::EventStreamAdapter(const std::vector<StrandMouseMoveEvent>& mouseMoves,
                                       const std::vector<StrandMouseClickEvent>& mouseClicks,
                                       const std::vector<StrandKeystrokeEvent>& keystrokes,
                                       const StrandRecordingMetadata& metadata, double duration, double frameRate)
    : m_duration(duration), m_frameRate(frameRate) {
    build(mouseMoves, mouseClicks, keystrokes, metadata);
}

EventStreamAdapter::EventStreamAdapter(const std::vector<EventStreamMovePoint>& mouseMoves,
                                       const std::vector<StrandMouseClickEvent>& mouseClicks,
                                       const std::vector<StrandKeystrokeEvent>& keystrokes,
                                       const StrandRecordingMetadata& metadata, double duration, double frameRate)
    : m_duration(duration), m_frameRate(frameRate) {
    build(mouseMoves, mouseClicks, keystrokes, metadata);
}

template <class Move>
void EventStreamAdapter::build(const std::vector<Move>& mouseMoves, const std::vector<StrandMouseClickEvent>& mouseClicks,
                               const std::vector<StrandKeystrokeEvent>& keystrokes,
                               const StrandRecordingMetadata& metadata) {
    if (!canNormalizePositions(metadata)) return;
    const Normalizer normalize{static_cast<double>(metadata.display.widthPx),
                               static_cast<double>(metadata.display.heightPx)};
    const int64_t start = metadata.processTimeStartMs;

    m_mouseMovesData.reserve(mouseMoves.size());
    adviseHugePages(m_mouseMovesData.data(), mouseMoves.size() * sizeof(MousePositionData));
    for (const auto& move : mouseMoves)
        m_mouseMovesData.push_back({eventStreamSeconds(move.processTimeMs, start), normalize(move.x, move.y),
                                    std::nullopt, std::nullopt});

    m_dragEventsData = synthesizeDragEvents(mouseClicks, mouseMoves, normalize.width, normalize.height, start);

    m_mouseClicksData.reserve(mouseClicks.size());
    for (const auto& record : mouseClicks) {
        const auto type = clickType(record);
        if (!type) continue;
        m_mouseClicksData.push_back({eventStreamSeconds(record.processTimeMs, start), normalize(record.x, record.y),
                                     *type, normalizedAppIdentifier(record.elementAppName), elementOf(record)});
    }

    m_keyboardEventsData.reserve(keystrokes.size());
    for (const auto& record : keystrokes) {
        KeyboardEventData key;
        key.time = eventStreamSeconds(record.processTimeMs, start);
        key.keyCode = record.keyCode.value_or(0);
        key.eventType = record.type == "keyDown" ? KeyboardEventData::EventType::keyDown
                                                 : KeyboardEventData::EventType::keyUp;
        key.modifiers = modifierFlags(record.activeModifiers);
        key.character = record.character;
        m_keyboardEventsData.push_back(std::move(key));
    }

    // A clock step or a damaged file can leave a record out of place; everything downstream reads
    // the lists as time series. Records of equal time keep their file order.
    sortByTime(m_mouseMovesData, [](const MousePositionData& p) { return p.time; });
    sortByTime(m_mouseClicksData, [](const ClickEventData& c) { return c.time; });
    sortByTime(m_keyboardEventsData, [](const KeyboardEventData& k) { return k.time; });
    sortByTime(m_dragEventsData, [](const DragEventData& d) { return d.startTime; });
}

namespace {

template <class Move>
std::vector<DragEventData> synthesizeDrags(const std::vector<StrandMouseClickEvent>& clicks,
                                           const std::vector<Move>& moves, double displayWidth,
                                           double displayHeight, int64_t sessionStartMs) {
    std::vector<DragEventData> drags;
    const Normalizer normalize{displayWidth, displayHeight};

    // For each record, the index of the first left release after it (or none), in one backward pass.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> nextLeftUp(clicks.size(), kNone);
    for (std::size_t i = clicks.size(); i-- > 1;)
        nextLeftUp[i - 1] = isLeft(clicks[i], "mouseUp") ? i : nextLeftUp[i];

    // Moves by time, ties in file order. Written files are already in time order: then no copy.
    std::vector<uint32_t> byTime;
    const bool inTimeOrder = std::is_sorted(moves.begin(), moves.end(), [](const auto& a, const auto& b) {
        return a.processTimeMs < b.processTimeMs;
    });
    if (!inTimeOrder) {
        byTime.resize(moves.size());
        std::iota(byTime.begin(), byTime.end(), 0u);
        std::stable_sort(byTime.begin(), byTime.end(),
                         [&](uint32_t a, uint32_t b) { return moves[a].processTimeMs < moves[b].processTimeMs; });
    }
    auto moveAt = [&](std::size_t rank) -> std::size_t { return inTimeOrder ? rank : byTime[rank]; };
    auto firstRankNotBefore = [&](int64_t ms) {   // first rank whose time is >= ms
        std::size_t lo = 0, hi = moves.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (moves[moveAt(mid)].processTimeMs < ms) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    };
    auto firstRankAfter = [&](int64_t ms) {   // first rank whose time is > ms
        std::size_t lo = 0, hi = moves.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (moves[moveAt(mid)].processTimeMs <= ms) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    };

    for (std::size_t a = 0; a < clicks.size(); ++a) {
        const auto& press = clicks[a];
        if (!isLeft(press, "mouseDown") || nextLeftUp[a] == kNone) continue;
        const auto& release = clicks[nextLeftUp[a]];
        const std::size_t from = firstRankNotBefore(press.processTimeMs);
        const std::size_t to = firstRankAfter(release.processTimeMs);
        if (to < from + 2) continue;   // fewer than 2 moves between them

        const NormalizedPoint pressPoint = normalize(press.x, press.y);
        double farthest = 0;
        std::size_t lastInFileOrder = moveAt(from);
        for (std::size_t rank = from; rank < to; ++rank) {
            const std::size_t index = moveAt(rank);
            const NormalizedPoint p = normalize(moves[index].x, moves[index].y);
            const double dx = p.x - pressPoint.x;
            const double dy = p.y - pressPoint.y;
            farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy));
            lastInFileOrder = std::max(lastInFileOrder, index);
        }
        if (farthest < kMinimumDragDistance) continue;
        const auto& last = moves[lastInFileOrder];
        drags.push_back({eventStreamSeconds(press.processTimeMs, sessionStartMs),
                         eventStreamSeconds(release.processTimeMs, sessionStartMs), pressPoint,
                         normalize(last.x, last.y), DragEventData::DragType::selection});
    }
    return drags;
}

}  // namespace

std::vector<DragEventData> EventStreamAdapter::synthesizeDragEvents(const std::vector<StrandMouseClickEvent>& clicks,
                                                                    const std::vector<StrandMouseMoveEvent>& moves,
                                                                    double displayWidth, double displayHeight,
                                                                    int64_t sessionStartMs) {
    return synthesizeDrags(clicks, moves, displayWidth, displayHeight, sessionStartMs);
}

std::vector<DragEventData> EventStreamAdapter::synthesizeDragEvents(const std::vector<StrandMouseClickEvent>& clicks,
                                                                    const std::vector<EventStreamMovePoint>& moves,
                                                                    double displayWidth, double displayHeight,
                                                                    int64_t sessionStartMs) {
    return synthesizeDrags(clicks, moves, displayWidth, displayHeight, sessionStartMs);
}

namespace {

template <class Records>
std::vector<UIStateSample> samplesOf(Records&& records, const StrandRecordingMetadata& metadata, const UuidSource& newId) {
    std::vector<UIStateSample> out;
    if (!canNormalizePositions(metadata)) return out;
    const double width = static_cast<double>(metadata.display.widthPx);
    const double height = static_cast<double>(metadata.display.heightPx);
    const double scale = metadata.display.scaleFactor;
    out.reserve(records.size());
    for (auto& record : records) {
        UIStateSample sample;
        sample.id = newId();
        sample.timestamp = eventStreamSeconds(record.processTimeMs, metadata.processTimeStartMs);
        sample.cursorPosition = {record.cursorX * scale / width, 1 - record.cursorY * scale / height};
        if constexpr (std::is_const_v<std::remove_reference_t<decltype(record)>>) sample.elementInfo = elementOf(record);
        else sample.elementInfo = elementOf(std::move(record));
        if (record.caretX && record.caretY && record.caretW && record.caretH)
            sample.caretBounds = Rect{{*record.caretX, *record.caretY}, {*record.caretW, *record.caretH}};
        out.push_back(std::move(sample));
    }
    sortByTime(out, [](const UIStateSample& sample) { return sample.timestamp; });
    return out;
}

}  // namespace

std::vector<UIStateSample> uiStateSamples(const std::vector<StrandUIStateEvent>& records,
                                          const StrandRecordingMetadata& metadata, const UuidSource& newId) {
    return samplesOf(records, metadata, newId);
}

std::vector<UIStateSample> uiStateSamples(std::vector<StrandUIStateEvent>&& records,
                                          const StrandRecordingMetadata& metadata, const UuidSource& newId) {
    auto out = samplesOf(records, metadata, newId);
    std::vector<StrandUIStateEvent>().swap(records);
    return out;
}

}  // namespace vorlane
