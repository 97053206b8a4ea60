// The format version check and the default scan mode: the settings of the
// last scan, kept as one 64-byte value of the main key.
#include <cstring>

#include "device/registry_switches.h"
#include "settings/registry_values.h"
#include "settings/settings_store.h"

namespace {

// Layout of the 64 bytes: current area rectangle at 0, image type (16-bit) at 16, horizontal
// resolution at 20, vertical at 24. The glass rectangle is at 28, the feeder rectangle at 44, and
// the paper source at 60.
constexpr DWORD kScanModeSize = 64;
constexpr char kVersionValue[] = "RegVer";
constexpr char kScanModeValue[] = "DefaultScanMode";

// 1 when the stored settings are of this format; 0 after creating a fresh
// main key (none existed, or a foreign version wiped everything) or when
// the key cannot be repaired.
int CheckRegistryVersion() {
    const std::string mainPath = MainKeyPath();
    HKEY key = OpenUserKey(mainPath, KEY_READ);
    if (key) {
        bool mismatch = false;
        DWORD type = 0;
        DWORD size = 0;
        // With no version value, the existing key is reopened writable and stamped with the
        // current version. Its settings are kept and treated as matching, so 1 is returned.
        if (RegQueryValueExA(key, kVersionValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
            RegCloseKey(key);
            key = OpenUserKey(mainPath, KEY_ALL_ACCESS);
            if (!key || !WriteDword(key, kVersionValue, kRegistryVersion)) {
                if (key) RegCloseKey(key);
                return 0;
            }
        } else {
            // A value of another type or size is as foreign as another number.
            DWORD version = 0;
            mismatch = !ReadDword(key, kVersionValue, &version) || version != kRegistryVersion;
        }
        // Device switches are read from the old key even when its version is foreign, before the
        // key is deleted.
        ReadDeviceSwitches(key);
        RegCloseKey(key);
        if (!mismatch) return 1;
        // A foreign version deletes the favourites key and then the main key. If either deletion
        // fails, 0 is returned and no fresh key is created.
        if (!DeleteUserKey(FavoritesKeyPath()) || !DeleteUserKey(mainPath)) return 0;
    }
    // A fresh key holds only the version. The result stays 0 because there are no settings to
    // load.
    key = CreateUserKey(mainPath, KEY_ALL_ACCESS);
    if (key) {
        WriteDword(key, kVersionValue, kRegistryVersion);
        RegCloseKey(key);
    }
    return 0;
}

// True for an empty or inverted rectangle, for a negative left or top, or for any edge beyond the
// bed's bottom or kGlassRight.
bool OutsideBed(const AreaRect& r, int32_t bottom) {
    return r.top >= r.bottom || r.left >= r.right || r.top > bottom || r.bottom > bottom ||
           r.left > kGlassRight || r.right > kGlassRight || r.left < 0 || r.top < 0;
}

// Inclusive range: 50 and 9600 dpi both pass.
bool ResolutionInRange(double dpi) { return dpi >= 50 && dpi <= 9600; }


}  // namespace

void RecomputeSizeBlock(SizeBlock* block, int32_t side, int32_t resolution) {
    double inches = double(side) / kAreaUnitsPerInch * block->percent / 100.0;
    block->inches = inches;
    block->centimeters = inches * 2.54;
    block->millimeters = inches * 25.4;
    block->pixels = inches * resolution;
    block->picas = inches * 6;
    block->points = inches * 72;
}

void ValidateDialogSettings(ScanDialogSettings* s) {
    // Negative sources are as unknown as 3 and more.
    if (s->paperSource >= 3 || s->paperSource < 0) s->paperSource = kPaperGlass;
    if (s->displayUnit < 0 || s->displayUnit > 5) s->displayUnit = 3;
    // After the clamp above, source 0 (glass) uses the glass bottom, and sources 1 and 2 use the
    // feeder bottom.
    int32_t bottom = s->paperSource < 1 ? kGlassBottom : kFeederBottom;
    const AreaRect whole = {0, 0, kGlassRight, bottom};
    if (OutsideBed(s->area, bottom)) s->area = whole;
    if (OutsideBed(s->previewArea, bottom)) s->previewArea = whole;
    switch (s->imageType) {
        case kImageLineArt:
        case kImageDiffusion:
        case kImageColor24:
        case kImageGray:
        case kImageColor48:
            break;
        default:
            s->imageType = kImageColor24;
    }
    // Both resolutions fall back together when either is out of range.
    if (!ResolutionInRange(s->resolution) || !ResolutionInRange(s->resolutionY)) {
        s->resolution = 300;
        s->resolutionY = 300;
    }
    // The scaled resolution must stay in range too: 300 dpi at 5000 percent gives 15000, so the
    // scale returns to 100 and stops counting as a user setting.
    if (!ResolutionInRange(double(s->resolution) * s->scalePercent / 100.0)) {
        s->scalePercent = 100;
        s->scaleIsUserSetting = 0;
    }
    for (SizeBlock* block : {&s->customScaleWidth, &s->customScaleHeight}) {
        if (!ResolutionInRange(s->resolution * block->percent / 100.0)) block->percent = 100.0;
    }
    // The lengths are always recomputed from the final area and resolution, so stored lengths
    // never survive validation.
    RecomputeSizeBlock(&s->customScaleWidth, s->area.right - s->area.left, s->resolution);
    RecomputeSizeBlock(&s->customScaleHeight, s->area.bottom - s->area.top, s->resolution);
}

// Returns 0 whenever the version check does, including right after a fresh key was created. The
// record is reset before decoding, so every field the 64 bytes don't carry takes its default. That
// includes the preview areas, which come from the reset glass and feeder defaults.
int LoadDefaultScanMode(ScanDialogSettings* settings) {
    if (!CheckRegistryVersion()) return 0;
    HKEY key = OpenUserKey(MainKeyPath(), KEY_READ);
    if (!key) return 0;
    uint8_t mode[kScanModeSize];
    // The value must be exactly 64 bytes; any other size loads nothing.
    if (!ReadBinaryExact(key, kScanModeValue, mode, sizeof mode)) {
        RegCloseKey(key);
        return 0;
    }
    ReadOutputSwitches(key);
    RegCloseKey(key);

    ResetDialogRecord(settings);
    settings->imageType = GetI16(mode + 16);
    settings->resolution = GetI32(mode + 20);
    settings->resolutionY = GetI32(mode + 24);
    settings->paperSource = GetI32(mode + 60);
    settings->glassArea = GetRect(mode + 28);
    settings->feederArea = GetRect(mode + 44);
    // The rectangle at offset 0 is not read back. The current area is taken from the glass or
    // feeder slot chosen by the source, where a source of 0 or below means glass.
    bool glass = settings->paperSource <= 0;
    settings->area = glass ? settings->glassArea : settings->feederArea;
    settings->previewArea = glass ? settings->glassPreviewArea : settings->feederPreviewArea;
    ValidateDialogSettings(settings);
    return 1;
}

// The current area goes into the slot of its own source, and the other slot keeps its stored
// rectangle. With source 1, offset 28 gets glassArea and offset 44 gets the current area. Returns
// 1 only when the key opens and the value is written.
int SaveDefaultScanMode(const ScanDialogSettings* settings) {
    uint8_t mode[kScanModeSize] = {};
    PutRect(mode, settings->area);
    PutI16(mode + 16, settings->imageType);
    PutI32(mode + 20, settings->resolution);
    PutI32(mode + 24, settings->resolutionY);
    PutRect(mode + 28, settings->paperSource <= 0 ? settings->area : settings->glassArea);
    PutRect(mode + 44, settings->paperSource >= 1 ? settings->area : settings->feederArea);
    PutI32(mode + 60, settings->paperSource);
    HKEY key = CreateUserKey(MainKeyPath(), KEY_WRITE);
    if (!key) return 0;
    bool written = WriteBinary(key, kScanModeValue, mode, sizeof mode);
    RegCloseKey(key);
    return written ? 1 : 0;
}
