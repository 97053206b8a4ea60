// The pixmill tool run as a separate process on small files: exit codes,
// messages' absence of crashes, and outputs equal to the library's own results.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pixmill.h"
#include "raster.h"
#include "rasterlib/tool_process.h"

#if defined(PIXMILL_HAVE_PNG)
#include <png.h>
#endif

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Unlike the convert test's prefix, path() puts files inside this directory, so SetUpTestSuite
// must create it.
const std::string kDir = "pixmill_tool_files";

int run_tool(const std::vector<std::string>& args) { return tool_process::Run(args); }

std::string path(const std::string& name) { return kDir + "/" + name; }

// Each byte is (x·37 + y·11) mod 256; for example, (2, 1) is 85.
Raster grey_ramp(int32_t w, int32_t h) {
    Raster r;
    r.allocate(w, h, 8, 1);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) r.row(y)[x] = uint8_t((x * 37 + y * 11) & 0xff);
    return r;
}

// x runs over the 3·w bytes of a row, so the value depends on the byte position rather than the
// pixel: (x·13 + y·7) mod 256.
Raster colour_ramp(int32_t w, int32_t h) {
    Raster r;
    r.allocate(w, h, 8, 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < 3 * w; ++x) r.row(y)[x] = uint8_t((x * 13 + y * 7) & 0xff);
    return r;
}

void save(const Raster& image, const std::string& name) {
    std::string error;
    // A fatal assertion here ends only this helper; the calling test carries on.
    ASSERT_TRUE(write_image(path(name), image, error)) << error;
}

Raster load(const std::string& name) {
    Raster r;
    std::string error;
    // A non-fatal check, so the caller still gets a Raster; an empty one then fails same_pixels.
    EXPECT_TRUE(read_image(path(name), r, error)) << error;
    return r;
}

bool same_pixels(const Raster& a, const Raster& b) {
    // Shape first, then rows compared over line_bytes() only, so any row padding is ignored.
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
        // Runs once per suite. A failure because the directory already exists is ignored.
        mkdir(kDir.c_str(), 0755);
#endif
    }
};

}  // namespace

// Exit code 0 for help and 1 for command-line errors: no command, an unknown command, a missing or
// unsupported angle, threshold 255, an option the command does not take, a box of three numbers,
// and a missing output path.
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
        // Prints the joined arguments so a failure names its case.
        EXPECT_EQ(run_tool(c.args), c.exit) << joined;
    }
}

TEST_F(PixmillTool, UnreadableAndRefusedInputs) {
    save(colour_ramp(5, 4), "colour.bmp");
    // The file starts with "BM", so it passes a first look at the signature but not parsing.
    std::FILE* f = std::fopen(path("garbage.bmp").c_str(), "wb");
    std::fputs("BMnot really", f);
    std::fclose(f);
    // Exit code 2 for input that cannot be read or does not suit the operation (colour for
    // dither), and 4 for output that cannot be written: a missing directory or an unknown
    // extension.
    EXPECT_EQ(run_tool({"gray", path("missing.bmp"), path("out.bmp")}), 2);
    EXPECT_EQ(run_tool({"gray", path("garbage.bmp"), path("out.bmp")}), 2);
    EXPECT_EQ(run_tool({"dither", path("colour.bmp"), path("out.bmp")}), 2);
    EXPECT_EQ(run_tool({"gray", path("colour.bmp"), path("no-such-dir/out.bmp")}), 4);
    EXPECT_EQ(run_tool({"gray", path("colour.bmp"), path("out.xyz")}), 4);
    // A box no document can have: the operation itself refuses it.
    save(grey_ramp(16, 16), "square.bmp");
    // Exit code 3 means the input was read but the operation itself returned an error.
    EXPECT_EQ(run_tool({"deskew", "--box", "0,0,8,8", "--corners", "0,0", path("square.bmp"), path("out.bmp")}), 3);
}

TEST_F(PixmillTool, OutputsEqualTheLibraryResults) {
    Raster grey = grey_ramp(13, 7), colour = colour_ramp(9, 6);
    save(grey, "grey.bmp");
    save(colour, "colour.bmp");

    ASSERT_EQ(run_tool({"threshold", "--threshold", "100", path("grey.bmp"), path("bits.bmp")}), 0);
    Raster expected;
    // One 1-bit 13 × 7 buffer holds the expected result first for threshold and then for dither.
    expected.allocate(13, 7, 1, 1);
    ASSERT_EQ(Gray8bitThreshold(expected.data.data(), grey.data.data(), 13, 7, 100), PIXMILL_OK);
    EXPECT_TRUE(same_pixels(load("bits.bmp"), expected));

    // The "--brightness=20" form is accepted. The PBM is compared after reading, so its file
    // format does not matter, only its pixels.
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
    // A copy, because ImageProcessing changes the buffer in place.
    Raster toned = colour;
    ASSERT_EQ(ImageProcessing(toned.data.data(), 9, 6, 8, 3, 15, -20, 0), PIXMILL_OK);
    EXPECT_TRUE(same_pixels(load("toned.ppm"), toned));

    ASSERT_EQ(run_tool({"rotate", "--angle", "90", path("colour.bmp"), path("turned.bmp")}), 0);
    Raster turned = load("turned.bmp");
    // A quarter turn swaps the 9 × 6 size to 6 × 9.
    EXPECT_EQ(turned.width, 6);
    EXPECT_EQ(turned.height, 9);
    // Output row r, pixel j is source row H-1-j, pixel r (clockwise).
    EXPECT_EQ(0, std::memcmp(turned.row(2) + 3 * 1, colour.row(6 - 1 - 1) + 3 * 2, 3));

    // The box is x 2, y 1, width 6, height 4, with no skew, so the result is a plain crop.
    ASSERT_EQ(run_tool({"deskew", "--box", "2,1,6,4", path("grey.bmp"), path("box.bmp")}), 0);
    Raster box = load("box.bmp");
    ASSERT_EQ(box.width, 6);
    ASSERT_EQ(box.height, 4);
    // Output row y equals source row y + 1 from byte 2, 6 bytes long, at 1 byte per pixel.
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(0, std::memcmp(box.row(y), grey.row(y + 1) + 2, 6));
}

#if defined(PIXMILL_HAVE_PNG)
TEST_F(PixmillTool, PngInAndOut) {
    Raster colour = colour_ramp(11, 5);
    save(colour, "colour.png");
    EXPECT_TRUE(same_pixels(load("colour.png"), colour)) << "PNG colour round trip";
    ASSERT_EQ(run_tool({"rotate", "--angle", "-90", path("colour.png"), path("turned.png")}), 0);
    ASSERT_EQ(run_tool({"rotate", "--angle", "270", path("colour.png"), path("turned.bmp")}), 0);
    // −90 and 270 must give the same pixels, even though they are written in different formats.
    EXPECT_TRUE(same_pixels(load("turned.png"), load("turned.bmp")));
    ASSERT_EQ(run_tool({"threshold", path("colour.png"), path("bits.png")}), 2) << "colour is refused";
    ASSERT_EQ(run_tool({"gray", path("colour.png"), path("grey.png")}), 0);
    // Without --threshold the default is used, and PNG stores the result as 1-bit.
    ASSERT_EQ(run_tool({"threshold", path("grey.png"), path("bits.png")}), 0);
    Raster bits = load("bits.png");
    EXPECT_EQ(bits.bits, 1);
    EXPECT_EQ(bits.width, 11);
}
#endif

#if !defined(_WIN32)
namespace {

// The tool with its address space capped, so that an attempt to allocate what
// a file's header merely claims fails the test instead of the machine. Its
// error output goes to `errors`. Sanitizer builds reserve terabytes of shadow
// memory up front, so they run without the cap.
int run_tool_capped(const std::vector<std::string>& args, size_t cap_mb, const std::string& errors) {
    // $1 is the error file: stderr is redirected to it for the shell and everything it executes,
    // then shift leaves only the tool's arguments in "$@".
    std::string script = "exec 2>\"$1\"; shift; ";
#if !defined(__SANITIZE_ADDRESS__)
    // ulimit -v counts KiB, so 256 MB becomes 262144. If the limit cannot be set, the script exits
    // with 126.
    script += "ulimit -v " + std::to_string(cap_mb * 1024) + " || exit 126; ";
#else
    (void)cap_mb;
#endif
    // exec replaces the shell, so the exit status or signal is the tool's own.
    script += "exec " + std::string(tool_process::Tool()) + " \"$@\"";
    // Flushing before fork stops buffered output from being written by both processes.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // After sh -c and the script, the next "sh" becomes $0 and the error file becomes $1.
        std::vector<char*> argv{const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script.c_str()),
                                const_cast<char*>("sh"), const_cast<char*>(errors.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv("/bin/sh", argv.data());
        // Reached only if execv fails; _exit skips the exit handlers and stdio buffers copied from
        // the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A normal exit gives its code; a process killed by a signal gives the negated signal number,
    // for example −9 for SIGKILL.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::string text_of(const std::string& file) {
    std::string text;
    // A missing file yields an empty string.
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

void save_bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::vector<uint8_t> bytes_of(const std::string& text, size_t data_bytes) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // Appends data_bytes filler bytes of 0x55 after the header text, far fewer than the header
    // claims.
    bytes.resize(bytes.size() + data_bytes, 0x55);
    return bytes;
}

void put_be32(std::vector<uint8_t>& v, uint32_t x) {
    for (int shift : {24, 16, 8, 0}) v.push_back(uint8_t(x >> shift));
}

// The reflected CRC-32 that PNG chunks carry. 0u − (crc & 1) is all ones when the low bit is set,
// so the polynomial is applied only then.
uint32_t crc32_of(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put_chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    // The length counts only the data. The CRC covers the type and the data, starting at start.
    put_be32(png, uint32_t(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put_be32(png, crc32_of(&png[start], png.size() - start));
}

// A well-formed PNG header claiming width × height, followed by a few bytes of
// image data: a stored deflate block of 16 zero bytes.
std::vector<uint8_t> png_claiming(uint32_t width, uint32_t height, uint8_t colour_type, bool interlaced) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    // Bit depth 8, the given colour type, compression 0, filter 0, and the interlace flag.
    ihdr.insert(ihdr.end(), {8, colour_type, 0, 0, uint8_t(interlaced ? 1 : 0)});
    put_chunk(png, "IHDR", ihdr);
    // A zlib header and a stored-block header with length 16 and its complement, followed by the
    // 16 bytes.
    std::vector<uint8_t> idat = {0x78, 0x01, 0x00, 16, 0, uint8_t(~16), 0xff};
    idat.resize(idat.size() + 16, 0);
    put_chunk(png, "IDAT", idat);
    put_chunk(png, "IEND", {});
    return png;
}

void set_le32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    // Little-endian, as BMP header fields are stored.
    for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

}  // namespace

// Files whose headers claim far more than they hold: refused as unreadable
// before anything of the claimed size is allocated.
TEST_F(PixmillTool, HostileHeadersAreRefusedBeforeAllocating) {
    std::vector<uint8_t> wrapped_info, no_offset;
    std::string error;
    ASSERT_TRUE(write_bmp(grey_ramp(9, 3), wrapped_info, error));
    // Offset 14 is the info-header size; 14 + 0xFFFFFFF2 is 2^32, which is 0 in 32 bits.
    set_le32(wrapped_info, 14, 0xFFFFFFF2u);   // 14 + size wraps to 0
    ASSERT_TRUE(write_bmp(colour_ramp(9, 3), no_offset, error));   // no colour table to trip over
    // Offset 10, the pixel-data offset, is set to 0 so that it points back into the headers.
    set_le32(no_offset, 10, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"huge.pgm", bytes_of("P5\n65536 65536\n255\n", 64)},
        {"huge.ppm", bytes_of("P6\n1000000 1000000\n255\n", 64)},
        {"huge.pbm", bytes_of("P4\n1000000 1000000\n", 64)},
        {"huge-grey.png", png_claiming(65536, 65536, 0, false)},
        {"huge-rgb.png", png_claiming(1000000, 1000000, 2, false)},
        {"huge-interlaced.png", png_claiming(65536, 65536, 0, true)},
        {"wrapped-info.bmp", wrapped_info},
        {"no-offset.bmp", no_offset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        save_bytes(c.name, c.bytes);
        const std::string errors = path(std::string(c.name) + ".err");
        // Removes earlier output so the no-output check below sees only this case.
        std::remove(path("out.bmp").c_str());
        EXPECT_EQ(run_tool_capped({"rotate", "--angle", "90", path(c.name), path("out.bmp")}, 256, errors), 2)
            << text_of(errors);
        // The message must name the refused file.
        EXPECT_NE(text_of(errors).find(c.name), std::string::npos) << text_of(errors);
        std::FILE* out = std::fopen(path("out.bmp").c_str(), "rb");
        EXPECT_EQ(out, nullptr) << "no output from a refused file";
        if (out) std::fclose(out);
    }
}

// A deskew box beyond the image is refused before the (width + height)²
// buffer it would size is allocated.
TEST_F(PixmillTool, DeskewBoxOutsideTheImageIsRefused) {
    save(grey_ramp(9, 3), "small-grey.bmp");
    save(colour_ramp(9, 3), "small-colour.bmp");
    for (const char* image : {"small-grey.bmp", "small-colour.bmp"}) {
        // The boxes are x, y, width, height: huge; one column too wide; one row too tall; a
        // negative x; and one starting inside at 8,2 but reaching 10,4. The first would size
        // (65536)² = 4 GiB.
        for (const char* box : {"0,0,32768,32768", "0,0,10,3", "0,0,9,4", "-1,0,4,2", "8,2,2,2"}) {
            SCOPED_TRACE(std::string(image) + " " + box);
            const std::string errors = path("deskew.err");
            EXPECT_EQ(run_tool_capped({"deskew", "--box", box, path(image), path("out.bmp")}, 256, errors), 2)
                << text_of(errors);
            EXPECT_NE(text_of(errors).find("the box must lie within the 9 x 3 image"), std::string::npos)
                << text_of(errors);
        }
    }
    // A box exactly the image size is accepted under the same cap.
    EXPECT_EQ(run_tool_capped({"deskew", "--box", "0,0,9,3", path("small-grey.bmp"), path("out.bmp")}, 256,
                              path("deskew.err")),
              0);
}

// Quarter turns of images one pixel high or wide take memory in proportion to
// the image, not to the image padded out to whole rotation blocks.
TEST_F(PixmillTool, ThinImagesTurnWithinASmallMultipleOfTheirSize) {
    struct Case {
        const char* name;
        int32_t width, height, channels;
    } cases[] = {
        {"line-colour.bmp", 1000000, 1, 3},
        {"line-grey.bmp", 1000000, 1, 1},
        {"column-colour.bmp", 1, 1000000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raster image;
        image.allocate(c.width, c.height, 8, c.channels);
        // A varying fill, i·7 truncated to a byte, so the turned pixels are not all alike.
        for (size_t i = 0; i < image.data.size(); ++i) image.data[i] = uint8_t(i * 7);
        save(image, c.name);
        for (const char* angle : {"90", "270"}) {
            const std::string errors = path("thin.err");
            // Both quarter turns must succeed under the cap; a fatal failure ends the test at the
            // first that does not.
            ASSERT_EQ(run_tool_capped({"rotate", "--angle", angle, path(c.name), path("thin-out.bmp")}, 256, errors), 0)
                << angle << ": " << text_of(errors);
            Raster turned = load("thin-out.bmp");
            EXPECT_EQ(turned.width, c.height);
            EXPECT_EQ(turned.height, c.width);
        }
    }
}

#if defined(PIXMILL_HAVE_PNG)
// A real image too large for the memory at hand: a clear message and the
// documented exit code, not an abort.
TEST_F(PixmillTool, OutOfMemoryIsReportedNotAborted) {
#if defined(__SANITIZE_ADDRESS__)
    // Returns from the test here, so the code below never runs in such builds.
    GTEST_SKIP() << "sanitizer builds run the tool without a memory cap, so nothing runs out";
#endif
    // 12000 × 12000 grey, all white: 144 MB as pixels, a few hundred KB as
    // PNG, written row by row so that this process never holds it.
    std::FILE* file = std::fopen(path("tall-white.png").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // With null error handlers, libpng reports an error by jumping back to png_jmpbuf.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ASSERT_NE(info, nullptr);
    std::vector<uint8_t> row(12000, 255);
    // setjmp returns 0 on the first pass; a libpng error comes back here nonzero and takes the
    // else branch.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, 12000, 12000, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // The same white row is written 12000 times, so this process holds only one row at a time.
        for (int r = 0; r < 12000; ++r) png_write_row(png, row.data());
        png_write_end(png, nullptr);
    } else {
        ADD_FAILURE() << "libpng could not write the test image";
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    const std::string errors = path("tall.err");
    // 96 MB is below the 144 MB the pixels need; exit code 3 together with the message shows the
    // failure was reported rather than aborted.
    EXPECT_EQ(run_tool_capped({"threshold", path("tall-white.png"), path("tall.pbm")}, 96, errors), 3)
        << text_of(errors);
    EXPECT_NE(text_of(errors).find("not enough memory"), std::string::npos) << text_of(errors);
}
#endif
#endif
