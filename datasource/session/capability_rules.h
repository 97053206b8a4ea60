// The capabilities whose values depend on other session values or change
// them: resolutions and units, pixel type, bit depth, transfer mechanism,
// paper sizes and the physical bed size. Used by the capability table.
#ifndef K240_SESSION_CAPABILITY_RULES_H
#define K240_SESSION_CAPABILITY_RULES_H

#include "session/capability_containers.h"
#include "settings/scan_session.h"

// Recomputes imageWidth, imageLength, bytesPerLine and imageSize from the
// area and the resolutions; imageSize becomes 0xFFFFFFFF when the image does
// not fit in 32 bits, rather than wrapping to a size smaller than the image.
void RecomputeImageGeometry(ScanSession* session);
// Recomputes bytesPerLine and imageSize from imageWidth, imageLength and bitsPerPixel.
void RecomputeLineAndImageSize(ScanSession* session);

// Scan mode 0x4005 (or 0x4002): only memory transfers are possible.
bool IsColor48(const ScanSession& session);

// Resolutions travel in the current unit: dpi, or dots per centimetre.
void ResolutionRange(const ScanSession& session, CapabilityRange* range);
double DefaultResolution(const ScanSession& session);
double CurrentXResolution(const ScanSession& session);
double CurrentYResolution(const ScanSession& session);
void StoreResolution(ScanSession* session, double value);
void ResetResolution(ScanSession* session);
void AfterResolutionChange(ScanSession* session);

// Bed size in the current unit.
double PhysicalWidthInUnits(const ScanSession& session);
double PhysicalHeightInUnits(const ScanSession& session);

void PixelTypeList(const ScanSession& session, CapabilityList* list);
void AfterPixelTypeChange(ScanSession* session);

// ICAP_BITDEPTH uses the values of the current pixel type.
TwConditionCode CheckBitDepthPixelType(ScanSession* session);
void BitDepthList(const ScanSession& session, CapabilityList* list);
double DefaultBitDepth(const ScanSession& session);
double CurrentBitDepth(const ScanSession& session);
void StoreBitDepth(ScanSession* session, double value);
void SyncColorScanMode(ScanSession* session);

TwConditionCode ForceMemoryXferIn48Bit(ScanSession* session);
void XferMechList(const ScanSession& session, CapabilityList* list);
double DefaultXferMech(const ScanSession& session);

void AfterSupportedSizeChange(ScanSession* session);

#endif  // K240_SESSION_CAPABILITY_RULES_H
