// Calling convention of the entries of the maker's companion libraries
// (device access, filter, correction). On 32-bit Windows these are stdcall,
// exported under their plain names; elsewhere the attribute has no effect.
#ifndef K240_RECORDS_LIBRARY_CALL_H
#define K240_RECORDS_LIBRARY_CALL_H

#if defined(_WIN32)
#define K240_LIBCALL __stdcall
#else
#define K240_LIBCALL
#endif

#endif
