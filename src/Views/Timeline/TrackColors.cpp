#include "Views/Timeline/TrackColors.h"

#include "DesignSystem/DesignColors.h"

namespace vorlane {

const AdaptiveColor& TrackColors::color(TrackType type) {
    // (dark, light): the light values are a step darker so that blocks keep their contrast on white.
    static constexpr AdaptiveColor transform{0xA69BDE, 0x8D82C6};
    static constexpr AdaptiveColor cursor{0xCEAB85, 0xB78C62};
    static constexpr AdaptiveColor keystroke{0x8AB4C2, 0x668F9E};
    static constexpr AdaptiveColor audio{0x85AF97, 0x648875};
    static constexpr AdaptiveColor mask{0xA9AEB7, 0x8A8F98};
    static constexpr AdaptiveColor highlight{0xD2BE6E, 0xB5A04F};
    static constexpr AdaptiveColor cuts{0xA3A3AD, 0x8A8A94};
    static constexpr AdaptiveColor captions{0x5CC2B4, 0x2F8F83};
    switch (type) {
    case TrackType::transform: return transform;
    case TrackType::cursor: return cursor;
    case TrackType::keystroke: return keystroke;
    case TrackType::audio: return audio;
    case TrackType::mask: return mask;
    case TrackType::highlight: return highlight;
    case TrackType::cuts: return cuts;
    case TrackType::captions: return captions;
    }
    return cuts;
}

const AdaptiveColor& TrackColors::trimHandle() {
    return DesignColors::caution();
}

}  // namespace vorlane
