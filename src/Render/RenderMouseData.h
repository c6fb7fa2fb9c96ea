#pragma once

// The pointer data the frame evaluator draws the cursor and its click feedback from, on the source
// timeline of the project. Produced by the mouse-data converter and the pointer path smoothing.

#include "Models/RenderMouseButtonEvent.h"
#include "Models/RenderMousePosition.h"   // one pointer sample; the path operations make them too
