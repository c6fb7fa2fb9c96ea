#pragma once

#include "Generators/SmartGeneration/Analysis/IntentClassifier.h"
#include "Generators/SmartGeneration/SmoothedMouseDataSource.h"
#include "Generators/SmartGeneration/Types/EventTimeline.h"
#include "Generators/SmartGeneration/Types/IntentSpan.h"
#include "Models/RecordedTake.h"

#include <vector>

namespace vorlane {

// A take as both camera modes read it: the pointer path smoothed once, its events in time order and
// the intents classified from them. Borrows `source`, which must outlive it.
struct ClassifiedTake {
    ClassifiedTake(const MouseDataSource& source, const std::vector<UIStateSample>& uiStateSamples,
                   const IntentClassificationSettings& settings);
    // From a recorded take, whose path is already smoothed; borrows `take`, which must have recorded
    // input and outlive this.
    ClassifiedTake(const RecordedTake& take, const IntentClassificationSettings& settings);

    SmoothedMouseDataSource smoothed;
    EventTimeline timeline;
    std::vector<IntentSpan> spans;
};

}  // namespace vorlane
