#pragma once

// How the inspector's segment editors reach one segment of the edit. A binding reads the segment
// afresh from the timeline at every get, and writes a change by offering it to the segment's own
// track: only a change the track accepts writes the whole timeline back and then tells the editor
// screen (onSegmentChange); a refused change is dropped without a trace. A segment that has gone
// since the binding was made reads as a placeholder (masks and highlights: the segment as it was
// found), whose writes the track always refuses.
//
// Camera, cursor and keystroke segments are looked for in the first track of their kind only; audio
// segments in every audio track (microphone and system audio), the first that holds the id.
//
// Main thread.

#include "Timeline/Timeline.h"

#include <functional>
#include <optional>
#include <string>

namespace vorlane {

// The edit as the inspector's creator hands it over: read it, write a whole changed value back.
struct TimelineBinding {
    std::function<Timeline()> get;
    std::function<void(Timeline)> set;
};

template <class Value> struct ValueBinding {
    std::function<Value()> get;
    std::function<void(const Value&)> set;
};

// Writes through a copy of the binding: the write may lead to a refresh of the view that holds the
// binding, which then replaces it while its setter would still be running.
template <class Value> void writeThrough(ValueBinding<Value> binding, const Value& value) { binding.set(value); }

// What every binding is made from; copied into each binding when it is made.
struct SegmentBindingSource {
    TimelineBinding timeline;
    std::function<void()> onSegmentChange;   // optional
};

std::optional<ValueBinding<CameraSegment>> cameraSegmentBinding(const SegmentBindingSource& source, const Uuid& id);
std::optional<ValueBinding<CursorSegment>> cursorSegmentBinding(const SegmentBindingSource& source, const Uuid& id);
std::optional<ValueBinding<KeystrokeSegment>> keystrokeSegmentBinding(const SegmentBindingSource& source,
                                                                      const Uuid& id);
std::optional<ValueBinding<AudioSegment>> audioSegmentBinding(const SegmentBindingSource& source, const Uuid& id);
// `kind` highlight selects the first highlight track; any other kind the first mask track.
std::optional<ValueBinding<RegionSegment>> regionSegmentBinding(const SegmentBindingSource& source, const Uuid& id,
                                                                TrackType kind);

// The values a binding reads when its segment has gone; each has a new random id.
CameraSegment placeholderCameraSegment();
CursorSegment placeholderCursorSegment();
KeystrokeSegment placeholderKeystrokeSegment();
AudioSegment placeholderAudioSegment();

// The name of a kind of track in the chosen language ("Zoom", "Cursor", …); captions are always
// "Caption".
std::string trackName(TrackType type);

}  // namespace vorlane
