#pragma once

namespace vorlane {

// A closed range of seconds, lower…upper. Which clock (source or output) the holder says.
struct TimeRange {
    double lower = 0;
    double upper = 0;

    double length() const { return upper - lower; }
    bool operator==(const TimeRange&) const = default;
};

}  // namespace vorlane
