#include "Views/Inspector/CaptionSection.h"

#include "ViewModels/Editor/CaptionsController.h"
#include "Views/Inspector/CaptionTextEditor.h"

#include <QPointer>

#include <algorithm>

namespace vorlane {

CaptionTextEditor* makeCaptionSection(const Timeline& timeline, const Uuid& segmentID, CaptionsController* captions,
                                      QWidget* parent) {
    const CaptionTrack* track = timeline.captionTrack();
    if (!track) return nullptr;
    const auto caption = std::ranges::find(track->segments, segmentID, &CaptionSegment::id);
    if (caption == track->segments.end()) return nullptr;
    QPointer<CaptionsController> controller(captions);
    auto* editor = new CaptionTextEditor(*caption, [controller, segmentID](const std::string& hinglish, const std::string& english) {
        if (controller) controller->updateText(segmentID, hinglish, english);
    }, parent);
    editor->setObjectName(QString::fromStdString("captionEditor-" + segmentID.toString()));
    return editor;
}

}  // namespace vorlane
