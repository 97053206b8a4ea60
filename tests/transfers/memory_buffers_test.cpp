// Memory transfers as a demanding application drives them: buffer sizes
// that change from call to call, each buffer fenced with guard bytes, and
// the image assembled from the strips compared with the one a single large
// buffer gives.
#include <cstring>

#include "transfers/transfer_fixture.h"

namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;

// A grey image 2.04 x 1.5 inches at 100 dpi: 203 or 204 pixels as the
// frame's conversion rounds (204-byte rows either way) by about 150 rows.
ScanSettings SmallGreyScan() {
    ScanSettings settings;
    settings.pixelType = TWPT_GRAY;
    settings.dpi = 100;
    settings.right = 2.04;
    settings.bottom = 1.5;
    return settings;
}

constexpr uint32_t kRowBytes = 204;

// One buffer length a call offers: whole rows plus a few bytes.
struct Offer {
    uint32_t rows;
    int32_t extraBytes;  // may be negative: less than `rows` whole rows
    uint32_t Length() const { return uint32_t(int64_t(rows) * kRowBytes + extraBytes); }
};

struct SequenceCase {
    const char* name;
    std::vector<Offer> offers;  // repeated from the start until the image is done
};

const SequenceCase kSequences[] = {
    {"Growing", {{1, 0}, {2, 0}, {5, 0}, {10, 0}, {40, 0}, {100, 0}}},
    {"Shrinking", {{100, 0}, {10, 0}, {1, 0}}},
    {"OneRowEach", {{1, 0}}},
    {"OddLengths", {{3, 1}, {2, -1}, {7, 203}, {1, 3}}},
    {"SmallerThanARowInBetween", {{10, 0}, {0, 203}, {25, 0}, {0, 1}}},
};

class MemoryBuffersTest : public TransferTest, public ::testing::WithParamInterface<SequenceCase> {
protected:
    // One DAT_IMAGEMEMXFER into a fenced buffer of `length` bytes; the guards
    // before and after must come back untouched.
    Outcome Strip(uint32_t length, TW_IMAGEMEMXFER* header, std::vector<uint8_t>* data) {
        std::vector<uint8_t> fenced(kGuardBytes + length + kGuardBytes, kGuard);
        memset(header, 0, sizeof *header);
        header->Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        header->Memory.Length = length;
        header->Memory.TheMem = fenced.data() + kGuardBytes;
        Outcome outcome = app->Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, header);
        for (size_t i = 0; i < kGuardBytes; ++i) {
            EXPECT_EQ(fenced[i], kGuard) << "guard byte " << i << " before the buffer";
            EXPECT_EQ(fenced[kGuardBytes + length + i], kGuard) << "guard byte " << i << " after";
            if (fenced[i] != kGuard || fenced[kGuardBytes + length + i] != kGuard) break;
        }
        data->assign(fenced.begin() + kGuardBytes, fenced.begin() + kGuardBytes + length);
        return outcome;
    }
};

TEST_P(MemoryBuffersTest, StripsStayInsideEveryBufferAndMakeTheWholeImage) {
    const SequenceCase& sequence = GetParam();
    OpenAndEnable(SmallGreyScan());
    MemoryImage reference = MemoryTransfer(kRowBytes * 200);
    ASSERT_EQ(reference.outcome, (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
    ASSERT_EQ(reference.strips, 1);
    ASSERT_EQ(reference.stripHeaders[0].BytesPerRow, kRowBytes);
    const int width = reference.image.width;
    const uint32_t imageRows = uint32_t(reference.image.height);
    ASSERT_GE(imageRows, 149u);
    TW_UINT16 count = 0;
    ASSERT_EQ(EndTransfer(&count), kSuccess);
    CloseSession();

    OpenAndEnable(SmallGreyScan());
    std::vector<uint8_t> rows(size_t(kRowBytes) * imageRows, 0);
    uint32_t delivered = 0;
    Outcome outcome = kSuccess;
    for (size_t call = 0; outcome.rc == TWRC_SUCCESS; ++call) {
        ASSERT_LT(call, 1000u) << "the image never ends";
        const Offer offer = sequence.offers[call % sequence.offers.size()];
        const uint32_t length = offer.Length();
        SCOPED_TRACE(testing::Message() << "call " << call << ", " << length << " bytes");
        TW_IMAGEMEMXFER header;
        std::vector<uint8_t> data;
        outcome = Strip(length, &header, &data);
        if (length < kRowBytes) {
            // Refused before anything moves; the image waits where it was.
            ASSERT_EQ(outcome, Failure(TWCC_BADVALUE));
            outcome = kSuccess;
            continue;
        }
        ASSERT_TRUE(outcome.rc == TWRC_SUCCESS || outcome.rc == TWRC_XFERDONE) << outcome;
        ASSERT_LE(header.BytesWritten, length);
        EXPECT_EQ(header.BytesPerRow, kRowBytes);
        EXPECT_EQ(header.Rows, std::min(length / kRowBytes, imageRows - delivered));
        EXPECT_EQ(header.BytesWritten, header.Rows * kRowBytes);
        ASSERT_EQ(header.YOffset, delivered) << "rows delivered twice or skipped";
        memcpy(rows.data() + size_t(delivered) * kRowBytes, data.data(), header.BytesWritten);
        delivered += header.Rows;
    }
    EXPECT_EQ(outcome, (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
    EXPECT_EQ(delivered, imageRows);
    std::vector<RGBQUAD> grey;
    for (int i = 0; i < 256; ++i) grey.push_back(RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0});
    ScannedImage image = DecodeRows(rows, width, int(imageRows), 8, kRowBytes, grey);
    ASSERT_EQ(image.pixels.size(), reference.image.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const Rgb& a = image.pixels[i];
        const Rgb& b = reference.image.pixels[i];
        if (a.red != b.red || a.green != b.green || a.blue != b.blue) ++differing;
    }
    EXPECT_EQ(differing, 0u) << "the strips do not make the image one buffer gives";
}

INSTANTIATE_TEST_SUITE_P(Sequences, MemoryBuffersTest, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<SequenceCase>& info) {
                             return std::string(info.param.name);
                         });

// A buffer too small for one row is refused before the device is touched,
// and a null buffer likewise.
TEST_F(TransferTest, MemoryBufferBelowOneRowIsRefusedBeforeTheScanStarts) {
    OpenAndEnable(SmallGreyScan());
    for (uint32_t length : {0u, 1u, kRowBytes - 1}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> buffer(length + 1);
        TW_IMAGEMEMXFER header = {};
        header.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        header.Memory.Length = length;
        header.Memory.TheMem = buffer.data();
        EXPECT_EQ(app->Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &header), Failure(TWCC_BADVALUE));
    }
    TW_IMAGEMEMXFER header = {};
    header.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    header.Memory.Length = kRowBytes * 10;
    EXPECT_EQ(app->Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &header), Failure(TWCC_BADVALUE));
    for (const std::string& call : simulator.Trace()) {
        EXPECT_NE(call, "op4") << "the device was locked for a refused call";
    }
    MemoryImage taken = MemoryTransfer();
    EXPECT_EQ(taken.outcome, (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
    EXPECT_GE(taken.image.height, 149);
}

}  // namespace
