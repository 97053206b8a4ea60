// The shipped library as a client sees it: loaded at run time by file name
// (LoadLibrary/GetProcAddress on Windows, dlopen/dlsym natively), every export
// found by its plain name and called through the declared calling convention.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "pixmill.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using ImageProcessingFn = int32_t(PIXMILL_CALL*)(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
using DitherFn = int32_t(PIXMILL_CALL*)(void*, const void*, int32_t, int32_t, int32_t);
using GrayFn = int32_t(PIXMILL_CALL*)(void*, const void*, int32_t, int32_t);
using RotateFn = int32_t(PIXMILL_CALL*)(void*, int32_t, int32_t, int32_t, int32_t, int32_t);
using ClipFn = int32_t(PIXMILL_CALL*)(const void*, int32_t, int32_t, int32_t, int32_t, void*, int32_t, int32_t, int32_t,
                                      int32_t, int32_t, int32_t, int32_t*, int32_t*);

// Used both to look each entry up and, on Windows, as the exact set the export table must hold.
const char* const kExports[] = {"ImageProcessing",   "Gray8bitDither", "Gray8bitThreshold",
                                "RGB24Gray8",        "RotateImage90",  "ClipDeskewImage"};

// Owns the loaded module for the lifetime of one test and releases it in the destructor.
class Library {
public:
    Library() {
#if defined(_WIN32)
        // By file name, so the system's DLL search order decides which file is loaded.
        handle_ = LoadLibraryA("pixmill.dll");
#else
        // The "./" path loads from the working directory. RTLD_NOW resolves every symbol at load
        // time, so unresolved references make the load fail.
        handle_ = dlopen("./libpixmill.so", RTLD_NOW | RTLD_LOCAL);
#endif
    }
    ~Library() {
#if defined(_WIN32)
        if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
#else
        if (handle_) dlclose(handle_);
#endif
    }
    bool loaded() const { return handle_ != nullptr; }
    // Casts the looked-up address to the requested function type. A name that is not exported
    // gives null.
    template <class Fn>
    Fn get(const char* name) const {
#if defined(_WIN32)
        return reinterpret_cast<Fn>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
        return reinterpret_cast<Fn>(dlsym(handle_, name));
#endif
    }
    // On Windows, the module handle is the image base address, which the export-table walk reads
    // headers from.
    void* handle() const { return handle_; }

private:
    void* handle_ = nullptr;
};

}  // namespace

TEST(PixmillLibrary, ExportsTheSixOperationsByPlainName) {
    Library lib;
    ASSERT_TRUE(lib.loaded());
    for (const char* name : kExports) EXPECT_NE(lib.get<void (*)()>(name), nullptr) << name;
    // The decorated form, with the argument byte count 6 × 4 = 24, must not be found; only the
    // plain names are exported.
    EXPECT_EQ(lib.get<void (*)()>("_RotateImage90@24"), nullptr);
#if defined(_WIN32)
    // The export table holds these six names and nothing else.
    auto* base = static_cast<const uint8_t*>(lib.handle());
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // e_lfanew in the DOS header gives the offset of the NT headers. Their export data directory
    // gives the export table's address relative to the base.
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::set<std::string> found;
    // Each name entry is an offset from the base to a NUL-terminated name.
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) found.insert(reinterpret_cast<const char*>(base + names[i]));
    // Set equality fails on a missing name and on any extra export.
    EXPECT_EQ(found, std::set<std::string>(std::begin(kExports), std::end(kExports)));
#endif
}

TEST(PixmillLibrary, CallsThroughTheLoadedEntries) {
    Library lib;
    ASSERT_TRUE(lib.loaded());
    auto image_processing = lib.get<ImageProcessingFn>("ImageProcessing");
    auto dither = lib.get<DitherFn>("Gray8bitDither");
    auto threshold = lib.get<DitherFn>("Gray8bitThreshold");
    auto gray = lib.get<GrayFn>("RGB24Gray8");
    auto rotate = lib.get<RotateFn>("RotateImage90");
    auto clip = lib.get<ClipFn>("ClipDeskewImage");
    // All six must resolve before any is called through a null pointer.
    ASSERT_TRUE(image_processing && dither && threshold && gray && rotate && clip);

    std::vector<uint8_t> grey = {196, 229, 230, 10};
    // Arguments are buffer, width 4, height 1, 8 bits, 1 channel, brightness 0, contrast 0, flag
    // 1, in the order the tool test uses. The call works in place.
    EXPECT_EQ(image_processing(grey.data(), 4, 1, 8, 1, 0, 0, 1), PIXMILL_OK);
    EXPECT_EQ(grey, (std::vector<uint8_t>{197, 249, 255, 10}));
    // The same call with 4 channels is refused.
    EXPECT_EQ(image_processing(grey.data(), 4, 1, 8, 4, 0, 0, 1), PIXMILL_E_FAIL);

    std::vector<uint8_t> mid = {128, 128, 128, 0}, bits(4, 0xff);
    EXPECT_EQ(dither(bits.data(), mid.data(), 3, 1, 0), PIXMILL_OK);
    // Only the top three bits hold the 3 pixels of the packed 1-bit row; the mask ignores the
    // rest.
    EXPECT_EQ(bits[0] & 0xE0, 0xA0);
    EXPECT_EQ(threshold(bits.data(), mid.data(), 3, 1, 127), PIXMILL_OK);
    // The whole byte equals 0xE0, so the threshold also clears the unused low bits that were set
    // earlier.
    EXPECT_EQ(bits[0], 0xE0);
    // A threshold of 255 is refused, as the tool's command line also shows.
    EXPECT_EQ(threshold(bits.data(), mid.data(), 3, 1, 255), PIXMILL_E_FAIL);

    std::vector<uint8_t> bgr = {50, 50, 50, 0}, g(4, 0);
    EXPECT_EQ(gray(g.data(), bgr.data(), 1, 1), PIXMILL_OK);
    EXPECT_EQ(g[0], 50);

    // 3 × 2 grey, stride 4, rotated 90 into 2 × 3, stride 4.
    std::vector<uint8_t> img = {1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0};
    // Arguments are width 3, height 2, 8 bits, 1 channel, 90 degrees. Rows 1 2 3 / 4 5 6 turn
    // clockwise into 4 1 / 5 2 / 6 3, each row in a 4-byte stride, so img[9] is 3.
    EXPECT_EQ(rotate(img.data(), 3, 2, 8, 1, 90), PIXMILL_OK);
    EXPECT_EQ(img[0], 4);
    EXPECT_EQ(img[1], 1);
    EXPECT_EQ(img[4], 5);
    EXPECT_EQ(img[9], 3);
    // 0 degrees reports nothing to do, and 45 degrees is refused.
    EXPECT_EQ(rotate(img.data(), 2, 3, 8, 1, 0), PIXMILL_NOTHING_TO_DO);
    EXPECT_EQ(rotate(img.data(), 2, 3, 8, 1, 45), PIXMILL_E_FAIL);

    std::vector<uint8_t> page(16 * 8, 7), out(16 * 16, 0);
    int32_t ow = 0, oh = 0;
    // A 16 × 8 page, 8 bits, 1 channel; the box 2,1,10,6 (x, y, width, height, as the tool test's
    // box shows) yields a 10 × 6 result.
    EXPECT_EQ(clip(page.data(), 16, 8, 8, 1, out.data(), 2, 1, 10, 6, 0, 6, &ow, &oh), PIXMILL_OK);
    EXPECT_EQ(ow, 10);
    EXPECT_EQ(oh, 6);
    EXPECT_EQ(clip(page.data(), 16, 8, 8, 2, out.data(), 2, 1, 10, 6, 0, 6, &ow, &oh), PIXMILL_E_FAIL);
    // After the 2-channel refusal, the outputs hold the page size 16 × 8.
    EXPECT_EQ(ow, 16);
    EXPECT_EQ(oh, 8);
}
