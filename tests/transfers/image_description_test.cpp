// What the source says about the image before any transfer: image layout,
// image information, palette and the two transfer setups.
#include <cmath>
#include <cstring>

#include "transfers/transfer_fixture.h"

namespace {

// Whole plus the fraction in 65536ths: Whole 2 with Frac 16384 reads as 2.25.
double Fix32Value(const TW_FIX32& fix) { return fix.Whole + fix.Frac / 65536.0; }

class ImageDescriptionTest : public TransferTest {
protected:
    TW_IMAGELAYOUT Layout(TW_UINT16 msg) {
        TW_IMAGELAYOUT layout;
        // The 0xCD fill makes any field the source leaves unwritten show as garbage rather than a
        // plausible zero.
        memset(&layout, 0xCD, sizeof layout);
        EXPECT_EQ(app->Call(DG_IMAGE, DAT_IMAGELAYOUT, msg, &layout), kSuccess);
        return layout;
    }
};

struct FrameCase {
    TW_UINT16 units;
    double left, top, right, bottom;  // in the unit
};

// The area is kept in 1/1200 inch: what is set is truncated to that grid
// and read back in the unit, pixels at 300 dpi.
TEST_F(ImageDescriptionTest, LayoutTravelsInTheCurrentUnit) {
    // The centimetre case is 0.3937 by 0.7874 to 2 by 3 inches; the pixel case, at 300 dpi, is 0.1
    // by 0.2 to 1.1 by 2.2 inches.
    const FrameCase cases[] = {
        {TWUN_INCHES, 0.5, 1, 2.25, 3},
        {TWUN_CENTIMETERS, 1, 2, 5.08, 7.62},
        {TWUN_PIXELS, 30, 60, 330, 660},
    };
    ASSERT_EQ(app->Open(), kSuccess);
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.units);
        ASSERT_EQ(SetOneValue(ICAP_UNITS, TWTY_UINT16, c.units), kSuccess);
        ASSERT_EQ(SetLayout(c.left, c.top, c.right, c.bottom), kSuccess);
        TW_IMAGELAYOUT layout = Layout(MSG_GETCURRENT);
        const double set[4] = {c.left, c.top, c.right, c.bottom};
        const TW_FIX32* read[4] = {&layout.Frame.Left, &layout.Frame.Top, &layout.Frame.Right,
                                   &layout.Frame.Bottom};
        for (int edge = 0; edge < 4; ++edge) {
            // Truncation to 1/1200 inch loses at most one grid step.
            const double step = c.units == TWUN_INCHES        ? 1.0 / 1200
                                : c.units == TWUN_CENTIMETERS ? 2.54 / 1200
                                                              : 1.0;
            // Worked number: 1 cm is 472.44 grid steps, truncated to 472, read back as 472 × 2.54
            // / 1200 = 0.99907 cm, within the 0.00212 cm step.
            EXPECT_NEAR(Fix32Value(*read[edge]), set[edge], step) << "edge " << edge;
        }
        // The frame set by the application is expected to read back with document number 0.
        EXPECT_EQ(layout.DocumentNumber, 0u);
        EXPECT_EQ(layout.PageNumber, 1u);
        EXPECT_EQ(layout.FrameNumber, 1u);
    }
}

TEST_F(ImageDescriptionTest, LayoutDefaultIsAnEmptyFrame) {
    ASSERT_EQ(app->Open(), kSuccess);
    TW_IMAGELAYOUT layout = Layout(MSG_GETDEFAULT);
    EXPECT_EQ(Fix32Value(layout.Frame.Left), 0);
    EXPECT_EQ(Fix32Value(layout.Frame.Right), 0);
    EXPECT_EQ(Fix32Value(layout.Frame.Bottom), 0);
    // The default, unlike a frame that was set, carries document number 1.
    EXPECT_EQ(layout.DocumentNumber, 1u);
    EXPECT_EQ(layout.PageNumber, 1u);
    EXPECT_EQ(layout.FrameNumber, 1u);
}

TEST_F(ImageDescriptionTest, LayoutRefusesInvertedAndEmptyFrames) {
    ASSERT_EQ(app->Open(), kSuccess);
    ASSERT_EQ(SetOneValue(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES), kSuccess);
    ASSERT_EQ(SetLayout(1, 1, 3, 4), kSuccess);

    // Left beyond right: refused, the area stays.
    EXPECT_EQ(SetLayout(3, 1, 1, 4), Failure(TWCC_BADPROTOCOL));
    TW_IMAGELAYOUT layout = Layout(MSG_GET);
    EXPECT_EQ(Fix32Value(layout.Frame.Left), 1);
    EXPECT_EQ(Fix32Value(layout.Frame.Right), 3);

    // No width: refused, and the area becomes the whole glass.
    EXPECT_EQ(SetLayout(2, 1, 2, 4), Failure(TWCC_OPERATIONERROR));
    layout = Layout(MSG_GET);
    EXPECT_EQ(Fix32Value(layout.Frame.Left), 0);
    // The whole glass is 10199 by 14030 grid steps, compared to one 1/65536 step of TW_FIX32.
    EXPECT_NEAR(Fix32Value(layout.Frame.Right), 10199 / 1200.0, 1 / 65536.0);
    EXPECT_NEAR(Fix32Value(layout.Frame.Bottom), 14030 / 1200.0, 1 / 65536.0);

    TW_IMAGELAYOUT reset = {};
    // Resetting the layout is refused.
    EXPECT_EQ(app->Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_RESET, &reset), Failure(TWCC_BADPROTOCOL));
}

// Frames reaching outside the bed are held to it and answered with
// TWRC_CHECKSTATUS; the frame read back is the one that will be scanned.
// Frames with nothing of the bed left in them are refused.
TEST_F(ImageDescriptionTest, FramesOutsideTheBedAreClampedToIt) {
    struct ClampCase {
        bool feeder;
        double left, top, right, bottom;  // inches, as asked
        Outcome outcome;
        double heldLeft, heldTop, heldRight, heldBottom;  // as read back
    };
    // Bed edges in 1/1200 inch: 10200 steps is 8.5 inches, 16800 steps 14 inches; at a tolerance
    // of one grid step these agree with the glass frame of the earlier test.
    const double bedRight = 10200 / 1200.0;
    const double glassBottom = 14031 / 1200.0;
    const double feederBottom = 16800 / 1200.0;
    const Outcome check{TWRC_CHECKSTATUS, TWCC_SUCCESS};
    // Frames wholly inside answer success and read back unchanged; each edge beyond the bed is
    // moved to it with TWRC_CHECKSTATUS, so -5,-5 to 30,30 becomes the whole glass, and the feeder
    // reaches to 14 inches where the glass stops near 11.69.
    const ClampCase cases[] = {
        {false, 1, 1, 3, 4, kSuccess, 1, 1, 3, 4},
        {false, 0, 0, 8.5, 11, kSuccess, 0, 0, 8.5, 11},
        {false, -1, 1, 3, 4, check, 0, 1, 3, 4},
        {false, 1, -2, 3, 4, check, 1, 0, 3, 4},
        {false, 1, 1, 12, 4, check, 1, 1, bedRight, 4},
        {false, 7, 10, 9, 13, check, 7, 10, bedRight, glassBottom},
        {false, -5, -5, 30, 30, check, 0, 0, bedRight, glassBottom},
        {true, 1, 10, 3, 16, check, 1, 10, 3, feederBottom},
        {true, 1, 12, 3, 13, kSuccess, 1, 12, 3, 13},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.feeder ? "feeder " : "glass ") << c.left << ","
                                        << c.top << "-" << c.right << "," << c.bottom);
        // Each case opens and closes its own session, so the feeder flag and frame of one case do
        // not carry into the next.
        ASSERT_EQ(app->Open(), kSuccess);
        ASSERT_EQ(SetOneValue(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES), kSuccess);
        if (c.feeder) {
            ASSERT_EQ(SetOneValue(CAP_FEEDERENABLED, TWTY_BOOL, 1), kSuccess);
        }
        EXPECT_EQ(SetLayout(c.left, c.top, c.right, c.bottom), c.outcome);
        TW_IMAGELAYOUT layout = Layout(MSG_GET);
        EXPECT_NEAR(Fix32Value(layout.Frame.Left), c.heldLeft, 1 / 1200.0);
        EXPECT_NEAR(Fix32Value(layout.Frame.Top), c.heldTop, 1 / 1200.0);
        EXPECT_NEAR(Fix32Value(layout.Frame.Right), c.heldRight, 1 / 1200.0);
        EXPECT_NEAR(Fix32Value(layout.Frame.Bottom), c.heldBottom, 1 / 1200.0);
        ASSERT_EQ(app->Close(), kSuccess);
    }
    // Nothing of the bed left: refused as a frame without width.
    ASSERT_EQ(app->Open(), kSuccess);
    ASSERT_EQ(SetOneValue(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES), kSuccess);
    // One frame lies wholly right of the 8.5 inch bed and the other wholly left of it, so clamping
    // leaves no width.
    EXPECT_EQ(SetLayout(9, 1, 10, 2), Failure(TWCC_OPERATIONERROR));
    EXPECT_EQ(SetLayout(-3, 1, -1, 2), Failure(TWCC_OPERATIONERROR));
}

// The scan of a clamped frame is the matching part of the full scan, and it
// ends without a device message.
TEST_F(ImageDescriptionTest, AClampedFrameScansThePartOfTheBedItHolds) {
    // The reference: the full bed width, 8.5 by 2 inches at 50 dpi.
    ScanSettings settings;
    settings.dpi = 50;
    settings.left = 0;
    settings.top = 0;
    settings.right = 8.5;
    settings.bottom = 2;
    OpenAndEnable(settings);
    ScannedImage full;
    ASSERT_EQ(NativeTransfer(&full), (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
    CloseSession();

    ASSERT_EQ(app->Open(), kSuccess);
    ASSERT_EQ(SetOneValue(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB), kSuccess);
    ASSERT_EQ(SetOneValue(ICAP_XRESOLUTION, TWTY_FIX32, 50), kSuccess);
    ASSERT_EQ(SetOneValue(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES), kSuccess);
    // Clamped to 6,0 to 8.5,2: the part starts 6 × 50 = 300 pixels into the full scan and is as
    // tall, 2 inches.
    ASSERT_EQ(SetLayout(6, -1, 12, 2), (Outcome{TWRC_CHECKSTATUS, TWCC_SUCCESS}));
    ASSERT_EQ(app->EnableWithoutUi(), kSuccess);
    ScannedImage part;
    ASSERT_EQ(NativeTransfer(&part), (Outcome{TWRC_XFERDONE, TWCC_SUCCESS}));
    EXPECT_TRUE(watcher->TakeBoxes().empty()) << "a device message";
    ASSERT_EQ(part.height, full.height);
    ASSERT_GT(part.width, 0);
    // The part must fit in the full scan from column 300, with one pixel allowed for rounding.
    ASSERT_LE(300 + part.width, full.width + 1);
    int differing = 0;
    // Every 7th row and 5th column is sampled, the last column skipped; a tolerance of 24 and at
    // most two misses allow for scan noise.
    for (int y = 0; y < part.height; y += 7) {
        for (int x = 0; x < part.width - 1; x += 5) {
            if (!NearColour(part.At(x, y), full.At(300 + x, y), 24)) ++differing;
        }
    }
    EXPECT_LE(differing, 2) << "the clamped scan is not the right part of the bed";
}

TEST_F(ImageDescriptionTest, ImageInformationDescribesTheNegotiatedImage) {
    struct Case {
        TW_UINT16 pixelType;
        int bitDepth;
        int dpi;
        TW_INT16 bitsPerPixel, samples, bitsPerSample, samplesWithBits;
    };
    // RGB is expected to fill the first four BitsPerSample entries; all later entries must be
    // zero.
    const Case cases[] = {
        {TWPT_BW, 0, 300, 1, 1, 1, 1},
        {TWPT_GRAY, 0, 150, 8, 1, 8, 1},
        {TWPT_RGB, 0, 400, 24, 3, 8, 4},
        {TWPT_RGB, 48, 300, 48, 3, 16, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel type " << c.pixelType << " at " << c.dpi);
        ScanSettings settings;
        settings.pixelType = c.pixelType;
        settings.bitDepth = c.bitDepth;
        settings.dpi = c.dpi;
        settings.right = 2.5;
        settings.bottom = 1.25;
        OpenAndEnable(settings);
        TW_IMAGEINFO info;
        ASSERT_EQ(ImageInfo(&info), kSuccess);
        EXPECT_EQ(info.XResolution.Whole, c.dpi);
        EXPECT_EQ(info.XResolution.Frac, 0);
        EXPECT_EQ(info.YResolution.Whole, c.dpi);
        // 2.5 inches is 3000 grid steps: at 150 dpi 3000 × 150 / 1200 = 375 pixels, and the 1.25
        // inch length 1500 × 150 / 1200 = 187, the half dropped by integer division.
        EXPECT_EQ(info.ImageWidth, 3000 * c.dpi / 1200);
        EXPECT_EQ(info.ImageLength, 1500 * c.dpi / 1200);
        EXPECT_EQ(info.BitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(info.SamplesPerPixel, c.samples);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(info.BitsPerSample[i], i < c.samplesWithBits ? c.bitsPerSample : 0) << i;
        }
        EXPECT_EQ(info.PixelType, c.pixelType);
        EXPECT_EQ(info.Planar, 0);
        EXPECT_EQ(info.Compression, TWCP_NONE);
        CloseSession();
    }
}

TEST_F(ImageDescriptionTest, ImageInformationOnlyWhenAnImageIsReady) {
    ASSERT_EQ(app->Open(), kSuccess);
    TW_IMAGEINFO info;
    // Opened but not enabled, so no image is ready.
    EXPECT_EQ(ImageInfo(&info), Failure(TWCC_SEQERROR));
}

TEST_F(ImageDescriptionTest, PaletteFollowsThePixelType) {
    ASSERT_EQ(app->Open(), kSuccess);
    const TW_UINT16 types[] = {TWPT_BW, TWPT_GRAY, TWPT_RGB};
    for (TW_UINT16 type : types) {
        SCOPED_TRACE(type);
        ASSERT_EQ(SetOneValue(ICAP_PIXELTYPE, TWTY_UINT16, type), kSuccess);
        TW_PALETTE8 palette;
        // The 0xCD fill shows any entry the source does not write.
        memset(&palette, 0xCD, sizeof palette);
        ASSERT_EQ(app->Call(DG_IMAGE, DAT_PALETTE8, MSG_GET, &palette), kSuccess);
        EXPECT_EQ(palette.NumColors, 256);
        EXPECT_EQ(palette.PaletteType, TWPA_RGB);
        // Gray is a ramp with level i; black and white has black at 0, white at 1 and zero after;
        // RGB is all zero.
        for (int i = 0; i < 256; ++i) {
            const TW_ELEMENT8& e = palette.Colors[i];
            int level = 0;
            if (type == TWPT_GRAY) level = i;
            if (type == TWPT_BW && i == 1) level = 255;
            EXPECT_EQ(e.Index, i);
            ASSERT_TRUE(e.Channel1 == level && e.Channel2 == level && e.Channel3 == level)
                << "entry " << i;
        }
    }
}

TEST_F(ImageDescriptionTest, MemorySetupPrefersSixtyThousandBytes) {
    struct Case {
        TW_UINT16 pixelType;
        double width;  // inches at 300 dpi
        TW_UINT32 minimum, preferred;
    };
    // The band of whole lines within 262144 bytes always exceeds 60000
    // here, so both sizes are the larger of one line and 60000.
    const Case cases[] = {
        {TWPT_RGB, 10199 / 1200.0, 60000, 60000},  // 2549 pixels, 7648 bytes a line
        {TWPT_BW, 100 / 300.0, 60000, 60000},      // 100 pixels, 16 bytes
        {TWPT_GRAY, 2, 60000, 60000},
    };
    ASSERT_EQ(app->Open(), kSuccess);
    ASSERT_EQ(SetOneValue(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES), kSuccess);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelType);
        ASSERT_EQ(SetOneValue(ICAP_PIXELTYPE, TWTY_UINT16, c.pixelType), kSuccess);
        // A frame one inch tall from the left edge, of the case's width.
        ASSERT_EQ(SetLayout(0, 0, c.width, 1), kSuccess);
        TW_SETUPMEMXFER setup = {};
        ASSERT_EQ(app->Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), kSuccess);
        EXPECT_EQ(setup.MinBufSize, c.minimum);
        EXPECT_EQ(setup.Preferred, c.preferred);
        // TWON_DONTCARE32 as the maximum puts no upper bound on the buffer.
        EXPECT_EQ(setup.MaxBufSize, TWON_DONTCARE32);
    }
}

TEST_F(ImageDescriptionTest, FileSetupKeepsTheNameAndOnlyBmp) {
    ASSERT_EQ(app->Open(), kSuccess);
    std::string source = BuiltSourcePath();
    // The default name is the source's path with its extension replaced by ".tmp", compared
    // ignoring case.
    const std::string defaultName = source.substr(0, source.rfind('.')) + ".tmp";

    TW_SETUPFILEXFER setup;
    memset(&setup, 0xCD, sizeof setup);
    ASSERT_EQ(app->Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &setup), kSuccess);
    EXPECT_STRCASEEQ(setup.FileName, defaultName.c_str());
    EXPECT_EQ(setup.Format, TWFF_BMP);
    EXPECT_EQ(setup.VRefNum, -1);

    strcpy(setup.FileName, "C:\\scans\\page.bmp");
    setup.Format = TWFF_TIFF;
    // Only BMP is accepted as a format; TIFF is refused as bad protocol.
    EXPECT_EQ(app->Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), Failure(TWCC_BADPROTOCOL));
    setup.Format = TWFF_BMP;
    EXPECT_EQ(app->Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), kSuccess);
    memset(&setup, 0, sizeof setup);
    ASSERT_EQ(app->Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &setup), kSuccess);
    EXPECT_STREQ(setup.FileName, "C:\\scans\\page.bmp");

    // A name without its terminator is cut at 255 characters.
    TW_SETUPFILEXFER longName;
    // The name is 'x' in every byte, with no terminator inside the array.
    memset(longName.FileName, 'x', sizeof longName.FileName);
    longName.Format = TWFF_BMP;
    longName.VRefNum = -1;
    EXPECT_EQ(app->Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &longName), kSuccess);
    ASSERT_EQ(app->Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &setup), kSuccess);
    EXPECT_EQ(strlen(setup.FileName), 255u);

    memset(&setup, 0, sizeof setup);
    // Reset returns the default name and, as the final MSG_GET shows, makes it current again.
    ASSERT_EQ(app->Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_RESET, &setup), kSuccess);
    EXPECT_STRCASEEQ(setup.FileName, defaultName.c_str());
    memset(&setup, 0, sizeof setup);
    ASSERT_EQ(app->Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GETDEFAULT, &setup), kSuccess);
    EXPECT_STRCASEEQ(setup.FileName, defaultName.c_str());
    ASSERT_EQ(app->Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &setup), kSuccess);
    EXPECT_STRCASEEQ(setup.FileName, defaultName.c_str());
}

}  // namespace
