// Debug trace and failure hooks called by every TWAIN handler. They produce
// no output; they exist so a debugging build can attach a sink in one place.
#ifndef K240_SESSION_TRACE_HOOKS_H
#define K240_SESSION_TRACE_HOOKS_H

#include "twain/twain.h"

// A DAT name ("DAT_IDENTITY\r\n") or an indented MSG name ("    MSG_OPENDS\r\n").
void TraceTriplet(const char* text);

// A failure text ("General failure in response to MSG_OPENDS.") and its code.
void TraceFailure(const char* text, TwConditionCode cc);

// Where a debugging build sends the traced texts; null (the default) drops
// them. The sink runs inside DS_Entry, on the application's thread.
typedef void (*TraceSink)(const char* text);
void SetTraceSink(TraceSink sink);

#endif  // K240_SESSION_TRACE_HOOKS_H
