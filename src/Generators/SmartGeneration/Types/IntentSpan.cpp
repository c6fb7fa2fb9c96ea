#include "Generators/SmartGeneration/Types/IntentSpan.h"

namespace vorlane {

DragContext dragContext(DragEventData::DragType type) {
    switch (type) {
        case DragEventData::DragType::selection: return DragContext::selection;
        case DragEventData::DragType::move: return DragContext::move;
        case DragEventData::DragType::resize: return DragContext::resize;
    }
    return DragContext::selection;
}

}  // namespace vorlane
