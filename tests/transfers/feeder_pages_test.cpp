// Page after page: originals fed from the feeder give one transfer each and
// then Count 0; the glass gives one.
#include "transfers/transfer_fixture.h"

namespace {

const Rgb kSheets[3] = {{220, 60, 60}, {60, 200, 80}, {70, 80, 220}};

enum class Mechanism { Native, Memory };

class FeederPagesTest : public TransferTest, public ::testing::WithParamInterface<Mechanism> {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        std::string feeder = "feeder=";
        for (int i = 0; i < 3; ++i) {
            const std::string name = "sheet" + std::to_string(i) + ".bmp";
            const Rgb colour = kSheets[i];
            ASSERT_TRUE(WriteOriginal(OriginalPath(name), 300, 300, [colour](int, int) { return colour; }));
            feeder += (i ? ";" : "") + OriginalPath(name);
        }
        feederLine = feeder;
    }

    // One transfer by the parameter's mechanism: the outcome and the image.
    Outcome Transfer(ScannedImage* image) {
        if (GetParam() == Mechanism::Native) return NativeTransfer(image);
        MemoryImage taken = MemoryTransfer();
        *image = taken.image;
        return taken.outcome;
    }

    std::string feederLine;
};

TEST_P(FeederPagesTest, EachOriginalGivesOneImageThenNoneFollows) {
    Configure({feederLine, "dpi=100"});
    ScanSettings settings;
    settings.feeder = true;
    settings.dpi = 100;
    settings.right = 1;
    settings.bottom = 1;
    OpenAndEnable(settings);

    const TW_UINT16 counts[3] = {0xFFFF, 0xFFFF, 0};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        ScannedImage image;
        ASSERT_EQ(Transfer(&image), (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
        ASSERT_EQ(image.width, 100);
        ASSERT_EQ(image.height, 100);
        EXPECT_TRUE(NearColour(image.At(50, 50), kSheets[page], 6)) << "sheets in feeding order";
        TW_UINT16 count = 0x1234;
        ASSERT_EQ(EndTransfer(&count), kSuccess);
        EXPECT_EQ(count, counts[page]);
    }
    // The feeder is empty and the session back in state 5: no more images.
    TW_IMAGEINFO info;
    EXPECT_EQ(ImageInfo(&info), Failure(TWCC_SEQERROR));
    EXPECT_TRUE(DeviceReleased());
}

// Originals waiting in the feeder do not make the glass give a second image.
TEST_P(FeederPagesTest, TheGlassGivesOneImageWhateverTheFeederHolds) {
    Configure({feederLine, "dpi=100"});
    ScanSettings settings;
    settings.dpi = 100;
    settings.right = 1;
    settings.bottom = 1;
    OpenAndEnable(settings);
    ScannedImage image;
    ASSERT_EQ(Transfer(&image), (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
    TW_UINT16 count = 0x1234;
    ASSERT_EQ(EndTransfer(&count), kSuccess);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(DeviceReleased());
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, FeederPagesTest,
                         ::testing::Values(Mechanism::Native, Mechanism::Memory),
                         [](const ::testing::TestParamInfo<Mechanism>& info) {
                             return info.param == Mechanism::Native ? "Native" : "Memory";
                         });

}  // namespace
