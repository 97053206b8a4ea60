// DAT_IMAGELAYOUT: the scan area as a frame in the current unit.
#include <cstdint>
#include <cstdio>

#include "session/capability_rules.h"
#include "session/handlers.h"
#include "session/source_state.h"
#include "session/trace_hooks.h"
#include "settings/scan_session.h"

namespace {

constexpr double kCentimetresPerInch = 2.54;
constexpr double kInchesPerCentimetre = 0.39370078740157477;

// Rounded half away from zero to 1/65536.
TW_FIX32 ToFix32(double value) {
    const double scaled = value * 65536.0;
    const int32_t fixed = int32_t(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    TW_FIX32 fix;
    fix.Whole = TW_INT16(fixed >> 16);
    fix.Frac = TW_UINT16(fixed & 0xFFFF);
    return fix;
}

double FromFix32(const TW_FIX32& fix) { return fix.Whole + fix.Frac / 65536.0; }

// One edge of the area (1/1200 inch) in the current unit; 0 for units
// without a conversion.
double AreaInUnits(const ScanSession& session, int32_t edge) {
    switch (session.units) {
        case TWUN_INCHES: return double(edge) / kAreaUnitsPerInch;
        case TWUN_CENTIMETERS: return edge * kCentimetresPerInch / kAreaUnitsPerInch;
        case TWUN_PIXELS: return double(int64_t(edge) * session.xResolution / kAreaUnitsPerInch);
        default: return 0;
    }
}

// One edge in the current unit back to area units, truncated.
int32_t UnitsToArea(const ScanSession& session, double value) {
    switch (session.units) {
        case TWUN_INCHES: return int32_t(value * kAreaUnitsPerInch);
        case TWUN_CENTIMETERS: return int32_t(value * kAreaUnitsPerInch * kInchesPerCentimetre);
        default: {
            const int16_t resolution = session.xResolution > 0 ? session.xResolution : 1;
            return int32_t(int64_t(value) * kAreaUnitsPerInch / resolution);
        }
    }
}

int32_t ClampEdge(int32_t edge, int32_t limit) {
    return edge < 0 ? 0 : edge > limit ? limit : edge;
}

void FillFrame(const ScanSession& session, TW_FRAME* frame) {
    frame->Left = ToFix32(AreaInUnits(session, session.area.left));
    frame->Top = ToFix32(AreaInUnits(session, session.area.top));
    frame->Right = ToFix32(AreaInUnits(session, session.area.right));
    frame->Bottom = ToFix32(AreaInUnits(session, session.area.bottom));
}

TwReturnCode SetLayout(ScanSession* session, const TW_IMAGELAYOUT& layout) {
    const double left = FromFix32(layout.Frame.Left);
    const double top = FromFix32(layout.Frame.Top);
    const double right = FromFix32(layout.Frame.Right);
    const double bottom = FromFix32(layout.Frame.Bottom);
    char trace[128];
    snprintf(trace, sizeof trace, "Image Layout (%f,%f)-(%f,%f)\r\n", left, top, right, bottom);
    TraceTriplet(trace);
    if (left > right || top > bottom) return Fail(TWCC_BADPROTOCOL);

    const uint16_t units = session->units;
    bool clamped = false;
    if (units == TWUN_INCHES || units == TWUN_CENTIMETERS || units == TWUN_PIXELS) {
        // The frame is held to what the device can scan: the glass, or the
        // longest sheet the feeder takes. A frame reaching past the bed would
        // scan a window the job is not sized for. The bed's last unit is
        // included: its far edge is one unit beyond it (8.5 inches across).
        const int32_t across = kGlassRight + 1;
        const int32_t along = (session->paperSource == kPaperGlass ? kGlassBottom : kFeederBottom) + 1;
        const AreaRect asked = {UnitsToArea(*session, left), UnitsToArea(*session, top),
                                UnitsToArea(*session, right), UnitsToArea(*session, bottom)};
        const AreaRect held = {ClampEdge(asked.left, across), ClampEdge(asked.top, along),
                               ClampEdge(asked.right, across), ClampEdge(asked.bottom, along)};
        clamped = held.left != asked.left || held.top != asked.top || held.right != asked.right ||
                  held.bottom != asked.bottom;
        session->area = held;
    }
    RecomputeImageGeometry(session);
    if (session->imageWidth != 0 && session->imageLength != 0) {
        return clamped ? TWRC_CHECKSTATUS : TWRC_SUCCESS;
    }
    session->area = AreaRect{0, 0, kGlassRight, kGlassBottom};
    RecomputeImageGeometry(session);
    return Fail(TWCC_OPERATIONERROR);
}

}  // namespace

TwReturnCode HandleImageLayout(pTW_IDENTITY pOrigin, TW_UINT16 dg, TW_UINT16 dat, TW_UINT16 msg,
                               TW_MEMREF pData) {
    (void)pOrigin;
    (void)dg;
    (void)dat;
    pTW_IMAGELAYOUT layout = static_cast<pTW_IMAGELAYOUT>(pData);
    switch (msg) {
        case MSG_GET:
        case MSG_GETCURRENT:
            FillFrame(gScanSession, &layout->Frame);
            layout->DocumentNumber = 0;
            layout->PageNumber = 1;
            layout->FrameNumber = 1;
            return TWRC_SUCCESS;
        case MSG_GETDEFAULT:
            layout->Frame = TW_FRAME{};
            layout->DocumentNumber = 1;
            layout->PageNumber = 1;
            layout->FrameNumber = 1;
            return TWRC_SUCCESS;
        case MSG_SET:
            return SetLayout(&gScanSession, *layout);
        default:
            return Fail(TWCC_BADPROTOCOL);
    }
}
