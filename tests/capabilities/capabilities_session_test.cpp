// How capabilities depend on each other and on the TWAIN state, seen by an
// application: resolution, units, pixel type, bit depth and transfer
// mechanism, and which messages each state admits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "capabilities/open_source_fixture.h"

namespace {

// The same 25 capabilities as CAP_SUPPORTEDCAPS reports, used to sweep every message across every
// capability in each state.
const TW_UINT16 kAllCaps[] = {
    CAP_SUPPORTEDCAPS,   ICAP_XFERMECH,          ICAP_PIXELFLAVOR,       ICAP_PLANARCHUNKY,
    ICAP_COMPRESSION,    ICAP_PHYSICALWIDTH,     ICAP_PHYSICALHEIGHT,    ICAP_UNITS,
    CAP_DEVICEONLINE,    ICAP_PIXELTYPE,         ICAP_BITDEPTH,          ICAP_BITORDER,
    ICAP_SUPPORTEDSIZES, ICAP_XNATIVERESOLUTION, ICAP_YNATIVERESOLUTION, ICAP_XRESOLUTION,
    ICAP_YRESOLUTION,    CAP_XFERCOUNT,          ICAP_IMAGEFILEFORMAT,   CAP_INDICATORS,
    CAP_UICONTROLLABLE,  CAP_FEEDERENABLED,      CAP_FEEDERLOADED,       ICAP_BITDEPTHREDUCTION,
    CAP_PAPERDETECTABLE,
};

const TW_UINT16 kGetMessages[] = {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_QUERYSUPPORT};

// Always wraps the value as a one value; the caller picks the item type.
Outcome SetOne(TwainClient& client, TW_UINT16 cap, TW_UINT16 itemType, double value) {
    return client.Set(cap, TWON_ONEVALUE, MakeOneValue(itemType, value));
}

// EXPECT instead of ASSERT because this helper returns a value; on failure the caller receives an
// empty Container and its own checks fail as well.
Container Get(TwainClient& client, TW_UINT16 cap) {
    Container c;
    EXPECT_EQ(kSuccess, client.Capability(MSG_GET, cap, &c)) << "MSG_GET of " << cap;
    return c;
}

// Every capability message in a state: the get messages answered, changes refused.
void ExpectStateRules(TwainClient& client, bool changesAllowed) {
    for (TW_UINT16 cap : kAllCaps) {
        SCOPED_TRACE(cap);
        for (TW_UINT16 msg : kGetMessages) EXPECT_EQ(kSuccess, client.Capability(msg, cap)) << msg;
        if (!changesAllowed) {
            EXPECT_EQ(Failure(TWCC_SEQERROR), client.Capability(MSG_RESET, cap));
            // UINT16 zero is proposed to every capability whatever its real type, so TWCC_SEQERROR
            // must be decided before the value or the type is looked at.
            EXPECT_EQ(Failure(TWCC_SEQERROR), SetOne(client, cap, TWTY_UINT16, 0));
        }
    }
}

TEST(CapabilityStates, NothingIsAnsweredBeforeTheSourceIsOpened) {
    // No source is opened here; loaded() only reports that the library could be loaded.
    TwainClient client;
    ASSERT_TRUE(client.loaded()) << client.loadError();
    for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_QUERYSUPPORT, MSG_RESET}) {
        EXPECT_EQ(Failure(TWCC_SEQERROR), client.Capability(msg, ICAP_PIXELTYPE)) << msg;
    }
    EXPECT_EQ(Failure(TWCC_SEQERROR), SetOne(client, ICAP_PIXELTYPE, TWTY_UINT16, 1));
}

TEST_F(OpenSourceTest, ChangesOnlyInStateFour) {
    ExpectStateRules(client, true);
    // A known value is set in state 4 so the later states can show it survives refused changes.
    ASSERT_EQ(kSuccess, SetOne(client, ICAP_XRESOLUTION, TWTY_FIX32, 600));

    // The source moves to state 6 when enabled without its user interface; every capability can
    // still be read there, but none can be changed.
    ASSERT_EQ(kSuccess, client.EnableWithoutUi());  // state 6
    {
        SCOPED_TRACE("state 6");
        ExpectStateRules(client, false);
        EXPECT_EQ(Failure(TWCC_SEQERROR), SetOne(client, ICAP_XRESOLUTION, TWTY_FIX32, 1200));
        // The refused 1200 left the value at 600.
        EXPECT_EQ(600, client.Current(ICAP_XRESOLUTION));
    }
    // Resetting transfers steps back to state 5, which still refuses changes.
    ASSERT_EQ(kSuccess, client.ResetTransfers());  // state 5
    {
        SCOPED_TRACE("state 5");
        ExpectStateRules(client, false);
        EXPECT_EQ(Failure(TWCC_SEQERROR), SetOne(client, ICAP_XRESOLUTION, TWTY_FIX32, 1200));
        EXPECT_EQ(600, client.Current(ICAP_XRESOLUTION));
    }
    // Disabling returns to state 4, where the same set that just failed is accepted.
    ASSERT_EQ(kSuccess, client.Disable());  // state 4 again
    EXPECT_EQ(kSuccess, SetOne(client, ICAP_XRESOLUTION, TWTY_FIX32, 1200));
    EXPECT_EQ(1200, client.Current(ICAP_XRESOLUTION));

    ASSERT_EQ(kSuccess, client.Close());
    // After closing, even MSG_GET falls back to a sequence error.
    EXPECT_EQ(Failure(TWCC_SEQERROR), client.Capability(MSG_GET, ICAP_XRESOLUTION));
}

TEST_F(OpenSourceTest, OneResolutionSetsBoth) {
    // X and Y resolution are one setting: setting either moves the other.
    ASSERT_EQ(kSuccess, SetOne(client, ICAP_XRESOLUTION, TWTY_FIX32, 1200));
    EXPECT_EQ(1200, client.Current(ICAP_YRESOLUTION));
    ASSERT_EQ(kSuccess, SetOne(client, ICAP_YRESOLUTION, TWTY_FIX32, 150));
    EXPECT_EQ(150, client.Current(ICAP_XRESOLUTION));
    // Resetting Y also restores X, to 300, the default.
    ASSERT_EQ(kSuccess, client.Capability(MSG_RESET, ICAP_YRESOLUTION));
    EXPECT_EQ(300, client.Current(ICAP_XRESOLUTION));
}

// Black and white exists from 75 to 600 dpi only, seen from both sides.
TEST_F(OpenSourceTest, BlackAndWhiteAndResolutionLimitEachOther) {
    struct Case {
        double dpi;
        std::vector<double> pixelTypes;
    };
    // Boundary pairs: 74/75 and 600/601 bracket the range where black and white is allowed, and 50
    // and 1200 lie well outside it.
    for (const Case& c : {Case{74, {1, 2}}, Case{75, {0, 1, 2}}, Case{600, {0, 1, 2}},
                          Case{601, {1, 2}}, Case{1200, {1, 2}}, Case{50, {1, 2}}}) {
        SCOPED_TRACE(c.dpi);
        ASSERT_EQ(kSuccess, SetOne(client, ICAP_XRESOLUTION, TWTY_FIX32, c.dpi));
        EXPECT_EQ(c.pixelTypes, Get(client, ICAP_PIXELTYPE).items);
        // Only a three-entry pixel-type list contains TWPT_BW.
        const bool bwAllowed = c.pixelTypes.size() == 3;
        EXPECT_EQ(bwAllowed ? kSuccess : Failure(TWCC_BADVALUE),
                  SetOne(client, ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW));
        // Colour is set back each pass, because black and white left in place would itself refuse
        // the next resolution outside 75 to 600.
        ASSERT_EQ(kSuccess, SetOne(client, ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB));
    }

    ASSERT_EQ(kSuccess, SetOne(client, ICAP_XRESOLUTION, TWTY_FIX32, 300));
    ASSERT_EQ(kSuccess, SetOne(client, ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW));
    // With black and white chosen, the resolution range narrows from 50–9600 to 75–600.
    const Container range = Get(client, ICAP_XRESOLUTION);
    EXPECT_EQ(75, range.minValue);
    EXPECT_EQ(600, range.maxValue);
    EXPECT_EQ(Failure(TWCC_BADVALUE), SetOne(client, ICAP_XRESOLUTION, TWTY_FIX32, 1200));
    // Y is bound by the same limits as X, since the two are one setting.
    EXPECT_EQ(Failure(TWCC_BADVALUE), SetOne(client, ICAP_YRESOLUTION, TWTY_FIX32, 74));
    EXPECT_EQ(kSuccess, SetOne(client, ICAP_YRESOLUTION, TWTY_FIX32, 600));
    EXPECT_EQ(600, client.Current(ICAP_XRESOLUTION));
}

// The source computes in 32-bit floats before it rounds to TW_FIX32.
double FloatTolerance(double expected) { return std::fabs(expected) * 1.2e-7 + 2 * kFix32Step; }

// Resolutions and the bed size travel in the negotiated unit.
TEST_F(OpenSourceTest, UnitsConvertResolutionsAndBedSize) {
    struct Case {
        TW_UINT16 units;
        double resolution, minimum, maximum, width, height;
    };
    const double cm = 2.54;
    // Bed size in inches times 300 dpi gives 2549.75 by 3507.5 pixels, the PhysicalWidth and
    // PhysicalHeight read right after open; in centimetres 300 dpi becomes 300 / 2.54 ≈ 118.11
    // dots per centimetre.
    const Case cases[] = {
        {TWUN_INCHES, 300, 50, 9600, 8.4991665, 11.691667},
        {TWUN_CENTIMETERS, 300 / cm, 50 / cm, 9600 / cm, 8.4991665 * cm, 11.691667 * cm},
        {TWUN_PIXELS, 300, 50, 9600, 8.4991665 * 300, 11.691667 * 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        ASSERT_EQ(kSuccess, SetOne(client, ICAP_UNITS, TWTY_UINT16, c.units));
        const Container range = Get(client, ICAP_XRESOLUTION);
        EXPECT_NEAR(c.minimum, range.minValue, FloatTolerance(c.minimum));
        EXPECT_NEAR(c.maximum, range.maxValue, FloatTolerance(c.maximum));
        // The step stays 1 in every unit: it is not converted like the limits.
        EXPECT_EQ(1, range.stepSize);
        EXPECT_NEAR(c.resolution, range.currentValue, FloatTolerance(c.resolution));
        EXPECT_NEAR(c.resolution, range.defaultValue, FloatTolerance(c.resolution));
        // In pixels the resolution still reads 300; only inches and centimetres scale it.
        EXPECT_NEAR(c.resolution, client.Current(ICAP_YRESOLUTION), FloatTolerance(c.resolution));
        EXPECT_NEAR(c.width, client.Current(ICAP_PHYSICALWIDTH), FloatTolerance(c.width));
        EXPECT_NEAR(c.height, client.Current(ICAP_PHYSICALHEIGHT), FloatTolerance(c.height));
    }
}

TEST_F(OpenSourceTest, ResolutionSetInCentimetresIsTruncatedToWholeDpi) {
    ASSERT_EQ(kSuccess, SetOne(client, ICAP_UNITS, TWTY_UINT16, TWUN_CENTIMETERS));
    // 118.5 has a fraction, and 19 per centimetre is 19 * 2.54 = 48.26 dpi, below the 50 dpi
    // floor.
    EXPECT_EQ(Failure(TWCC_BADVALUE), SetOne(client, ICAP_XRESOLUTION, TWTY_FIX32, 118.5));
    EXPECT_EQ(Failure(TWCC_BADVALUE), SetOne(client, ICAP_XRESOLUTION, TWTY_FIX32, 19));
    ASSERT_EQ(kSuccess, SetOne(client, ICAP_XRESOLUTION, TWTY_FIX32, 118));  // 299.72 dpi
    ASSERT_EQ(kSuccess, SetOne(client, ICAP_UNITS, TWTY_UINT16, TWUN_INCHES));
    // 118 * 2.54 = 299.72 dpi is kept as 299, so the conversion truncates; rounding would give
    // 300.
    EXPECT_EQ(299, client.Current(ICAP_XRESOLUTION));
    EXPECT_EQ(299, client.Current(ICAP_YRESOLUTION));
}

TEST_F(OpenSourceTest, BedSizeInPixelsFollowsTheResolution) {
    ASSERT_EQ(kSuccess, SetOne(client, ICAP_XRESOLUTION, TWTY_FIX32, 600));
    // The unit is still pixels from MSG_OPENDS, so the bed doubles when going from 300 to 600 dpi:
    // e.g. 8.4991665 * 600 ≈ 5099.5 pixels wide.
    EXPECT_NEAR(8.4991665 * 600, client.Current(ICAP_PHYSICALWIDTH), 0.001);
    EXPECT_NEAR(11.691667 * 600, client.Current(ICAP_PHYSICALHEIGHT), 0.001);
    // The native resolution is unaffected by the chosen resolution.
    EXPECT_EQ(600, client.Current(ICAP_XNATIVERESOLUTION));
}

TEST_F(OpenSourceTest, BitDepthFollowsThePixelType) {
    struct Case {
        TW_UINT16 pixelType;
        std::vector<double> depths;
        // A depth that belongs to another pixel type, so the refusal shows each list is
        // restricted, not merely the range of values.
        double refused;
    };
    for (const Case& c : {Case{TWPT_BW, {1}, 8}, Case{TWPT_GRAY, {8}, 1}, Case{TWPT_RGB, {24, 48}, 8}}) {
        SCOPED_TRACE(c.pixelType);
        ASSERT_EQ(kSuccess, SetOne(client, ICAP_PIXELTYPE, TWTY_UINT16, c.pixelType));
        const Container depth = Get(client, ICAP_BITDEPTH);
        EXPECT_EQ(c.depths, depth.items);
        // Both the current and the default depth move to the first depth of the new pixel type's
        // list.
        EXPECT_EQ(c.depths[0], depth.items.at(depth.currentIndex));
        EXPECT_EQ(c.depths[0], depth.items.at(depth.defaultIndex));
        EXPECT_EQ(kSuccess, SetOne(client, ICAP_BITDEPTH, TWTY_UINT16, c.depths.back()));
        EXPECT_EQ(Failure(TWCC_BADVALUE), SetOne(client, ICAP_BITDEPTH, TWTY_UINT16, c.refused));
        // The reset must succeed in every pixel type; it also restores the first depth before the
        // next pass changes the pixel type.
        EXPECT_EQ(kSuccess, client.Capability(MSG_RESET, ICAP_BITDEPTH));
    }
}

// 48-bit colour is delivered by memory transfers only.
TEST_F(OpenSourceTest, DeepColourAllowsMemoryTransfersOnly) {
    // Native is chosen first, so the switch to memory that 48 bits brings is visible.
    ASSERT_EQ(kSuccess, SetOne(client, ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE));
    ASSERT_EQ(kSuccess, SetOne(client, ICAP_BITDEPTH, TWTY_UINT16, 48));

    const Container mech = Get(client, ICAP_XFERMECH);
    // At 48 bits the mechanism list shrinks to memory alone, and its single entry is both current
    // and default.
    EXPECT_EQ(std::vector<double>{TWSX_MEMORY}, mech.items);
    EXPECT_EQ(0u, mech.currentIndex);
    EXPECT_EQ(0u, mech.defaultIndex);
    EXPECT_EQ(TWSX_MEMORY, client.Current(ICAP_XFERMECH));
    Container preset;
    ASSERT_EQ(kSuccess, client.Capability(MSG_GETDEFAULT, ICAP_XFERMECH, &preset));
    EXPECT_EQ(TWSX_MEMORY, preset.value());
    EXPECT_EQ(Failure(TWCC_BADVALUE), SetOne(client, ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE));
    EXPECT_EQ(Failure(TWCC_BADVALUE), SetOne(client, ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE));

    // Going back to 24 bits restores the full list and the native default, but the current
    // mechanism stays as it was forced.
    ASSERT_EQ(kSuccess, SetOne(client, ICAP_BITDEPTH, TWTY_UINT16, 24));
    const Container back = Get(client, ICAP_XFERMECH);
    EXPECT_EQ((std::vector<double>{0, 1, 2}), back.items);
    EXPECT_EQ(TWSX_MEMORY, back.items.at(back.currentIndex)) << "the forced mechanism stays";
    EXPECT_EQ(TWSX_NATIVE, back.items.at(back.defaultIndex));
    EXPECT_EQ(kSuccess, SetOne(client, ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE));
}

TEST_F(OpenSourceTest, FeederSwitchIsReportedBack) {
    // After MSG_OPENDS the feeder is off with a default of on; setting it on leaves the default at
    // 1.
    ASSERT_EQ(kSuccess, SetOne(client, CAP_FEEDERENABLED, TWTY_BOOL, 1));
    EXPECT_EQ(1, client.Current(CAP_FEEDERENABLED));
    Container preset;
    ASSERT_EQ(kSuccess, client.Capability(MSG_GETDEFAULT, CAP_FEEDERENABLED, &preset));
    EXPECT_EQ(1, preset.value());
    ASSERT_EQ(kSuccess, SetOne(client, CAP_FEEDERENABLED, TWTY_BOOL, 0));
    EXPECT_EQ(0, client.Current(CAP_FEEDERENABLED));
}

// The device is asked afresh on every message.
TEST_F(OpenSourceTest, FeederLoadedAsksTheDevice) {
    // The simulator's feeder starts out empty.
    EXPECT_EQ(0, client.Current(CAP_FEEDERLOADED));

    char folder[MAX_PATH], path[MAX_PATH];
    ASSERT_NE(0u, GetTempPathA(MAX_PATH, folder));
    // GetTempFileNameA with unique 0 creates the file; CREATE_ALWAYS then opens it again and
    // empties it.
    ASSERT_NE(0u, GetTempFileNameA(folder, "cap", 0, path));
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    const char config[] = "present=1\nfeeder=chart;chart\n";
    DWORD written = 0;
    // sizeof config - 1 leaves out the terminating zero.
    WriteFile(file, config, sizeof config - 1, &written, nullptr);
    CloseHandle(file);
    // Set on this process's environment while the source stays open, so the next read picks up the
    // new device without reopening.
    SetEnvironmentVariableA("DEVPORT_SIM_CONFIG", path);

    Container loaded;
    EXPECT_EQ(kSuccess, client.Capability(MSG_GET, CAP_FEEDERLOADED, &loaded));
    EXPECT_EQ(1, loaded.value());
    EXPECT_EQ(1, client.Current(CAP_FEEDERLOADED));
    Container preset;
    // The default reads the device too, not a fixed value.
    EXPECT_EQ(kSuccess, client.Capability(MSG_GETDEFAULT, CAP_FEEDERLOADED, &preset));
    EXPECT_EQ(1, preset.value());

    // Clearing the variable and deleting the file brings the empty feeder back on the very next
    // message.
    SetEnvironmentVariableA("DEVPORT_SIM_CONFIG", nullptr);
    DeleteFileA(path);
    EXPECT_EQ(0, client.Current(CAP_FEEDERLOADED));
}

TEST_F(OpenSourceTest, ReopeningRestoresTheDefaults) {
    ASSERT_EQ(kSuccess, SetOne(client, ICAP_XRESOLUTION, TWTY_FIX32, 1200));
    ASSERT_EQ(kSuccess, SetOne(client, ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY));
    // Inches is set explicitly so the test can show reopening brings back pixels, the unit
    // MSG_OPENDS sets, not the reset default of inches.
    ASSERT_EQ(kSuccess, SetOne(client, ICAP_UNITS, TWTY_UINT16, TWUN_INCHES));
    ASSERT_EQ(kSuccess, client.Close());
    ASSERT_EQ(kSuccess, client.Open());
    EXPECT_EQ(300, client.Current(ICAP_XRESOLUTION));
    EXPECT_EQ(TWPT_RGB, client.Current(ICAP_PIXELTYPE));
    EXPECT_EQ(TWUN_PIXELS, client.Current(ICAP_UNITS));
}

}  // namespace
