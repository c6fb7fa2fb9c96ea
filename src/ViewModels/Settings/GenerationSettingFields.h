#pragma once

// The rows of the generation settings window's five parameter sections, as one table: which
// control edits which field of GenerationSettings, over which range, back to which value, with
// which unit. The window builds its controls from it; nothing else lists the fields. The four
// anticipation times of clicks, drags, scrolls and switches have no row: no control touches them.

#include "Models/GenerationSettings.h"

#include <cstdint>
#include <span>
#include <string>

namespace vorlane {

enum class SettingRowKind { slider, range, stepper, toggle, heading, divider };

struct GenerationSettingRow {
    SettingRowKind kind = SettingRowKind::divider;
    const char* labelKey = "";       // the label (a heading's text); empty for a divider
    const char* labelEnglish = "";
    // slider: `number`; range: `number` is the minimum and `maximum` the maximum.
    double& (*number)(GenerationSettings&) = nullptr;
    double& (*maximum)(GenerationSettings&) = nullptr;
    int64_t& (*integer)(GenerationSettings&) = nullptr;   // stepper
    bool& (*flag)(GenerationSettings&) = nullptr;          // toggle
    double lower = 0;   // the closed range of a slider, range or stepper
    double upper = 0;
    double resetValue = 0;   // a range row's reset minimum
    double resetMaximum = 0;
    const char* unit = "";   // a slider's: "" shows three decimals, else two and the unit

    // The row's field in `settings` (read through a copy: the accessors take a record to edit).
    double numberIn(GenerationSettings settings) const { return number(settings); }
    double maximumIn(GenerationSettings settings) const { return maximum(settings); }
    int64_t integerIn(GenerationSettings settings) const { return integer(settings); }
    bool flagIn(GenerationSettings settings) const { return flag(settings); }
    std::string label() const;   // in the in-app language
};

struct GenerationSettingSection {
    const char* titleKey;
    const char* titleEnglish;
    std::span<const GenerationSettingRow> rows;
    std::string title() const;
};

// Camera Motion, Zoom Levels, Intent Classification, Timing, Cursor & Keystroke, in this order.
std::span<const GenerationSettingSection> generationSettingSections();

}  // namespace vorlane
