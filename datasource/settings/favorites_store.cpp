// Favourites 01..10: the 376-byte record, the tone-curve points in their
// compact or plain form, and the deletion that moves later slots down.
#include <cstring>
#include <memory>
#include <vector>

#include "settings/registry_values.h"
#include "settings/settings_store.h"
#include "settings/tone_curve.h"

namespace {

// A record is 376 bytes. The plain points form stores every curve's 256 points as 32-bit values
// and must be exactly kPlainPointsSize bytes.
constexpr DWORD kRecordSize = 376;
constexpr DWORD kPlainPointsSize = 4096;
// Compact form: a 16-byte header of 32-bit per-channel counts, then 8-byte entries, then a 16-byte
// zero trailer. Each entry holds a 16-bit x, two zero bytes, and a 32-bit y at +4.
constexpr DWORD kCompactHeader = 16;
constexpr DWORD kCompactTrailer = 16;
constexpr DWORD kCompactEntry = 8;
constexpr char kRecordValue[] = "UserSet";
constexpr char kAmountValue[] = "GammaDataAmount";
constexpr char kPointsValue[] = "GammaPoints";

bool ValidSlot(int slot) { return slot >= 1 && slot <= kFavoriteSlots; }

// 64 bytes: unit, a zero word, then seven doubles in a fixed order. The reserved field is not
// stored.
void PutSizeBlock(uint8_t* at, const SizeBlock& block) {
    PutI32(at, block.unit);
    PutI32(at + 4, 0);
    const double lengths[] = {block.inches, block.centimeters, block.millimeters, block.pixels,
                              block.picas,  block.points,      block.percent};
    for (int i = 0; i < 7; ++i) PutF64(at + 8 + 8 * i, lengths[i]);
}

// Reads the same 64-byte layout back; reserved comes back as zero.
SizeBlock GetSizeBlock(const uint8_t* at) {
    SizeBlock block = {};
    block.unit = GetI32(at);
    block.inches = GetF64(at + 8);
    block.centimeters = GetF64(at + 16);
    block.millimeters = GetF64(at + 24);
    block.pixels = GetF64(at + 32);
    block.picas = GetF64(at + 40);
    block.points = GetF64(at + 48);
    block.percent = GetF64(at + 56);
    return block;
}

// The record is zero-filled first, so unused bytes and the rest of the name are zero.
// autoCorrection, favoriteIndex and previewTool are not stored.
void PackRecord(const ScanDialogSettings& s, uint8_t (&r)[kRecordSize]) {
    memset(r, 0, sizeof r);
    PutI32(r, 1);
    // At most kFavoriteNameSize - 1 bytes of the name are copied.
    size_t nameLength = strnlen(s.favoriteName, kFavoriteNameSize - 1);
    memcpy(r + 4, s.favoriteName, nameLength);
    PutI16(r + 30, s.imageType);
    PutI32(r + 32, s.resolution);
    PutI32(r + 36, s.resolutionY);
    PutI32(r + 40, s.resolutionIsUserSetting);
    for (int i = 0; i < 3; ++i) {
        PutI32(r + 44 + 8 * i, s.userResolutions[i].value);
        PutI32(r + 48 + 8 * i, s.userResolutions[i].second);
    }
    PutI16(r + 68, s.scalePercent);
    PutI32(r + 72, s.scaleIsUserSetting);
    PutSizeBlock(r + 80, s.customScaleWidth);
    PutSizeBlock(r + 144, s.customScaleHeight);
    PutI32(r + 208, s.autoExposure);
    PutI16(r + 212, s.spareAdjustment);
    PutI16(r + 214, s.threshold);
    for (int c = 0; c < kToneChannels; ++c) {
        const LevelRecord& level = s.levels[c];
        uint8_t* at = r + 216 + 10 * c;
        PutI16(at, level.inputHighlight);
        PutI16(at + 2, level.inputShadow);
        PutI16(at + 4, level.midtone);
        PutI16(at + 6, level.outputShadow);
        PutI16(at + 8, level.outputHighlight);
    }
    PutI16(r + 256, s.sharpness);
    PutI16(r + 258, s.rotation);
    PutI32(r + 260, s.mirror);
    PutI32(r + 264, s.flipVertical);
    PutI32(r + 268, s.negative);
    PutI32(r + 272, s.paperSource);
    PutRect(r + 276, s.area);
    PutRect(r + 292, s.previewArea);
    PutRect(r + 308, s.feederArea);
    PutRect(r + 324, s.feederPreviewArea);
    PutRect(r + 340, s.glassArea);
    PutRect(r + 356, s.glassPreviewArea);
    // The last 4 bytes copy the start of the composite curve table. UnpackRecord does not read
    // them; tables are rebuilt from the points on load.
    memcpy(r + 372, s.toneCurves[kChannelComposite].table, 4);
}

// Fields the record lacks keep whatever s already held, and the leading word at offset 0 is
// ignored.
void UnpackRecord(const uint8_t (&r)[kRecordSize], ScanDialogSettings* s) {
    memcpy(s->favoriteName, r + 4, kFavoriteNameSize);
    // A stored name without its terminator is cut, never read past.
    s->favoriteName[kFavoriteNameSize - 1] = '\0';
    s->imageType = GetI16(r + 30);
    s->resolution = GetI32(r + 32);
    s->resolutionY = GetI32(r + 36);
    s->resolutionIsUserSetting = GetI32(r + 40);
    for (int i = 0; i < 3; ++i) {
        s->userResolutions[i].value = GetI32(r + 44 + 8 * i);
        s->userResolutions[i].second = GetI32(r + 48 + 8 * i);
    }
    s->scalePercent = GetI16(r + 68);
    s->scaleIsUserSetting = GetI32(r + 72);
    s->customScaleWidth = GetSizeBlock(r + 80);
    s->customScaleHeight = GetSizeBlock(r + 144);
    s->autoExposure = GetI32(r + 208);
    s->spareAdjustment = GetI16(r + 212);
    s->threshold = GetI16(r + 214);
    for (int c = 0; c < kToneChannels; ++c) {
        const uint8_t* at = r + 216 + 10 * c;
        s->levels[c] = {GetI16(at), GetI16(at + 2), GetI16(at + 4), GetI16(at + 6), GetI16(at + 8)};
    }
    s->sharpness = GetI16(r + 256);
    s->rotation = GetI16(r + 258);
    s->mirror = GetI32(r + 260);
    s->flipVertical = GetI32(r + 264);
    s->negative = GetI32(r + 268);
    s->paperSource = GetI32(r + 272);
    s->area = GetRect(r + 276);
    s->previewArea = GetRect(r + 292);
    s->feederArea = GetRect(r + 308);
    s->feederPreviewArea = GetRect(r + 324);
    s->glassArea = GetRect(r + 340);
    s->glassPreviewArea = GetRect(r + 356);
}

// Only set points are stored. Example: one channel holding points at 0 and 255 with no others set
// anywhere gives 16 + 2 × 8 + 16 = 48 bytes.
std::vector<uint8_t> CompactPoints(const ScanDialogSettings& s) {
    int counts[kToneChannels] = {};
    size_t total = 0;
    for (int c = 0; c < kToneChannels; ++c) {
        for (int32_t point : s.toneCurves[c].points) counts[c] += point != kNoPoint;
        total += counts[c];
    }
    // Zero-filled, so entry padding and the trailer need no writes.
    std::vector<uint8_t> data(kCompactHeader + kCompactEntry * total + kCompactTrailer, 0);
    uint8_t* at = data.data();
    for (int c = 0; c < kToneChannels; ++c) PutI32(at + 4 * c, counts[c]);
    at += kCompactHeader;
    for (int c = 0; c < kToneChannels; ++c) {
        for (int x = 0; x < 256; ++x) {
            if (s.toneCurves[c].points[x] == kNoPoint) continue;
            PutI16(at, int16_t(x));
            PutI32(at + 4, s.toneCurves[c].points[x]);
            at += kCompactEntry;
        }
    }
    return data;
}

// Every point is written channel by channel, including those equal to kNoPoint.
std::vector<uint8_t> PlainPoints(const ScanDialogSettings& s) {
    std::vector<uint8_t> data(kPlainPointsSize);
    for (int c = 0; c < kToneChannels; ++c) {
        for (int x = 0; x < 256; ++x) PutI32(&data[4 * (256 * c + x)], s.toneCurves[c].points[x]);
    }
    return data;
}

// The compact form announced as `amount` bytes: counts that match the
// announced size and the bytes actually stored, else nothing is taken.
bool TakeCompactPoints(const std::vector<uint8_t>& data, DWORD amount, ScanDialogSettings* s) {
    if (amount < kCompactHeader + kCompactTrailer || data.size() < amount) return false;
    uint64_t total = 0;
    int32_t counts[kToneChannels];
    for (int c = 0; c < kToneChannels; ++c) {
        counts[c] = GetI32(&data[4 * c]);
        // Nothing is written to s until every check passes. A negative count rejects the data, and
        // the total is 64-bit so large counts cannot wrap.
        if (counts[c] < 0) return false;
        total += uint64_t(counts[c]);
    }
    // The counts must explain the announced size exactly: a total of 2 points requires amount 48.
    if (kCompactHeader + kCompactEntry * total + kCompactTrailer != amount) return false;
    const uint8_t* at = &data[kCompactHeader];
    for (int c = 0; c < kToneChannels; ++c) {
        int32_t (&points)[256] = s->toneCurves[c].points;
        // Each curve is cleared and given endpoints 0→0 and 255→255. A stored entry at x 0 or 255
        // overrides them. An entry with x outside 0..255 is skipped but still uses up its 8 bytes.
        for (int32_t& point : points) point = kNoPoint;
        points[0] = 0;
        points[255] = 255;
        for (int32_t i = 0; i < counts[c]; ++i, at += kCompactEntry) {
            int16_t x = GetI16(at);
            if (x < 0 || x > 255) continue;
            points[x] = GetI32(at + 4);
        }
    }
    return true;
}

bool TakePlainPoints(const std::vector<uint8_t>& data, ScanDialogSettings* s) {
    // The plain form is taken as stored, endpoints included, with no defaults added.
    if (data.size() != kPlainPointsSize) return false;
    for (int c = 0; c < kToneChannels; ++c) {
        for (int x = 0; x < 256; ++x) s->toneCurves[c].points[x] = GetI32(&data[4 * (256 * c + x)]);
    }
    return true;
}

}  // namespace

// A slot counts only when its record, its amount and its points are all read. Amount 0 means the
// plain form, read up to kPlainPointsSize bytes. Any other amount is the compact size, and above
// kPlainPointsSize the slot fails.
int ReadFavoriteRecord(int slot, ScanDialogSettings* record) {
    if (!ValidSlot(slot)) return 0;
    HKEY key = CreateUserKey(FavoritesKeyPath(), KEY_READ);
    if (!key) return 0;
    uint8_t raw[kRecordSize];
    bool ok = ReadBinaryExact(key, SlotValueName(kRecordValue, slot).c_str(), raw, sizeof raw);
    DWORD amount = 0;
    std::vector<uint8_t> points;
    if (ok) ok = ReadDword(key, SlotValueName(kAmountValue, slot).c_str(), &amount);
    if (ok) {
        DWORD limit = amount == 0 ? kPlainPointsSize : amount;
        ok = limit <= kPlainPointsSize &&
             ReadBinary(key, SlotValueName(kPointsValue, slot).c_str(), limit, &points);
    }
    RegCloseKey(key);
    if (!ok) return 0;

    // Decoded into a scratch copy so a slot that cannot be read leaves the
    // caller's record as it was.
    std::unique_ptr<ScanDialogSettings> decoded(new ScanDialogSettings(*record));
    UnpackRecord(raw, decoded.get());
    for (ToneCurveRecord& curve : decoded->toneCurves) ResetToneCurve(&curve);
    ok = amount != 0 ? TakeCompactPoints(points, amount, decoded.get()) : TakePlainPoints(points, decoded.get());
    if (!ok) return 0;
    // Curve tables are rebuilt from the decoded points, since only points are stored.
    for (ToneCurveRecord& curve : decoded->toneCurves) RebuildCurveTable(curve.table, curve.points);
    *record = *decoded;
    return 1;
}

// The compact form is written unless it reaches kPlainPointsSize bytes. Example: 508 points give
// 16 + 4064 + 16 = 4096, so the plain form is written with amount 0, which tells
// ReadFavoriteRecord how to decode it.
int SaveFavorite(const ScanDialogSettings* settings, int slot) {
    if (!ValidSlot(slot)) return 0;
    uint8_t raw[kRecordSize];
    PackRecord(*settings, raw);
    HKEY key = CreateUserKey(FavoritesKeyPath(), KEY_WRITE);
    if (!key) return 0;
    bool ok = WriteBinary(key, SlotValueName(kRecordValue, slot).c_str(), raw, sizeof raw);
    std::vector<uint8_t> points = CompactPoints(*settings);
    DWORD amount = DWORD(points.size());
    if (amount >= kPlainPointsSize) {
        points = PlainPoints(*settings);
        amount = 0;
    }
    // After a failed write the later ones are skipped, though earlier values of the slot stay
    // written. The result is 1 only if all three succeed.
    ok = ok && WriteDword(key, SlotValueName(kAmountValue, slot).c_str(), amount);
    ok = ok && WriteBinary(key, SlotValueName(kPointsValue, slot).c_str(), points.data(), DWORD(points.size()));
    RegCloseKey(key);
    return ok ? 1 : 0;
}

// The slot is read into a scratch copy, so a failed read leaves settings untouched. On success the
// scan defaults are restored and the favourite's fields copied over. Fields the favourite doesn't
// carry, such as autoCorrection and previewTool, keep their reset values.
int LoadFavorite(ScanDialogSettings* settings, int slot) {
    std::unique_ptr<ScanDialogSettings> stored(new ScanDialogSettings(*settings));
    if (!ReadFavoriteRecord(slot, stored.get())) return 0;
    int16_t favoriteIndex = settings->favoriteIndex;
    ResetDialogSettings(settings);
    settings->favoriteIndex = favoriteIndex;
    const ScanDialogSettings& f = *stored;
    memcpy(settings->favoriteName, f.favoriteName, sizeof settings->favoriteName);
    settings->imageType = f.imageType;
    settings->resolution = f.resolution;
    settings->resolutionY = f.resolutionY;
    settings->resolutionIsUserSetting = f.resolutionIsUserSetting;
    memcpy(settings->userResolutions, f.userResolutions, sizeof settings->userResolutions);
    settings->scalePercent = f.scalePercent;
    settings->scaleIsUserSetting = f.scaleIsUserSetting;
    settings->customScaleWidth = f.customScaleWidth;
    settings->customScaleHeight = f.customScaleHeight;
    settings->spareAdjustment = f.spareAdjustment;
    settings->threshold = f.threshold;
    settings->autoExposure = f.autoExposure;
    memcpy(settings->levels, f.levels, sizeof settings->levels);
    memcpy(settings->toneCurves, f.toneCurves, sizeof settings->toneCurves);
    settings->sharpness = f.sharpness;
    settings->rotation = f.rotation;
    settings->mirror = f.mirror;
    settings->flipVertical = f.flipVertical;
    settings->negative = f.negative;
    settings->paperSource = f.paperSource;
    settings->area = f.area;
    settings->previewArea = f.previewArea;
    settings->feederArea = f.feederArea;
    settings->feederPreviewArea = f.feederPreviewArea;
    settings->glassArea = f.glassArea;
    settings->glassPreviewArea = f.glassPreviewArea;
    return 1;
}

// A slot exists only if it fully decodes, by the same rules as loading.
int FavoriteExists(int slot) {
    std::unique_ptr<ScanDialogSettings> record(new ScanDialogSettings());
    ResetDialogRecord(record.get());
    return ReadFavoriteRecord(slot, record.get());
}

// Every readable slot except the target is kept. The whole favourites key is then deleted and the
// kept slots are rewritten as 1..n. With slots 1, 3 and 4 stored and slot 3 deleted, slot 4
// becomes 2. Unreadable slots are dropped. If the target itself cannot be read, 0 is returned and
// nothing is deleted.
int DeleteFavorite(int slot) {
    if (!ValidSlot(slot)) return 0;
    std::vector<ScanDialogSettings> kept;
    kept.reserve(kFavoriteSlots);
    bool found = false;
    for (int s = 1; s <= kFavoriteSlots; ++s) {
        ScanDialogSettings record = {};
        ResetDialogRecord(&record);
        if (!ReadFavoriteRecord(s, &record)) continue;
        if (s == slot) {
            found = true;
            continue;
        }
        kept.push_back(record);
    }
    if (!found) return 0;
    if (!DeleteUserKey(FavoritesKeyPath())) return 0;
    int ok = 1;
    // A failed rewrite does not stop the later ones; the result is 1 only if every rewrite
    // succeeds.
    for (size_t i = 0; i < kept.size(); ++i) ok &= SaveFavorite(&kept[i], int(i) + 1);
    return ok;
}
