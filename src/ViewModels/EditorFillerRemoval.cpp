#include "ViewModels/EditorFillerRemoval.h"

#include "Render/Audio/EnergyProfile.h"
#include "Render/Audio/FillerPlan.h"
#include "Render/Audio/HeldSounds.h"
#include "Render/Audio/WordRecognizer.h"
#include "Voice/NarrationAudio.h"

#include <algorithm>

namespace vorlane {

namespace {

// Fixed English lines: the result of a run is not translated.
constexpr const char* kNoMicrophone = "Record with a microphone to find filler sounds.";
constexpr const char* kUnreadable = "The microphone recording couldn't be read.";
constexpr const char* kNoRecognition =
    "Speech recognition isn't available, so only long pauses were shortened. Install the English speech model "
    "(pocketsphinx-en-us) to find filler sounds.";
// A generation that started while the narration was measured owns the timeline until it ends; the
// cuts are not written behind its back (its result would silently drop them).
constexpr const char* kBusy = "Filler sounds can't be removed while zooms are being generated. Try again afterwards.";

constexpr double kEnergyWindow = 0.02;   // seconds

// What the background work found in the narration.
struct NarrationMeasures {
    std::optional<std::vector<RecognizedWord>> words;   // none: recognition unavailable or failed
    std::vector<TimeRange> voicedRuns;
    std::vector<TimeRange> heldSounds;
    bool readable = true;
};

NarrationMeasures measureNarration(const WordRecognizing& recognizer, const std::filesystem::path& narration) {
    NarrationMeasures measures;
    try {
        measures.words = recognizer.words(narration);
    } catch (...) {
        // An unreadable file shows again in the measurements; a recogniser that fails counts as
        // one that is not available.
        measures.words.reset();
    }
    try {
        const EnergyProfile energy = EnergyProfile::measure(narration, kEnergyWindow);
        measures.voicedRuns = energy.voicedRuns();
        measures.heldSounds = HeldSounds::measure(narration);
    } catch (...) {
        measures.readable = false;
    }
    return measures;
}

}  // namespace

EditorFillerRemoval::EditorFillerRemoval(EditorDocument& document, const EditorNarration& narration, EditorPorts& ports)
    : m_document(document), m_narration(narration), m_ports(ports), m_self(std::make_shared<EditorFillerRemoval*>(this)) {}

EditorFillerRemoval::~EditorFillerRemoval() { *m_self = nullptr; }

void EditorFillerRemoval::run(std::shared_ptr<const WordRecognizing> recognizer, std::function<void(std::string)> done) {
    const std::optional<std::filesystem::path> narration = m_narration.narrationURL();
    if (!narration) {
        done(kNoMicrophone);
        return;
    }
    std::weak_ptr<EditorFillerRemoval*> self = m_self;
    auto work = [self, recognizer = std::move(recognizer), narration = *narration,
                 done = std::move(done)]() -> std::function<void()> {
        auto measures = std::make_shared<NarrationMeasures>(measureNarration(*recognizer, narration));
        return [self, measures, done] {
            auto alive = self.lock();
            if (!alive || !*alive) return done({});
            EditorDocument& document = (*alive)->m_document;
            if (!measures->readable) return done(kUnreadable);
            if (document.editsBlocked()) return done(kBusy);

            // The trim window and the cut track as they are now: edits made meanwhile stay.
            const TimeRange window = NarrationAudio::trimWindow(document.project().timeline);
            const std::vector<CutSegment> plan =
                window.lower <= window.upper
                    ? FillerPlan::cuts(measures->words, measures->voicedRuns, measures->heldSounds, window)
                    : std::vector<CutSegment>{};
            const CutTrack* existing = document.project().timeline.cuts();
            CutTrack track = existing ? *existing : CutTrack::make();
            track.replaceDetected(plan);
            // Without a track of its own the timeline gains one even when nothing was found.
            if (!existing || !(track == *existing)) {
                document.beginStep();
                document.change([&](VorlaneProject& p) { p.timeline.setCutTrack(std::move(track)); });
                document.markUnsaved();
                document.refreshPreviewForTimeline();
            }

            if (!measures->words) return done(kNoRecognition);
            // The plan's own counts: a planned cut fused into a manual one still counts.
            const auto fillers = std::ranges::count(plan, CutReason::filler, &CutSegment::reason);
            const auto pauses = std::ranges::count(plan, CutReason::pause, &CutSegment::reason);
            double saved = 0;
            for (const CutSegment& cut : plan) saved += cut.endTime - cut.startTime;
            done(FillerReport::text(static_cast<int>(fillers), static_cast<int>(pauses), saved));
        };
    };
    if (m_ports.executor) {
        m_ports.executor->run(std::move(work));
    } else {
        work()();
    }
}

void EditorFillerRemoval::restoreAllCuts() {
    if (m_document.editsBlocked()) return;
    const CutTrack* existing = m_document.project().timeline.cuts();
    if (!existing || existing->segments.empty()) return;
    m_document.beginStep();
    CutTrack track = *existing;
    for (const CutSegment& cut : existing->segments) track.remove(cut.id);
    m_document.change([&](VorlaneProject& p) { p.timeline.setCutTrack(std::move(track)); });
    const SegmentSelection before = m_document.selection();
    for (const SegmentIdentifier& selected : before.segments) {
        if (selected.trackType != TrackType::cuts) continue;
        SegmentSelection pruned = m_document.selection();
        pruned.remove(selected.id);
        m_document.setSelection(std::move(pruned));
    }
    m_document.markUnsaved();
    m_document.refreshPreviewForTimeline();
}

}  // namespace vorlane
