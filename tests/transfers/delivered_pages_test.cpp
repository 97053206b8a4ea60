// The delivered bytes of feeder pages of every image type through the three
// transfers, pinned by their checksums: a change to how the engine keeps its
// buffers, translates colours or writes files must not move one byte. The
// cases run in one process one after another, so buffers kept from a larger
// or smaller image of an earlier session are part of what is pinned.
#include <cinttypes>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "transfers/transfer_fixture.h"

namespace {

enum class Mechanism { Native, Memory, SmallStrips, File };

const char* MechanismName(Mechanism mechanism) {
    switch (mechanism) {
    case Mechanism::Native: return "native";
    case Mechanism::Memory: return "memory";
    case Mechanism::SmallStrips: return "memory in small strips";
    case Mechanism::File: return "file";
    }
    return "?";
}

constexpr int kPages = 3;

struct PinnedCase {
    const char* name;
    TW_UINT16 pixelType;
    int bitDepth;
    TW_UINT16 reduction;
    int dpi;
    bool memoryOnly;  // 48-bit colour has no DIB or BMP form
    // (48-bit pages as the device gives them where the system cannot
    // translate 16-bit samples whole, as under Wine)
    // Per page: the DIB block (native), the rows of all strips (memory) and
    // the whole file (file).
    uint64_t native[kPages];
    uint64_t memory[kPages];
    uint64_t file[kPages];
};

// Widths whose lines are padded (566 colour pixels are 1698 bytes of a
// 1700-byte line), resolutions the filter library resamples to.
const PinnedCase kCases[] = {
    {"colour 200 dpi", TWPT_RGB, 24, 0xFFFF, 200, false,
     {0x5ee4d7bc64bc45caull, 0x48d1272f5462f2b9ull, 0xf4f7d4bdddcd2031ull},
     {0xac7cf2853eb83abcull, 0x41493896c2f22853ull, 0x84ba029740c932ffull},
     {0xca83f58ef45ad4a5ull, 0x2febf9545cbc4616ull, 0x643d629345837aeeull}},
    {"grey 200 dpi", TWPT_GRAY, 8, 0xFFFF, 200, false,
     {0xc7160a93ab3ae828ull, 0xb99dd310a75852bdull, 0xfa37d136b44dc161ull},
     {0x7363c2380b8f820bull, 0x13210b40e9108136ull, 0x394958f1fa6de80eull},
     {0x60ee9e238ce34483ull, 0xdf7625c6a9ad38b2ull, 0x661474af05fa5982ull}},
    {"line art 300 dpi", TWPT_BW, 1, TWBR_THRESHOLD, 300, false,
     {0x78d2a612953e52c5ull, 0x36465019eaeaeb8dull, 0xd4b8cad21c79fc11ull},
     {0x2396eacd736302efull, 0xb8193e54e0fb1ce7ull, 0xf1b020e86be9dc03ull},
     {0x1919183f628548ebull, 0xdea217d62b0f464full, 0x1513ce8bb3556c7full}},
    {"colour 48-bit 150 dpi", TWPT_RGB, 48, 0xFFFF, 150, true,
     {},
     {0x61434222a9e8a019ull, 0xf6d746c48b4cc8e1ull, 0x5b5fc40266e4f5c1ull},
     {}},
    {"colour 100 dpi", TWPT_RGB, 24, 0xFFFF, 100, false,
     {0x2f7acbc5be173662ull, 0x49b485005a7d01ffull, 0x87b3b70cf4c8050aull},
     {0xf29a99e8177826cfull, 0xc584a4da9c8c5b9eull, 0x558212306a748253ull},
     {0x9b08dab2e8c3ff72ull, 0xa96a7f88e457ea2full, 0x1f485f54a002e99aull}},
};

uint64_t Fnv1a(const uint8_t* bytes, size_t size) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) { return Fnv1a(bytes.data(), bytes.size()); }

std::string Hex(uint64_t value) {
    char text[24];
    snprintf(text, sizeof text, "0x%016" PRIx64, value);
    return text;
}

class DeliveredPagesTest : public TransferTest {
protected:
    // One page by `mechanism`: its checksum, or 0 when the transfer failed.
    uint64_t TakePage(Mechanism mechanism, int page) {
        if (mechanism == Mechanism::Native) {
            ScannedImage image;
            std::vector<uint8_t> dib;
            Outcome outcome = NativeTransfer(&image, &dib);
            EXPECT_EQ(outcome, (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
            return outcome.rc == TWRC_XFERDONE ? Fnv1a(dib) : 0;
        }
        if (mechanism == Mechanism::File) {
            const std::string path = OriginalPath("page" + std::to_string(page) + ".bmp");
            Outcome outcome = FileTransfer(path);
            EXPECT_EQ(outcome, (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
            return outcome.rc == TWRC_XFERDONE ? Fnv1a(ReadWholeFile(path)) : 0;
        }
        MemoryImage taken = MemoryTransfer(mechanism == Mechanism::SmallStrips ? 8000 : 0);
        EXPECT_EQ(taken.outcome, (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
        if (mechanism == Mechanism::SmallStrips) {
            EXPECT_GT(taken.strips, 5);
        }
        return taken.outcome.rc == TWRC_XFERDONE ? Fnv1a(taken.rows) : 0;
    }
};

TEST_F(DeliveredPagesTest, EveryTypeAndTransferDeliversThePinnedBytes) {
    const Mechanism mechanisms[] = {Mechanism::Native, Mechanism::Memory, Mechanism::SmallStrips,
                                    Mechanism::File};
    for (const PinnedCase& c : kCases) {
        for (Mechanism mechanism : mechanisms) {
            if (c.memoryOnly && (mechanism == Mechanism::Native || mechanism == Mechanism::File)) continue;
            SCOPED_TRACE(std::string(c.name) + ", " + MechanismName(mechanism));
            Configure({"glass=chart", "feeder=chart;chart;chart", "latency_ms=0"});
            ScanSettings settings;
            settings.pixelType = c.pixelType;
            settings.bitDepth = c.bitDepth;
            settings.bitDepthReduction = c.reduction;
            settings.dpi = c.dpi;
            // Through the sheet number and the top of the skewed rectangle.
            settings.left = 0.3;
            settings.top = 5.5;
            settings.right = 3.13;
            settings.bottom = 7.5;
            settings.feeder = true;
            settings.indicators = false;
            OpenAndEnable(settings);
            const uint64_t* pinned = mechanism == Mechanism::Native ? c.native
                                     : mechanism == Mechanism::File ? c.file
                                                                    : c.memory;
            for (int page = 0; page < kPages; ++page) {
                const uint64_t taken = TakePage(mechanism, page);
                EXPECT_EQ(Hex(taken), Hex(pinned[page])) << "page " << page + 1;
                TW_UINT16 count = 0x1234;
                ASSERT_EQ(EndTransfer(&count), kSuccess);
                EXPECT_EQ(count, page + 1 < kPages ? 0xFFFF : 0);
            }
            EXPECT_TRUE(DeviceReleased());
            CloseSession();
        }
    }
}

}  // namespace

namespace {

// A 48-bit page shows the picture a 24-bit page of the same settings shows,
// in every column: where the system cannot translate 16-bit samples whole,
// they come as the device gave them rather than half translated.
TEST_F(TransferTest, FortyEightBitColourShowsTheTwentyFourBitPicture) {
    ScannedImage pages[2];
    const int depths[2] = {24, 48};
    for (int i = 0; i < 2; ++i) {
        Configure({"glass=chart", "latency_ms=0"});
        ScanSettings settings;
        settings.bitDepth = depths[i];
        settings.dpi = 150;
        settings.left = 0, settings.top = 0, settings.right = 4, settings.bottom = 3;
        settings.indicators = false;
        OpenAndEnable(settings);
        MemoryImage taken = MemoryTransfer();
        ASSERT_EQ(taken.outcome, (Outcome{TWRC_XFERDONE, TWCC_SUCCESS})) << depths[i] << " bits";
        pages[i] = taken.image;
        TW_UINT16 count = 0;
        ASSERT_EQ(EndTransfer(&count), kSuccess);
        CloseSession();
    }
    ASSERT_EQ(pages[1].width, pages[0].width);
    ASSERT_EQ(pages[1].height, pages[0].height);
    int worst = 0, worstX = 0;
    for (int y = 0; y < pages[0].height; ++y) {
        for (int x = 0; x < pages[0].width; ++x) {
            const Rgb a = pages[0].At(x, y), b = pages[1].At(x, y);
            const int d = std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
            if (d > worst) worst = d, worstX = x;
        }
    }
    EXPECT_LE(worst, 2) << "worst at column " << worstX << " of " << pages[0].width;
}

}  // namespace
