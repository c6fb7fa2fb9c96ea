#pragma once

// The inspector's section for one selected caption: a CaptionTextEditor for it whose commits go to
// the captions controller as one text update. Nothing when the timeline has no caption track or the
// track holds no caption with that id (it was deleted).

#include "Timeline/Timeline.h"

class QWidget;

namespace vorlane {

class CaptionTextEditor;
class CaptionsController;

// `captions` may be missing: commits then change nothing.
CaptionTextEditor* makeCaptionSection(const Timeline& timeline, const Uuid& segmentID, CaptionsController* captions,
                                      QWidget* parent = nullptr);

}  // namespace vorlane
