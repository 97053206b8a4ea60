// One colour-management call over a whole page, as the data source's
// transform would make it.
#include "colour_floor.h"

#include <windows.h>
#include <icm.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "median.h"

namespace {

// Returns the system's colour profile folder, or an empty string when it cannot be had, which
// makes CreateSourceTransform give up before opening anything.
std::string ColourDirectory()
{
    char directory[MAX_PATH];
    DWORD size = sizeof directory;
    return GetColorDirectoryA(nullptr, directory, &size) ? std::string(directory) : std::string();
}

// The source's colour space: calibrated RGB end points, gamma 0.45, the
// device profile; the target: the sRGB profile of the colour directory.
HTRANSFORM CreateSourceTransform(HPROFILE* target)
{
    const std::string directory = ColourDirectory();
    if (directory.empty())
        return nullptr;
    // The target profile is opened by file name, and cbDataSize counts the terminating zero.
    std::string targetName = directory + "\\sRGB Color Space Profile.icm";
    PROFILE profile{};
    profile.dwType = PROFILE_FILENAME;
    profile.pProfileData = const_cast<char*>(targetName.c_str());
    profile.cbDataSize = static_cast<DWORD>(targetName.size() + 1);
    *target = OpenColorProfileA(&profile, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // OpenColorProfileA gave null here, so *target is left null and the caller has nothing to
    // close.
    if (!*target)
        return nullptr;
    LOGCOLORSPACEA space;
    std::memset(&space, 0, sizeof space);
    space.lcsSignature = LCS_SIGNATURE;
    space.lcsVersion = 0x400;
    space.lcsSize = sizeof space;
    space.lcsCSType = LCS_CALIBRATED_RGB;
    space.lcsIntent = LCS_GM_IMAGES;
    const double ends[3][3] = {{0.64, 0.33, 0.03}, {0.30, 0.60, 0.10}, {0.15, 0.06, 0.79}};
    CIEXYZ* points[3] = {&space.lcsEndpoints.ciexyzRed, &space.lcsEndpoints.ciexyzGreen,
                         &space.lcsEndpoints.ciexyzBlue};
    for (int c = 0; c < 3; ++c) {
        // End points are 2.30 fixed point: red's 0.64 becomes 0.64 * 2^30, truncated to 687194767.
        points[c]->ciexyzX = static_cast<FXPT2DOT30>(ends[c][0] * (1 << 30));
        points[c]->ciexyzY = static_cast<FXPT2DOT30>(ends[c][1] * (1 << 30));
        points[c]->ciexyzZ = static_cast<FXPT2DOT30>(ends[c][2] * (1 << 30));
    }
    // Scaled by 65536, 0.45 is stored as 29491 in each of the three gamma fields.
    space.lcsGammaRed = space.lcsGammaGreen = space.lcsGammaBlue = static_cast<DWORD>(0.45 * 65536.0);
    const std::string device = directory + "\\Veltrac Orvane K240.icm";
    std::memcpy(space.lcsFilename, device.c_str(), device.size() + 1);
    HTRANSFORM transform = CreateColorTransformA(&space, *target, nullptr, 0x10003);
    // A failed transform closes the target here, so the caller owns both handles only when a
    // transform is returned.
    if (!transform) {
        CloseColorProfile(*target);
        *target = nullptr;
    }
    return transform;
}

}  // namespace

double WholePageTranslationMs(const std::vector<uint8_t>& in, int repeats)
{
    HPROFILE target = nullptr;
    HTRANSFORM transform = CreateSourceTransform(&target);
    if (!transform || in.empty())
        return -1;
    // The page goes in as one row of in.size() / 3 pixels with the whole buffer as its stride, so
    // a single call covers it; bytes past a multiple of 3 are left out.
    const size_t pixels = in.size() / 3;
    // The output is filled beforehand, so its pages are already touched when the timed calls
    // start.
    std::vector<uint8_t> out(in.size(), 1);
    const DWORD stride = static_cast<DWORD>(in.size());
    std::vector<double> times;
    // This makes repeats + 1 calls, and the first (i == 0) is not timed: with repeats 3, four
    // calls run and the median of the last three is returned.
    for (int i = 0; i <= repeats; ++i) {
        LARGE_INTEGER start, end, frequency;
        QueryPerformanceCounter(&start);
        BOOL ok = TranslateBitmapBits(transform, const_cast<uint8_t*>(in.data()), BM_RGBTRIPLETS, static_cast<DWORD>(pixels), 1, stride,
                                      out.data(), BM_RGBTRIPLETS, stride, nullptr, 0);
        QueryPerformanceCounter(&end);
        QueryPerformanceFrequency(&frequency);
        // One failed call discards every time taken so far, and the result becomes -1.
        if (!ok) {
            times.clear();
            break;
        }
        if (i > 0)
            times.push_back(static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
                            static_cast<double>(frequency.QuadPart));
    }
    DeleteColorTransform(transform);
    CloseColorProfile(target);
    return times.empty() ? -1 : Median(times);
}
