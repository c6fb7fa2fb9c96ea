#include "ViewModels/RunState.h"

namespace vorlane {

RunState RunState::ended(const std::exception_ptr& error) {
    if (!error) return idle();
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return cancelled();
    } catch (...) {
        return failed(describeError(error));
    }
}

}  // namespace vorlane
