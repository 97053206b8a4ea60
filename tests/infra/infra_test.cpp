// The test machinery itself: a Windows test really runs under Wine with a
// display, and the colour profiles the data source needs are installed.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#include <icm.h>
#include <string>
#endif

#ifdef _WIN32
// Creating a window needs a display, so a non-null handle shows that the run has one; the window
// is destroyed at once.
TEST(Infra, RunsUnderWineWithADisplay)
{
    HWND w = CreateWindowExA(0, "STATIC", "probe", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    DestroyWindow(w);
}

// Joins the system colour directory and `name` into a full path and opens that profile read-only;
// returns null when the directory cannot be found or the profile does not open.
static HPROFILE OpenProfileInColorFolder(const char* name)
{
    char dir[MAX_PATH];
    DWORD size = sizeof dir;
    if (!GetColorDirectoryA(nullptr, dir, &size))
        return nullptr;
    std::string path = std::string(dir) + "\\" + name;
    PROFILE p{};
    p.dwType = PROFILE_FILENAME;
    p.pProfileData = const_cast<char*>(path.c_str());
    // The size counts the terminating zero of the path string.
    p.cbDataSize = static_cast<DWORD>(path.size() + 1);
    return OpenColorProfileA(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

TEST(Infra, DeviceAndSrgbProfilesAreInstalledAndValid)
{
    HPROFILE device = OpenProfileInColorFolder("Veltrac Orvane K240.icm");
    HPROFILE srgb = OpenProfileInColorFolder("sRGB Color Space Profile.icm");
    ASSERT_NE(device, nullptr);
    ASSERT_NE(srgb, nullptr);
    BOOL valid = FALSE;
    EXPECT_TRUE(IsColorProfileValid(device, &valid));
    EXPECT_TRUE(valid);
    // A standard sRGB logical colour space; building a transform from it into the installed sRGB
    // profile shows that profile can be used, not just that the file exists.
    LOGCOLORSPACEA cs{};
    cs.lcsSignature = LCS_SIGNATURE;
    cs.lcsVersion = 0x400;
    cs.lcsSize = sizeof cs;
    cs.lcsCSType = LCS_sRGB;
    HTRANSFORM t = CreateColorTransformA(&cs, srgb, nullptr, BEST_MODE);
    EXPECT_NE(t, nullptr);
    // A failed transform has already been reported by EXPECT_NE, so it is only deleted when it
    // exists.
    if (t)
        DeleteColorTransform(t);
    CloseColorProfile(device);
    CloseColorProfile(srgb);
}
#endif
