#pragma once

class QSlider;

namespace vorlane {

// A click on the slider's track puts the knob where the click lands and goes on as a drag of the
// knob, as a scrub bar or a value slider is expected to; the widget style's own rule only moves the
// knob one page step towards the click.
void letTrackClicksJump(QSlider& slider);

}  // namespace vorlane
