// Debug trace and failure hooks called by every TWAIN handler. They produce
// no output; they exist so a debugging build can attach a sink in one place.
#ifndef K240_SESSION_TRACE_HOOKS_H
#define K240_SESSION_TRACE_HOOKS_H

#include "twain/twain.h"

// A DAT name ("DAT_IDENTITY\r\n") or an indented MSG name ("    MSG_OPENDS\r\n").
void TraceTriplet(const char* text);

// A failure text ("General failure in response to MSG_OPENDS.") and its code.
void TraceFailure(const char* text, TwConditionCode cc);

#endif  // K240_SESSION_TRACE_HOOKS_H
