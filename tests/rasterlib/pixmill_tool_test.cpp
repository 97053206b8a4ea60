// The pixmill tool run as a separate process on small files: exit codes,
// messages' absence of crashes, and outputs equal to the library's own results.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pixmill.h"
#include "raster.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
const char kTool[] = "pixmill.exe";
#else
const char kTool[] = "./pixmill";
#endif

const std::string kDir = "pixmill_tool_files";

int run_tool(const std::vector<std::string>& args) {
    std::fflush(nullptr);
#if defined(_WIN32)
    std::string line = kTool;
    for (const auto& a : args) line += " \"" + a + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back(0);
    // Under a loaded Wine a process start now and then fails on its own;
    // that is not what these tests look at, so a start is tried again.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt) Sleep(500);
        started = CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        if (!started) std::fprintf(stderr, "CreateProcess failed: error %lu\n", GetLastError());
    }
    if (!started) return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(pi.hProcess, &code)) std::fprintf(stderr, "GetExitCodeProcess failed: %lu\n", GetLastError());
    if (code > 4) std::fprintf(stderr, "%s ended with 0x%08lx\n", line.c_str(), code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
#else
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(kTool)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(kTool, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

std::string path(const std::string& name) { return kDir + "/" + name; }

Raster grey_ramp(int32_t w, int32_t h) {
    Raster r;
    r.allocate(w, h, 8, 1);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) r.row(y)[x] = uint8_t((x * 37 + y * 11) & 0xff);
    return r;
}

Raster colour_ramp(int32_t w, int32_t h) {
    Raster r;
    r.allocate(w, h, 8, 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < 3 * w; ++x) r.row(y)[x] = uint8_t((x * 13 + y * 7) & 0xff);
    return r;
}

void save(const Raster& image, const std::string& name) {
    std::string error;
    ASSERT_TRUE(write_image(path(name), image, error)) << error;
}

Raster load(const std::string& name) {
    Raster r;
    std::string error;
    EXPECT_TRUE(read_image(path(name), r, error)) << error;
    return r;
}

bool same_pixels(const Raster& a, const Raster& b) {
    if (a.width != b.width || a.height != b.height || a.bits != b.bits || a.channels != b.channels) return false;
    for (int32_t y = 0; y < a.height; ++y)
        if (std::memcmp(a.row(y), b.row(y), a.line_bytes()) != 0) return false;
    return true;
}

class PixmillTool : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
#if defined(_WIN32)
        CreateDirectoryA(kDir.c_str(), nullptr);
#else
        mkdir(kDir.c_str(), 0755);
#endif
    }
};

}  // namespace

TEST_F(PixmillTool, CommandLineErrorsAndHelp) {
    struct Case {
        std::vector<std::string> args;
        int exit;
    } cases[] = {
        {{"--help"}, 0},
        {{"rotate", "--help"}, 0},
        {{}, 1},
        {{"sharpen", "a.bmp", "b.bmp"}, 1},
        {{"rotate", "a.bmp", "b.bmp"}, 1},
        {{"rotate", "--angle", "45", "a.bmp", "b.bmp"}, 1},
        {{"threshold", "--threshold", "255", "a.bmp", "b.bmp"}, 1},
        {{"gray", "--angle", "90", "a.bmp", "b.bmp"}, 1},
        {{"deskew", "--box", "1,2,3", "a.bmp", "b.bmp"}, 1},
        {{"gray", "only-one.bmp"}, 1},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(run_tool(c.args), c.exit) << joined;
    }
}

TEST_F(PixmillTool, UnreadableAndRefusedInputs) {
    save(colour_ramp(5, 4), "colour.bmp");
    std::FILE* f = std::fopen(path("garbage.bmp").c_str(), "wb");
    std::fputs("BMnot really", f);
    std::fclose(f);
    EXPECT_EQ(run_tool({"gray", path("missing.bmp"), path("out.bmp")}), 2);
    EXPECT_EQ(run_tool({"gray", path("garbage.bmp"), path("out.bmp")}), 2);
    EXPECT_EQ(run_tool({"dither", path("colour.bmp"), path("out.bmp")}), 2);
    EXPECT_EQ(run_tool({"gray", path("colour.bmp"), path("no-such-dir/out.bmp")}), 4);
    EXPECT_EQ(run_tool({"gray", path("colour.bmp"), path("out.xyz")}), 4);
    // A box no document can have: the operation itself refuses it.
    save(grey_ramp(16, 16), "square.bmp");
    EXPECT_EQ(run_tool({"deskew", "--box", "0,0,8,8", "--corners", "0,0", path("square.bmp"), path("out.bmp")}), 3);
}

TEST_F(PixmillTool, OutputsEqualTheLibraryResults) {
    Raster grey = grey_ramp(13, 7), colour = colour_ramp(9, 6);
    save(grey, "grey.bmp");
    save(colour, "colour.bmp");

    ASSERT_EQ(run_tool({"threshold", "--threshold", "100", path("grey.bmp"), path("bits.bmp")}), 0);
    Raster expected;
    expected.allocate(13, 7, 1, 1);
    ASSERT_EQ(Gray8bitThreshold(expected.data.data(), grey.data.data(), 13, 7, 100), PIXMILL_OK);
    EXPECT_TRUE(same_pixels(load("bits.bmp"), expected));

    ASSERT_EQ(run_tool({"dither", "--brightness=20", path("grey.bmp"), path("dots.pbm")}), 0);
    ASSERT_EQ(Gray8bitDither(expected.data.data(), grey.data.data(), 13, 7, 20), PIXMILL_OK);
    EXPECT_TRUE(same_pixels(load("dots.pbm"), expected));

    ASSERT_EQ(run_tool({"gray", path("colour.bmp"), path("grey9.pgm")}), 0);
    Raster grey9;
    grey9.allocate(9, 6, 8, 1);
    ASSERT_EQ(RGB24Gray8(grey9.data.data(), colour.data.data(), 9, 6), PIXMILL_OK);
    EXPECT_TRUE(same_pixels(load("grey9.pgm"), grey9));

    ASSERT_EQ(run_tool({"tone", "--brightness", "15", "--contrast", "-20", "--flag", "0", path("colour.bmp"),
                        path("toned.ppm")}),
              0);
    Raster toned = colour;
    ASSERT_EQ(ImageProcessing(toned.data.data(), 9, 6, 8, 3, 15, -20, 0), PIXMILL_OK);
    EXPECT_TRUE(same_pixels(load("toned.ppm"), toned));

    ASSERT_EQ(run_tool({"rotate", "--angle", "90", path("colour.bmp"), path("turned.bmp")}), 0);
    Raster turned = load("turned.bmp");
    EXPECT_EQ(turned.width, 6);
    EXPECT_EQ(turned.height, 9);
    // Output row r, pixel j is source row H-1-j, pixel r (clockwise).
    EXPECT_EQ(0, std::memcmp(turned.row(2) + 3 * 1, colour.row(6 - 1 - 1) + 3 * 2, 3));

    ASSERT_EQ(run_tool({"deskew", "--box", "2,1,6,4", path("grey.bmp"), path("box.bmp")}), 0);
    Raster box = load("box.bmp");
    ASSERT_EQ(box.width, 6);
    ASSERT_EQ(box.height, 4);
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(0, std::memcmp(box.row(y), grey.row(y + 1) + 2, 6));
}

#if defined(PIXMILL_HAVE_PNG)
TEST_F(PixmillTool, PngInAndOut) {
    Raster colour = colour_ramp(11, 5);
    save(colour, "colour.png");
    EXPECT_TRUE(same_pixels(load("colour.png"), colour)) << "PNG colour round trip";
    ASSERT_EQ(run_tool({"rotate", "--angle", "-90", path("colour.png"), path("turned.png")}), 0);
    ASSERT_EQ(run_tool({"rotate", "--angle", "270", path("colour.png"), path("turned.bmp")}), 0);
    EXPECT_TRUE(same_pixels(load("turned.png"), load("turned.bmp")));
    ASSERT_EQ(run_tool({"threshold", path("colour.png"), path("bits.png")}), 2) << "colour is refused";
    ASSERT_EQ(run_tool({"gray", path("colour.png"), path("grey.png")}), 0);
    ASSERT_EQ(run_tool({"threshold", path("grey.png"), path("bits.png")}), 0);
    Raster bits = load("bits.png");
    EXPECT_EQ(bits.bits, 1);
    EXPECT_EQ(bits.width, 11);
}
#endif
