// Entries of the correction library (AutoCorrectLib.dll). A correction is
// built from a preview image and then applied to bands. Handles are small
// non-zero numbers, so they fit the 32-bit handle field of the session and
// of the filter run record in both Windows builds.
//
// Images are red-green-blue, 3 bytes a pixel, top-down, each line padded to
// 4 bytes.
#ifndef K240_RECORDS_AUTO_CORRECTION_H
#define K240_RECORDS_AUTO_CORRECTION_H

#include <cstdint>

#include "records/library_call.h"

typedef int32_t CilHandle;   // 0: none

constexpr int32_t kCilNieModeStandard = 3;

// cil_Create_Handle() -> handle, 0 on failure
typedef CilHandle(K240_LIBCALL* CilCreateHandleProc)(void);
// cil_Delete_Handle(handle) -> 0, or -1 for an unknown handle
typedef int32_t(K240_LIBCALL* CilDeleteHandleProc)(CilHandle handle);
// cil_SetNIEMode(handle, mode) -> 0 on success
typedef int32_t(K240_LIBCALL* CilSetNIEModeProc)(CilHandle handle, int32_t mode);
// cil_Create_NIE_YC_Param_Init(handle) -> 0 on success; forgets earlier images
typedef int32_t(K240_LIBCALL* CilCreateParamInitProc)(CilHandle handle);
// cil_Create_NIE_YC_Param(handle, pixels, width, height) -> 0 on success;
// adds the image to the statistics of the handle
typedef int32_t(K240_LIBCALL* CilCreateParamProc)(CilHandle handle, const uint8_t* pixels, int32_t width,
                                                  int32_t height);
// cil_Create_NIE_YC_Param_Finish(handle) -> 0 correction built, 1 no change
// needed (neutral correction); any other value is a failure
typedef int32_t(K240_LIBCALL* CilCreateParamFinishProc)(CilHandle handle);
// cil_NIE_YC_Correct(handle, handle, source, destination, width, lines)
// -> 0 on success, -1 on failure (destination untouched); source and
// destination may be the same band
typedef int32_t(K240_LIBCALL* CilCorrectProc)(CilHandle handle, CilHandle parameterHandle, const uint8_t* source,
                                              uint8_t* destination, int32_t width, int32_t lines);

#endif
