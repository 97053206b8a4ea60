// The built data source as an application process loads it: every picture
// of the scan dialog is in its resources, and the exported animation
// callback ignores a call that does not come from its own timer.
#include <gtest/gtest.h>
#include <windows.h>

#include "resources/ids_preview.h"
#include "support/test_paths.h"

namespace {

// Each test loads the built data source as a library and frees it afterwards. A failed load stops
// the test in SetUp, so module_ is only used when it is set.
class SourceModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryA(BuiltSourcePath().c_str());
        ASSERT_NE(module_, nullptr) << BuiltSourcePath();
    }
    void TearDown() override
    {
        if (module_) FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
};

SIZE BitmapSize(HBITMAP bitmap)
{
    // Zero-initialised, so a failing GetObject reports a 0 × 0 size and the size checks fail
    // instead of reading garbage.
    BITMAP info = {};
    GetObject(bitmap, sizeof info, &info);
    return SIZE{info.bmWidth, info.bmHeight};
}

TEST_F(SourceModule, HoldsEveryBitmapOfTheDialog)
{
    struct Case {
        int id;
        // A width of 0 checks only the height, as for the unit pictures, which are 7 high and of
        // any width.
        LONG width, height;  // 0: any
    };
    const Case cases[] = {
        {IDB_ZOOMIN, 24, 24}, {IDB_ZOOMOUT, 24, 24}, {IDB_ZOOMOUT_DISABLED, 24, 24}, {IDB_ZOOMIN_DISABLED, 24, 24},
        {IDB_SELECT, 24, 24}, {IDB_SELECT_PUSHED, 24, 24}, {IDB_ZOOMIN_PUSHED, 24, 24}, {IDB_ZOOMOUT_PUSHED, 24, 24},
        {IDB_ABOUT, 24, 24}, {IDB_TYPE_COLOR24, 48, 48}, {IDB_TYPE_COLOR48, 48, 48}, {IDB_TYPE_GRAY, 48, 48},
        {IDB_TYPE_DIFFUSION, 48, 48}, {IDB_TYPE_LINEART, 48, 48}, {IDB_SOURCE_GLASS, 48, 48},
        {IDB_SOURCE_FEEDER, 48, 48}, {IDB_SHARPNESS_NORMAL, 48, 48}, {IDB_SHARPNESS_SHARP, 48, 48},
        {IDB_SHARPNESS_SHARPER, 48, 48}, {IDB_SHARPNESS_SOFT, 48, 48}, {IDB_ROTATION_NONE, 48, 48},
        {IDB_ROTATION_CLOCKWISE, 48, 48}, {IDB_ROTATION_COUNTERCLOCKWISE, 48, 48}, {IDB_ROTATION_180, 48, 48},
        {IDB_MIRROR, 48, 48}, {IDB_FLIP, 48, 48}, {IDB_MIRROR_FLIP, 48, 48}, {IDB_NEGATIVE_ON, 48, 48},
        {IDB_NEGATIVE_OFF, 48, 48}, {IDB_EXPOSURE_OFF, 48, 48}, {IDB_EXPOSURE_ON, 48, 48},
        {IDB_FAVORITE_PRESENT, 48, 48}, {IDB_FAVORITE_ABSENT, 48, 48}, {IDB_UNIT_INCHES, 0, 7},
        {IDB_UNIT_CENTIMETERS, 0, 7}, {IDB_UNIT_MILLIMETERS, 0, 7}, {IDB_UNIT_PIXELS, 0, 7},
        {IDB_UNIT_POINTS, 0, 7}, {IDB_UNIT_PICAS, 0, 7},
    };
    for (const Case& c : cases) {
        // Loaded from the data source's own resources by id, and each bitmap is deleted once
        // measured.
        HBITMAP bitmap = LoadBitmapA(module_, MAKEINTRESOURCEA(c.id));
        ASSERT_NE(bitmap, nullptr) << c.id;
        const SIZE size = BitmapSize(bitmap);
        if (c.width) {
            EXPECT_EQ(size.cx, c.width) << c.id;
        }
        EXPECT_EQ(size.cy, c.height) << c.id;
        DeleteObject(bitmap);
    }
    for (int digit = 0; digit < 10; ++digit) {
        // The ten digit pictures are fetched as IDB_DIGIT_0 plus the digit, so their ids must
        // follow one another; each is 5 × 7.
        HBITMAP bitmap = LoadBitmapA(module_, MAKEINTRESOURCEA(IDB_DIGIT_0 + digit));
        ASSERT_NE(bitmap, nullptr) << digit;
        EXPECT_EQ(BitmapSize(bitmap).cx, 5);
        EXPECT_EQ(BitmapSize(bitmap).cy, 7);
        DeleteObject(bitmap);
    }
}

TEST_F(SourceModule, HoldsTheIconAndCursors)
{
    EXPECT_NE(LoadIconA(module_, MAKEINTRESOURCEA(IDI_SOURCE)), nullptr);
    // LoadImageA without LR_SHARED returns an icon owned by the caller, so it is destroyed, unlike
    // the shared one from LoadIconA.
    HANDLE small = LoadImageA(module_, MAKEINTRESOURCEA(IDI_SOURCE), IMAGE_ICON, 16, 16, 0);
    EXPECT_NE(small, nullptr);
    if (small) DestroyIcon(static_cast<HICON>(small));
    for (int id : {IDC_CURSOR_BUTTON, IDC_CURSOR_SELECT, IDC_CURSOR_ZOOMIN, IDC_CURSOR_ZOOMOUT})
        EXPECT_NE(LoadCursorA(module_, MAKEINTRESOURCEA(id)), nullptr) << id;
}

TEST_F(SourceModule, AnimationCallbackIgnoresForeignCalls)
{
    using TimerProc = void(CALLBACK*)(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);
    auto callback = reinterpret_cast<TimerProc>(GetProcAddress(module_, "MovieDashedLineTimer"));
    ASSERT_NE(callback, nullptr);
    char junk[64] = {};
    // These calls come with timer ids 0 and 7 and a zeroed buffer as user data, none of them from
    // the callback's own timer.
    callback(0, 0, 0, 0, 0);
    callback(7, 0, reinterpret_cast<DWORD_PTR>(junk), 0, 0);
    // The only check is that the process survives both calls.
    SUCCEED();
}

}  // namespace
