#pragma once

#include "Core/NormalizedPoint.h"
#include "Generators/RecordedEvents.h"
#include "Models/MouseRecording.h"
#include "Models/UIElementInfo.h"

#include <optional>

namespace vorlane {

// The kind of text area a typing session happened in.
enum class TypingContext { codeEditor, textField, terminal, richTextEditor };

// The kind of a drag; one to one with DragEventData::DragType.
enum class DragContext { selection, move, resize };
DragContext dragContext(DragEventData::DragType type);

// What the user was doing. Typing carries its text area, dragging its kind of drag; the other kinds
// carry nothing, and only the payload of the intent's own kind takes part in equality.
struct UserIntent {
    enum class Kind { typing, dragging, clicking, navigating, reading, scrolling, switching, idle };

    Kind kind = Kind::idle;
    TypingContext typingContext = TypingContext::textField;   // typing only
    DragContext dragContext = DragContext::selection;         // dragging only

    static UserIntent typing(TypingContext context) { return {Kind::typing, context, DragContext::selection}; }
    static UserIntent dragging(DragContext context) { return {Kind::dragging, TypingContext::textField, context}; }
    static UserIntent of(Kind kind) { return {kind, TypingContext::textField, DragContext::selection}; }

    friend bool operator==(const UserIntent& a, const UserIntent& b) {
        if (a.kind != b.kind) return false;
        if (a.kind == Kind::typing) return a.typingContext == b.typingContext;
        if (a.kind == Kind::dragging) return a.dragContext == b.dragContext;
        return true;
    }
};

// What the user was doing over a stretch of the recording and where the camera should look. Made by
// the intent classifier, read by the camera planners; lives for one generation run.
struct IntentSpan {
    double startTime = 0;   // s, on the time base of the event timeline
    double endTime = 0;     // s; not clamped to the recording's duration
    UserIntent intent;
    float confidence = 0;   // 0…1, fixed per detection rule
    NormalizedPoint focusPosition{0.5, 0.5};
    std::optional<UIElementInfo> focusElement;
    // Set only on clicking and navigating spans, and only when the interface changed after the click
    // (never holds the `none` kind).
    std::optional<UIStateSample::ContextChange> contextChange;

    bool operator==(const IntentSpan&) const = default;
};

}  // namespace vorlane
