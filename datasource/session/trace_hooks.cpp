// Trace and failure hooks: silent unless a debugging build attaches a sink,
// which it does here rather than scattering output through the handlers.
#include "session/trace_hooks.h"

namespace {

TraceSink gSink = nullptr;

}  // namespace

void SetTraceSink(TraceSink sink) { gSink = sink; }

void TraceTriplet(const char* text) {
    if (gSink) gSink(text);
}

void TraceFailure(const char* text, TwConditionCode cc) {
    (void)cc;
    if (gSink) gSink(text);
}
