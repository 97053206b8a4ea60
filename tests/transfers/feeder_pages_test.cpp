// Page after page: originals fed from the feeder give one transfer each and
// then Count 0; the glass gives one.
#include "transfers/transfer_fixture.h"

namespace {

// One plain colour per original, so the centre pixel of each image tells which sheet was
// transferred.
const Rgb kSheets[3] = {{220, 60, 60}, {60, 200, 80}, {70, 80, 220}};

enum class Mechanism { Native, Memory, File };

class FeederPagesTest : public TransferTest, public ::testing::WithParamInterface<Mechanism> {
protected:
    // Writes three 300 by 300 single-colour originals and joins their paths into one "feeder="
    // line, the order fixing the feeding order.
    void SetUp() override {
        TransferTest::SetUp();
        std::string feeder = "feeder=";
        for (int i = 0; i < 3; ++i) {
            const std::string name = "sheet" + std::to_string(i) + ".bmp";
            const Rgb colour = kSheets[i];
            ASSERT_TRUE(WriteOriginal(OriginalPath(name), 300, 300, [colour](int, int) { return colour; }));
            // The separator goes only between paths, giving "feeder=a;b;c".
            feeder += (i ? ";" : "") + OriginalPath(name);
        }
        feederLine = feeder;
    }

    // One transfer by the parameter's mechanism: the outcome and the image.
    Outcome Transfer(ScannedImage* image) {
        *image = ScannedImage();
        if (GetParam() == Mechanism::Native) return NativeTransfer(image);
        if (GetParam() == Mechanism::File) {
            // ++files gives page1.bmp, page2.bmp and so on, a fresh name for every transfer within
            // a test, so an earlier page is never read as this one.
            const std::string path = OriginalPath("page" + std::to_string(++files) + ".bmp");
            Outcome outcome = FileTransfer(path);
            std::vector<uint8_t> bytes = ReadWholeFile(path);
            // A failed file transfer must leave no file behind.
            if (outcome.rc != TWRC_XFERDONE) {
                EXPECT_TRUE(bytes.empty()) << "a file is left after " << outcome;
            } else if (bytes.size() > sizeof(BITMAPFILEHEADER)) {
                *image = DecodeDib(bytes.data() + sizeof(BITMAPFILEHEADER),
                                   bytes.size() - sizeof(BITMAPFILEHEADER));
            }
            return outcome;
        }
        MemoryImage taken = MemoryTransfer();
        *image = taken.image;
        return taken.outcome;
    }

    // DAT_PENDINGXFERS MSG_GET: the count.
    TW_UINT16 PendingCount() {
        // A sentinel that the source must overwrite; an untouched count would show up as 0x1234.
        TW_UINT16 count = 0x1234;
        EXPECT_EQ(app->PendingTransfers(MSG_GET, &count), kSuccess);
        return count;
    }

    // One inch square on the feeder at 100 dpi, which gives the 100 by 100 pixel images the tests
    // check.
    ScanSettings FeederSettings() {
        ScanSettings settings;
        settings.feeder = true;
        settings.dpi = 100;
        settings.right = 1;
        settings.bottom = 1;
        return settings;
    }

    std::string feederLine;
    int files = 0;
};

TEST_P(FeederPagesTest, EachOriginalGivesOneImageThenNoneFollows) {
    Configure({feederLine, "dpi=100"});
    ScanSettings settings;
    settings.feeder = true;
    settings.dpi = 100;
    settings.right = 1;
    settings.bottom = 1;
    OpenAndEnable(settings);

    // Counts after each EndTransfer: 0xFFFF, TWAIN's -1 for an unknown number still to come, after
    // the first two pages and 0 after the last.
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
    // Once the last page ends the session is back in state 5, so image information is a sequence
    // error.
    EXPECT_EQ(ImageInfo(&info), Failure(TWCC_SEQERROR));
    EXPECT_TRUE(DeviceReleased());
}

// Originals waiting in the feeder do not make the glass give a second image.
TEST_P(FeederPagesTest, TheGlassGivesOneImageWhateverTheFeederHolds) {
    Configure({feederLine, "dpi=100"});
    ScanSettings settings;
    // No feeder flag: the glass is scanned although the feeder line is configured.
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

// Asking how many images are pending, before and during the batch, changes
// neither the batch nor the application's count.
TEST_P(FeederPagesTest, QueriesDuringTheBatchChangeNothing) {
    Configure({feederLine, "dpi=100"});
    ASSERT_EQ(app->Open(), kSuccess);
    // Asked in state 4, before any batch.
    EXPECT_EQ(PendingCount(), 0xFFFF) << "state 4: the application's count";
    app->Close();
    OpenAndEnable(FeederSettings());
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(PendingCount(), 0xFFFF) << "state 6: every original";
        ScannedImage image;
        ASSERT_EQ(Transfer(&image), (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
        EXPECT_TRUE(NearColour(image.At(50, 50), kSheets[page], 6));
        TW_UINT16 count = 0x1234;
        ASSERT_EQ(EndTransfer(&count), kSuccess);
        EXPECT_EQ(count, page < 2 ? 0xFFFF : 0);
    }
    EXPECT_TRUE(DeviceReleased());
}

// The application's CAP_XFERCOUNT outlives a batch: each batch delivers that
// many images, and the capability still reads back what was set.
TEST_P(FeederPagesTest, TheApplicationsCountHoldsForEveryBatch) {
    // Appends sheet0 and sheet1 again, five originals in all, more than the four that two batches
    // of two need.
    std::string five = feederLine;
    for (int i = 0; i < 2; ++i) five += ";" + OriginalPath("sheet" + std::to_string(i) + ".bmp");
    Configure({five, "dpi=100"});
    ScanSettings settings = FeederSettings();
    // Limits every batch to two images, so the batch ends while originals remain in the feeder.
    settings.xferCount = 2;
    OpenAndEnable(settings);
    for (int batch = 0; batch < 2; ++batch) {
        SCOPED_TRACE(batch);
        if (batch > 0) {
            // After Disable the session is in state 4; enabling again starts the next batch.
            ASSERT_EQ(app->EnableWithoutUi(), kSuccess);
        }
        EXPECT_EQ(PendingCount(), 2);
        for (int page = 0; page < 2; ++page) {
            ScannedImage image;
            ASSERT_EQ(Transfer(&image), (Outcome{TWRC_XFERDONE, TWCC_SUCCESS})) << page;
            TW_UINT16 count = 0x1234;
            ASSERT_EQ(EndTransfer(&count), kSuccess);
            // With two images a batch, the count falls 1 then 0 whatever the feeder still holds.
            EXPECT_EQ(count, page == 0 ? 1 : 0);
        }
        ASSERT_EQ(app->Disable(), kSuccess);
        EXPECT_TRUE(DeviceReleased());
        EXPECT_EQ(PendingCount(), 2) << "state 4: the count set survives the batch";
        // The source fills hContainer; the test locks, reads and frees it.
        TW_CAPABILITY capability = {CAP_XFERCOUNT, TWON_DONTCARE16, nullptr};
        ASSERT_EQ(app->Call(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &capability), kSuccess);
        const pTW_ONEVALUE one = static_cast<pTW_ONEVALUE>(GlobalLock(capability.hContainer));
        // CAP_XFERCOUNT is a signed 16-bit value, so only the low 16 bits of Item are compared.
        EXPECT_EQ(TW_INT16(one->Item), 2);
        GlobalUnlock(capability.hContainer);
        GlobalFree(capability.hContainer);
    }
}

// A device error at the feeder test between two pages is shown as for any
// page and reaches the application as a failure of the next transfer, not
// as an empty feeder.
TEST_P(FeederPagesTest, AFaultBetweenPagesIsAFailureTheApplicationSees) {
    struct FaultCase {
        const char* fault;
        const char* message;
    };
    // Each configured fault is paired with the start of the device message it must show.
    const FaultCase cases[] = {
        {"jam@2", "A document jam has occurred."},
        {"power_off@2", "The power is off, or the printer is not connected."},
        {"busy@2", "The scanner is currently in use."},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.fault);
        Configure({feederLine, "dpi=100", std::string("fault=") + c.fault});
        OpenAndEnable(FeederSettings());
        ScannedImage image;
        ASSERT_EQ(Transfer(&image), (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
        // The box is answered by the watcher's default, Cancel if present, else OK.
        std::vector<SeenBox> boxes = watcher->TakeBoxes();
        ASSERT_EQ(boxes.size(), 1u) << "the device message";
        // rfind at position 0 checks that the text starts with the message.
        EXPECT_EQ(boxes[0].text.rfind(c.message, 0), 0u) << boxes[0].text;
        TW_UINT16 count = 0x1234;
        ASSERT_EQ(EndTransfer(&count), kSuccess);
        EXPECT_EQ(count, 0xFFFF) << "not an empty feeder";
        // The fault shows as an operation error on the next transfer, after which the count is 0.
        EXPECT_EQ(Transfer(&image), Failure(TWCC_OPERATIONERROR));
        ASSERT_EQ(EndTransfer(&count), kSuccess);
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(DeviceReleased());
        // Closing and draining the noted progress windows leaves the next case to start from
        // nothing.
        CloseSession();
        watcher->TakeProgress();
    }
}

// The name generator gives the instances readable suffixes instead of indices.
INSTANTIATE_TEST_SUITE_P(Mechanisms, FeederPagesTest,
                         ::testing::Values(Mechanism::Native, Mechanism::Memory, Mechanism::File),
                         [](const ::testing::TestParamInfo<Mechanism>& info) {
                             return info.param == Mechanism::Native   ? "Native"
                                    : info.param == Mechanism::Memory ? "Memory"
                                                                      : "File";
                         });

}  // namespace
