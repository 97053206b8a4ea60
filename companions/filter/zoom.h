// Resampling of device lines to output lines (fgf_ZoomAndDelBack): area
// averaging when reducing, bilinear interpolation when enlarging, nearest
// pixel for bilevel data; the output has exactly the asked size.
#ifndef K240_FILTER_ZOOM_H
#define K240_FILTER_ZOOM_H

#include "filter/filter_buffers.h"
#include "records/filter_library.h"

// Checks the record and resamples. false for a bad record (null buffers,
// sizes out of range, unknown layout, strides too small, a 16-bit grey zoom
// that changes size); the destination is then untouched.
bool ZoomBand(const FilterZoomRecord& record);
// The same with scratch memory kept from band to band.
bool ZoomBand(const FilterZoomRecord& record, FilterBuffers& buffers);

#endif
