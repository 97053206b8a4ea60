// Readouts, data size, size limit, template choice and help context of the
// main scan dialog.
#include "ui/scan_dialog_readouts.h"

#include <cstdio>
#include <string>
#include <utility>
#include <memory>

#include "resources/ids_main_dialog.h"

namespace {

constexpr int32_t kMaxPixelsPerSide = 30000;
constexpr double kMaxPixels = 217999999.0;

// Any other image type gives 0, which makes ImageDataBytes return -1 and FormatDataSize return
// false.
int BitsPerPixel(int16_t imageType) {
    switch (imageType) {
        case kImageLineArt:
        case kImageDiffusion: return 1;
        case kImageColor24: return 24;
        case kImagePalette:
        case kImageGray: return 8;
        case kImageColor48: return 48;
        default: return 0;
    }
}

}  // namespace

double AreaUnitsIn(int unit, double areaUnits, int32_t resolution) {
    switch (unit) {
        // Area units are 1/1200 inch, so inches divide by 1200. Unit 3 scales by resolution: 2400
        // units at 300 dpi is 600 pixels. Every unit past 4 takes the last factor.
        case 0: return areaUnits / 1200.0;
        case 1: return areaUnits * 0.0021166666666666667;
        case 2: return areaUnits * 0.021166666666666667;
        case 3: return areaUnits * resolution / 1200.0;
        case 4: return areaUnits * 0.005;
        default: return areaUnits * 0.060000000000000005;
    }
}

void FormatLength(double value, int unit, const char* abbreviation, char* buffer, size_t size) {
    if (unit == 3) {
        // Pixels are truncated toward zero, not rounded, so 2549.9 prints as 2549.
        snprintf(buffer, size, "%lld%s", static_cast<long long>(value), abbreviation);
    } else {
        snprintf(buffer, size, "%.2f%s", value, abbreviation);
    }
}

double ImageDataBytes(const ScanDialogSettings* s, int percent) {
    int bits = BitsPerPixel(s->imageType);
    if (bits == 0) return -1;
    if (percent == 0) percent = s->scalePercent;
    double r = s->resolution * percent * 0.01;
    double width = double(s->area.right) - s->area.left;
    double height = double(s->area.bottom) - s->area.top;
    // Rotation 1 or 2 swaps width and height, so a line runs along the rotated width.
    if (s->rotation == 1 || s->rotation == 2) std::swap(width, height);
    // Pixels per line and line count stay fractional: 300 dpi at 100% over 10200 by 13200 units
    // gives 2550 by 3300.
    double pixels = r * width / 1200.0;
    double lines = r * height / 1200.0;
    // The whole part is taken of the 32-bit words of a line, then the
    // line's bytes times the (real) number of lines.
    double words = static_cast<double>(static_cast<long long>((pixels * bits + 31.0) / 32.0));
    return words * 4.0 * lines;
}

bool FormatDataSize(const ScanDialogSettings* settings, int percent, const char* megabytes,
                    const char* kilobytes, char* buffer, size_t size) {
    double bytes = ImageDataBytes(settings, percent);
    if (bytes < 0) return false;
    char number[64];
    const char* format = kilobytes;
    // From exactly 1048576 bytes the megabyte format is used, so 25251600 bytes shows as 24.1.
    if (bytes >= 1048576.0) {
        snprintf(number, sizeof number, "%.1f", bytes / 1048576.0);
        format = megabytes;
    } else {
        snprintf(number, sizeof number, "%.1f", bytes / 1024.0);
    }
    // The format comes from a translation: only its first %s is filled.
    std::string text(format);
    size_t at = text.find("%s");
    if (at == std::string::npos) {
        // A format without %s gets the number put in front of it.
        text = std::string(number) + text;
    } else {
        text.replace(at, 2, number);
    }
    snprintf(buffer, size, "%s", text.c_str());
    return true;
}

bool ImageTooLarge(const ScanDialogSettings* settings, const ScanSession* session) {
    // The conversion runs on a copy, so the open session is not changed by the check.
    std::unique_ptr<ScanSession> scratch(new ScanSession(*session));
    ApplyDialogSettings(settings, scratch.get());
    return scratch->imageWidth >= uint32_t(kMaxPixelsPerSide) || scratch->imageLength >= uint32_t(kMaxPixelsPerSide) ||
           double(scratch->imageWidth) * scratch->imageLength > kMaxPixels;
}

int MainDialogTemplate(int characterSet) {
    return characterSet == SHIFTJIS_CHARSET ? IDD_MAIN_DIALOG_NARROW : IDD_MAIN_DIALOG;
}

int HelpContextForTab(int index) { return (index + 1) * 1000; }
