#include "Generators/SmartGeneration/Analysis/IntentClassifier.h"

#include "Generators/SmartGeneration/AppIdentifier.h"
#include "Platform/Text/UnicodeText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace vorlane::IntentClassifier {

namespace {

constexpr double kShortestGap = 0.01;              // s; gaps this short or shorter stay unfilled
constexpr double kTypingAppMargin = 0.5;           // s around a typing session searched for its application
constexpr double kCaretLow = -0.1;                 // a caret rectangle must lie within these bounds
constexpr double kCaretHigh = 1.1;
constexpr double kContextChangeThreshold = 3.0;    // area ratio
constexpr NormalizedPoint kFrameCentre{0.5, 0.5};

constexpr float kTypingOneKey = 0.5f;
constexpr float kTypingFewKeys = 0.7f;
constexpr float kTypingManyKeys = 0.9f;
constexpr float kDraggingConfidence = 0.95f;
constexpr float kScrollingConfidence = 0.9f;
constexpr float kSwitchingConfidence = 0.85f;
constexpr float kClickingConfidence = 0.9f;
constexpr float kNavigatingConfidence = 0.9f;
constexpr float kIdleConfidence = 0.8f;

// Classic names first, then the identifiers and application names of the same kinds of program on
// Linux (desktop-file identifiers, WM_CLASS values and accessibility application names).
constexpr std::array<std::string_view, 18> kTerminalKeywords{
    "terminal", "iterm",   "warp",  "alacritty", "wezterm", "hyper",   "konsole", "xterm",  "kitty",  "tilix",
    "terminator", "rxvt",  "guake", "yakuake",   "kgx",     "org.gnome.console", "ptyxis", "ghostty",
};
constexpr std::array<std::string_view, 43> kCodeEditorKeywords{
    "xcode",      "visual studio code", "vscode",       "code",         "codium",     "cursor",
    "zed",        "sublime",            "nova",         "jetbrains",    "intellij",   "pycharm",
    "goland",     "clion",              "rider",        "kate",         "kwrite",     "kdevelop",
    "gedit",      "texteditor",         "text-editor",  "text editor",  "org.x.editor", "mousepad",
    "pluma",      "featherpad",         "leafpad",      "geany",        "emacs",      "vim",
    "neovide",    "qtcreator",          "org.gnome.builder", "gnome-builder", "eclipse", "netbeans",
    "lapce",      "android-studio",     "webstorm",     "phpstorm",     "rubymine",   "lite-xl",
    "pulsar",
};
constexpr std::array<std::string_view, 17> kRichTextKeywords{
    "word",   "pages",      "writer",  "notes",  "notion",  "craft",  "obsidian", "rich", "document",
    "libreoffice", "soffice", "onlyoffice", "gnote", "joplin", "logseq", "zettlr", "typora",
};

IntentSpan idleSpan(double start, double end, NormalizedPoint focus) {
    return IntentSpan{start, end, UserIntent::of(UserIntent::Kind::idle), kIdleConfidence, focus, std::nullopt,
                      std::nullopt};
}

bool isPlainKeyDown(const UnifiedEvent& event) {
    const KeyboardEventData* key = event.keyDown();
    if (!key) return false;
    using Flags = KeyboardEventData::ModifierFlags;
    return !key->modifiers.contains(Flags::control) && !key->modifiers.contains(Flags::option) &&
           !key->modifiers.contains(Flags::command);
}

// The sample closest in time; the earlier one in the list on a tie.
const UIStateSample* nearestUISample(double time, const std::vector<UIStateSample>& samples) {
    const UIStateSample* nearest = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (const UIStateSample& sample : samples) {
        const double difference = std::abs(sample.timestamp - time);
        if (!nearest || difference < best) {
            nearest = &sample;
            best = difference;
        }
    }
    return nearest;
}

NormalizedPoint typingFocusPosition(double typingStart, const EventTimeline& timeline, const UIStateSample* nearest) {
    if (nearest && nearest->caretBounds) {
        const Rect& caret = *nearest->caretBounds;
        if (caret.minX() >= kCaretLow && caret.minY() >= kCaretLow && caret.maxX() <= kCaretHigh &&
            caret.maxY() <= kCaretHigh)
            return {caret.midX(), caret.midY()};
    }
    if (nearest) {
        const Point p = nearest->cursorPosition;
        if (p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1) return {p.x, p.y};
    }
    return timeline.lastMousePosition(typingStart).value_or(kFrameCentre);
}

bool containsAnyKeyword(std::initializer_list<const std::string*> texts, std::span<const std::string_view> keywords) {
    for (const std::string* text : texts)
        for (const std::string_view keyword : keywords)
            if (text->find(keyword) != std::string::npos) return true;
    return false;
}

TypingContext inferTypingContext(double typingStart, double typingEnd, const EventTimeline& timeline,
                                 const UIStateSample* nearest) {
    const auto lowered = [](const std::optional<std::string>& text) {
        return text ? UnicodeText::lowercased(*text) : std::string();
    };
    std::string role;
    std::string subrole;
    std::string applicationName;
    if (nearest && nearest->elementInfo) {
        role = UnicodeText::lowercased(nearest->elementInfo->role);
        subrole = lowered(nearest->elementInfo->subrole);
        applicationName = lowered(nearest->elementInfo->applicationName);
    }

    std::string bundle;
    for (const UnifiedEvent& event : timeline.events(std::max(0.0, typingStart - kTypingAppMargin),
                                                     std::min(typingEnd + kTypingAppMargin, timeline.duration()))) {
        if (event.metadata.appBundleID) {
            bundle = UnicodeText::lowercased(*event.metadata.appBundleID);
            break;
        }
    }

    if (role == "axtextfield" || role == "axsearchfield" || role == "axsecuretextfield" || role == "axcombobox")
        return TypingContext::textField;
    if (containsAnyKeyword({&bundle, &applicationName}, kTerminalKeywords)) return TypingContext::terminal;
    if (containsAnyKeyword({&bundle, &applicationName}, kCodeEditorKeywords)) return TypingContext::codeEditor;
    if (role == "axtextarea") {
        return containsAnyKeyword({&bundle, &applicationName, &subrole}, kRichTextKeywords)
                   ? TypingContext::richTextEditor
                   : TypingContext::codeEditor;
    }
    return TypingContext::textField;
}

std::vector<IntentSpan> detectTypingSpans(const EventTimeline& timeline, const std::vector<UIStateSample>& samples,
                                          const IntentClassificationSettings& settings) {
    std::vector<const UnifiedEvent*> keys;
    for (const UnifiedEvent& event : timeline.events())
        if (isPlainKeyDown(event)) keys.push_back(&event);

    std::vector<IntentSpan> spans;
    std::size_t sessionStart = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const bool lastOfSession =
            i + 1 == keys.size() || !(keys[i + 1]->time - keys[i]->time <= settings.typingSessionTimeout);
        if (!lastOfSession) continue;

        const double s = keys[sessionStart]->time;
        const double e = keys[i]->time;
        const std::size_t count = i - sessionStart + 1;
        const UIStateSample* nearest = nearestUISample(s, samples);
        spans.push_back(IntentSpan{
            std::max(0.0, s - settings.typingAnticipation),
            e,
            UserIntent::typing(inferTypingContext(s, e, timeline, nearest)),
            count == 1 ? kTypingOneKey : count <= 3 ? kTypingFewKeys : kTypingManyKeys,
            typingFocusPosition(s, timeline, nearest),
            nearest ? nearest->elementInfo : std::nullopt,
            std::nullopt,
        });
        sessionStart = i + 1;
    }
    return spans;
}

std::vector<IntentSpan> detectDraggingSpans(const EventTimeline& timeline,
                                            const IntentClassificationSettings& settings) {
    std::vector<IntentSpan> spans;
    for (const UnifiedEvent& event : timeline.events()) {
        const DragEventData* drag = event.dragStart();
        if (!drag) continue;
        spans.push_back(IntentSpan{std::max(0.0, drag->startTime - settings.dragAnticipation), drag->endTime,
                                   UserIntent::dragging(dragContext(drag->dragType)), kDraggingConfidence,
                                   drag->startPosition, std::nullopt, std::nullopt});
    }
    return spans;
}

std::vector<IntentSpan> detectScrollingSpans(const EventTimeline& timeline,
                                             const IntentClassificationSettings& settings) {
    std::vector<const UnifiedEvent*> scrolls;
    for (const UnifiedEvent& event : timeline.events())
        if (event.scroll()) scrolls.push_back(&event);

    std::vector<IntentSpan> spans;
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < scrolls.size(); ++i) {
        const bool lastOfRun = i + 1 == scrolls.size() || !(scrolls[i + 1]->time - scrolls[i]->time <= settings.scrollMergeGap);
        if (!lastOfRun) continue;
        const double start = std::max(0.0, scrolls[runStart]->time - settings.scrollAnticipation);
        // A run that ends before the anticipation would end before it starts: it becomes a point.
        const double end = std::max(start, scrolls[i]->time - settings.scrollAnticipation);
        spans.push_back(IntentSpan{start, end, UserIntent::of(UserIntent::Kind::scrolling), kScrollingConfidence,
                                   scrolls[runStart]->position, std::nullopt, std::nullopt});
        runStart = i + 1;
    }
    return spans;
}

std::vector<IntentSpan> detectSwitchingSpans(const EventTimeline& timeline,
                                             const IntentClassificationSettings& settings) {
    std::vector<IntentSpan> spans;
    std::optional<std::string> current;
    double lastSwitch = std::numeric_limits<double>::lowest();
    for (const UnifiedEvent& event : timeline.events()) {
        std::optional<std::string> id = eventAppIdentifier(event);
        if (!id) continue;
        // Equal normalised identifiers are equivalent; the full comparison is only needed otherwise.
        if (current && *current != *id && !appIdentifiersEquivalent(*current, *id)) {
            const double t = event.time;
            if (t - lastSwitch > 0.5 * settings.pointSpanDuration) {
                spans.push_back(IntentSpan{
                    std::max(0.0, t - settings.pointSpanDuration - settings.switchAnticipation),
                    t + settings.pointSpanDuration - settings.switchAnticipation,
                    UserIntent::of(UserIntent::Kind::switching), kSwitchingConfidence, event.position, std::nullopt,
                    std::nullopt});
                lastSwitch = t;
            }
        }
        current = std::move(id);
    }
    return spans;
}

std::optional<UIStateSample::ContextChange> detectPostClickChange(double clickTime,
                                                                   const std::vector<UIStateSample>& samples,
                                                                   const IntentClassificationSettings& settings) {
    const UIStateSample* before = nullptr;
    const UIStateSample* after = nullptr;
    for (const UIStateSample& sample : samples) {
        if (sample.timestamp <= clickTime && (!before || sample.timestamp > before->timestamp)) before = &sample;
        if (sample.timestamp > clickTime && sample.timestamp <= clickTime + settings.contextChangeWindow &&
            (!after || sample.timestamp < after->timestamp))
            after = &sample;
    }
    if (!before || !after) return std::nullopt;

    const auto appOf = [](const UIStateSample& sample) -> std::optional<std::string> {
        if (!sample.elementInfo) return std::nullopt;
        return normalizedAppIdentifier(sample.elementInfo->applicationName);
    };
    const std::optional<std::string> beforeApp = appOf(*before);
    const std::optional<std::string> afterApp = appOf(*after);
    // The click led into another application: what changed there was not caused in this one.
    if (beforeApp && afterApp && !appIdentifiersEquivalent(*beforeApp, *afterApp)) return std::nullopt;

    UIStateSample::ContextChange change = after->detectContextChange(*before, kContextChangeThreshold);
    if (change.kind == UIStateSample::ContextChange::Kind::none) return std::nullopt;
    return change;
}

void emitClickGroup(const std::vector<const UnifiedEvent*>& group, const std::vector<UIStateSample>& samples,
                    const IntentClassificationSettings& settings, std::vector<IntentSpan>& spans) {
    const std::size_t n = group.size();
    const auto minimum = static_cast<std::size_t>(std::max<int64_t>(2, settings.navigatingMinClicks));
    if (n >= minimum) {
        double x = 0;
        double y = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double weight = static_cast<double>(i + 1);   // later clicks weigh more
            x += weight * group[i]->position.x;
            y += weight * group[i]->position.y;
        }
        const double total = static_cast<double>(n * (n + 1)) / 2;
        const UnifiedEvent& last = *group.back();
        spans.push_back(IntentSpan{std::max(0.0, group.front()->time - settings.clickAnticipation),
                                   last.time + settings.pointSpanDuration,
                                   UserIntent::of(UserIntent::Kind::navigating), kNavigatingConfidence,
                                   {x / total, y / total}, last.metadata.elementInfo,
                                   detectPostClickChange(last.time, samples, settings)});
        return;
    }
    for (const UnifiedEvent* click : group) {
        spans.push_back(IntentSpan{std::max(0.0, click->time - settings.clickAnticipation),
                                   click->time + settings.pointSpanDuration - settings.clickAnticipation,
                                   UserIntent::of(UserIntent::Kind::clicking), kClickingConfidence, click->position,
                                   click->metadata.elementInfo, detectPostClickChange(click->time, samples, settings)});
    }
}

struct ClosedRange {
    double lower = 0;
    double upper = 0;
};

std::vector<IntentSpan> detectClickSpans(const EventTimeline& timeline, const std::vector<ClosedRange>& excluded,
                                         const std::vector<UIStateSample>& samples,
                                         const IntentClassificationSettings& settings) {
    std::vector<const UnifiedEvent*> clicks;
    for (const UnifiedEvent& event : timeline.events()) {
        const ClickEventData* click = event.click();
        if (!click || click->clickType != ClickEventData::ClickType::leftDown) continue;
        const bool inExcluded = std::any_of(excluded.begin(), excluded.end(), [&](const ClosedRange& range) {
            return event.time >= range.lower && event.time <= range.upper;
        });
        if (!inExcluded) clicks.push_back(&event);
    }

    std::vector<IntentSpan> spans;
    std::vector<const UnifiedEvent*> group;
    for (const UnifiedEvent* click : clicks) {
        if (!group.empty()) {
            const UnifiedEvent& previous = *group.back();
            const bool joins = click->time - previous.time <= settings.navigatingClickWindow &&
                               std::hypot(click->position.x - previous.position.x,
                                          click->position.y - previous.position.y) <= settings.navigatingClickDistance;
            if (!joins) {
                emitClickGroup(group, samples, settings, spans);
                group.clear();
            }
        }
        group.push_back(click);
    }
    if (!group.empty()) emitClickGroup(group, samples, settings, spans);
    return spans;
}

// Same family: typing in the same context, any two drags, clicking with navigating, reading with
// reading, scrolling with scrolling. Switching and idle spans never stretch.
bool sameFamily(const UserIntent& a, const UserIntent& b) {
    using Kind = UserIntent::Kind;
    const auto isClick = [](Kind k) { return k == Kind::clicking || k == Kind::navigating; };
    switch (a.kind) {
        case Kind::typing: return b.kind == Kind::typing && a.typingContext == b.typingContext;
        case Kind::dragging: return b.kind == Kind::dragging;
        case Kind::clicking:
        case Kind::navigating: return isClick(b.kind);
        case Kind::reading: return b.kind == Kind::reading;
        case Kind::scrolling: return b.kind == Kind::scrolling;
        case Kind::switching:
        case Kind::idle: return false;
    }
    return false;
}

}  // namespace

std::span<const std::string_view> terminalKeywords() { return kTerminalKeywords; }
std::span<const std::string_view> codeEditorKeywords() { return kCodeEditorKeywords; }
std::span<const std::string_view> richTextKeywords() { return kRichTextKeywords; }

std::vector<IntentSpan> resolveOverlaps(std::vector<IntentSpan> spans) {
    if (spans.size() < 2) return spans;
    std::vector<IntentSpan> kept;
    kept.reserve(spans.size());
    kept.push_back(std::move(spans.front()));
    for (std::size_t i = 1; i < spans.size(); ++i) {
        IntentSpan& span = spans[i];
        const double previousEnd = kept.back().endTime;
        if (previousEnd <= span.startTime) {
            kept.push_back(std::move(span));
        } else if (previousEnd < span.endTime) {
            span.startTime = previousEnd;
            kept.push_back(std::move(span));
        }
        // Otherwise the span lies within the one before and is dropped.
    }
    return kept;
}

std::vector<IntentSpan> fillGaps(std::vector<IntentSpan> spans, double durationSeconds,
                                 const IntentClassificationSettings& settings) {
    if (spans.empty()) return {idleSpan(0, durationSeconds, kFrameCentre)};
    std::vector<IntentSpan> out;
    out.reserve(spans.size() * 2 + 1);
    double cursor = 0;
    for (IntentSpan& span : spans) {
        const double gap = span.startTime - cursor;
        if (gap > kShortestGap) {
            const bool stretch = gap <= settings.continuationGapThreshold && !out.empty() &&
                                 sameFamily(out.back().intent, span.intent) &&
                                 std::hypot(out.back().focusPosition.x - span.focusPosition.x,
                                            out.back().focusPosition.y - span.focusPosition.y) <
                                     settings.continuationMaxDistance;
            if (stretch)
                out.back().endTime = span.startTime;
            else
                out.push_back(idleSpan(cursor, span.startTime, out.empty() ? kFrameCentre : out.back().focusPosition));
        }
        cursor = span.endTime;
        out.push_back(std::move(span));
    }
    if (durationSeconds - cursor > kShortestGap)
        out.push_back(idleSpan(cursor, durationSeconds, out.back().focusPosition));
    return out;
}

std::vector<IntentSpan> classify(const EventTimeline& timeline, const std::vector<UIStateSample>& uiStateSamples,
                                 const IntentClassificationSettings& settings) {
    const double duration = timeline.duration();
    if (!(duration > 0)) return {};
    const auto& events = timeline.events();
    if (std::none_of(events.begin(), events.end(), [](const UnifiedEvent& e) { return e.isActionable(); }))
        return {idleSpan(0, duration, kFrameCentre)};

    std::vector<IntentSpan> typing = detectTypingSpans(timeline, uiStateSamples, settings);
    std::vector<IntentSpan> dragging = detectDraggingSpans(timeline, settings);
    std::vector<IntentSpan> scrolling = detectScrollingSpans(timeline, settings);
    std::vector<IntentSpan> switching = detectSwitchingSpans(timeline, settings);

    std::vector<ClosedRange> excluded;
    excluded.reserve(typing.size() + dragging.size());
    for (const auto* list : {&typing, &dragging})
        for (const IntentSpan& span : *list)
            excluded.push_back({std::min(span.startTime, span.endTime), std::max(span.startTime, span.endTime)});
    std::vector<IntentSpan> clicks = detectClickSpans(timeline, excluded, uiStateSamples, settings);

    std::vector<IntentSpan> all;
    all.reserve(typing.size() + dragging.size() + scrolling.size() + switching.size() + clicks.size());
    for (auto* list : {&typing, &dragging, &scrolling, &switching, &clicks})
        std::move(list->begin(), list->end(), std::back_inserter(all));
    std::stable_sort(all.begin(), all.end(),
                     [](const IntentSpan& a, const IntentSpan& b) { return a.startTime < b.startTime; });

    return fillGaps(resolveOverlaps(std::move(all)), duration, settings);
}

}  // namespace vorlane::IntentClassifier
