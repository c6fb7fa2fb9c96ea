#include "Timeline/RecordingSpan.h"

#include "Core/Json.h"

namespace vorlane {

void SpanLog::switchOff(double t) {
    if (!hiddenSince) hiddenSince = t;
}

void SpanLog::switchOn(double t) {
    if (!hiddenSince) return;
    const double start = *hiddenSince;
    hiddenSince.reset();
    if (t - start >= kMinimumSpanLength) spans.push_back({start, t});
}

Json toJson(const RecordingSpan& span) { return Json{{"start", span.start}, {"end", span.end}}; }

RecordingSpan readRecordingSpan(const JsonReader& in) { return {in.number("start"), in.number("end")}; }

}  // namespace vorlane
