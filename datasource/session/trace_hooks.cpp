// Trace and failure hooks: deliberately silent. A debugging build attaches a
// sink here rather than scattering output through the handlers.
#include "session/trace_hooks.h"

void TraceTriplet(const char* text) { (void)text; }

void TraceFailure(const char* text, TwConditionCode cc) {
    (void)text;
    (void)cc;
}
