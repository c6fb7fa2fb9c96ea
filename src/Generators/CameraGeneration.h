#pragma once

// What the continuous and the segment camera generators share: the take classified once, and the
// steps every generation ends with. A generator supplies only its camera.

#include "Core/Uuid.h"
#include "Generators/ContinuousCamera/ContinuousCameraSettings.h"
#include "Generators/RecordedEvents.h"
#include "Generators/SmartGeneration/GeneratedTimeline.h"
#include "Models/RecordedTake.h"

#include <functional>
#include <vector>

namespace vorlane {

struct ClassifiedTake;

namespace CameraGeneration {

// A generator's own step: the camera track of the classified take (and, for a segment camera, the
// cursor speeds and spring configuration). It draws its ids from the generation's UuidSource first.
using CameraStep = std::function<GeneratedTimeline(const ClassifiedTake&)>;

// Classifies the input and runs `camera`, then adds the cursor and keystroke tracks (their ids drawn
// after the camera's) and refuses a result with a value that is not finite (GenerationError). A
// recorded take without recorded input is generated as an empty one.
GeneratedTimeline generate(const MouseDataSource& source, const std::vector<UIStateSample>& uiStateSamples,
                           const ContinuousCameraSettings& settings, const UuidSource& newId, const CameraStep& camera);
GeneratedTimeline generate(const RecordedTake& take, const ContinuousCameraSettings& settings,
                           const UuidSource& newId, const CameraStep& camera);

}  // namespace CameraGeneration
}  // namespace vorlane
