#include "Generators/SmartGeneration/Analysis/ClassifiedTake.h"

namespace vorlane {

namespace {
constexpr double kSmoothingTension = 0.2;   // Catmull-Rom tension of the pointer path both modes read
}  // namespace

ClassifiedTake::ClassifiedTake(const MouseDataSource& source, const std::vector<UIStateSample>& uiStateSamples,
                               const IntentClassificationSettings& settings)
    : smoothed(source, std::nullopt, kSmoothingTension),
      timeline(EventTimeline::build(smoothed, uiStateSamples)),
      spans(IntentClassifier::classify(timeline, uiStateSamples, settings)) {}

ClassifiedTake::ClassifiedTake(const RecordedTake& take, const IntentClassificationSettings& settings)
    : smoothed(*take.streams, take.smoothedPath),
      timeline(EventTimeline::build(smoothed, take.uiStates)),
      spans(IntentClassifier::classify(timeline, take.uiStates, settings)) {}

}  // namespace vorlane
