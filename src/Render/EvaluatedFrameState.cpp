#include "Render/EvaluatedFrameState.h"

namespace vorlane {

const CursorState& CursorState::hidden() {
    static const CursorState state{};   // centred arrow at scale 2.5, not drawn, no click
    return state;
}

}  // namespace vorlane
