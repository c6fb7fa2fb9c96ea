#include "Render/Export/UnchangedFrameCheck.h"

namespace vorlane {

bool UnchangedFrameCheck::repeatsPrevious(const Shown& shown, const EvaluatedFrameState& state) {
    bool same = false;
    m_sameScreen = false;
    if (m_previous) {
        const Previous& before = *m_previous;
        m_sameScreen = shown.picture == before.shown.picture && shown.keptRange == before.shown.keptRange &&
                       shown.screen == before.shown.screen && state.transform == before.state.transform &&
                       state.regions == before.state.regions;
        // The whole state is compared, its time aside, so that a value the state gains later counts
        // without this check knowing of it.
        same = m_sameScreen && shown.camera == before.shown.camera &&
               [&] {
                   EvaluatedFrameState& kept = m_previous->state;
                   const double time = kept.time;
                   kept.time = state.time;
                   const bool equal = kept == state;
                   kept.time = time;
                   return equal;
               }();
    }
    if (!m_previous) m_previous.emplace();
    m_previous->shown = shown;
    m_previous->state = state;   // assigned into the kept one: its vectors and strings keep their room
    return same;
}

}  // namespace vorlane
