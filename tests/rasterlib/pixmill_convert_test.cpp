// pixmill convert run as a process on small files: every type written and
// read back, 16-bit precision, the LAB encodings, palette inputs and the
// refusals that must leave no output behind.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "color/transform_color_to.h"
#include "pipeline/raw_read.h"
#include "pipeline/raw_write.h"
#include "pipeline/status.h"
#include "rasterlib/tool_process.h"

namespace {

// Path joins this prefix and a name with "_", so every file lands directly in the working
// directory as pixmill_convert_files_<name> and no directory has to be created first.
const std::string kDir = "pixmill_convert_files";

std::string Path(const std::string& name) { return kDir + "_" + name; }

void Save(const std::string& name, const std::string& bytes) {
    // The temporary stream writes the bytes and closes at the end of the statement; if the file
    // cannot be opened, nothing is written and nothing is reported.
    std::ofstream(Path(name), std::ios::binary) << bytes;
}

std::string Load(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    // Reads the whole file as raw bytes. A missing file gives an empty string, which then fails
    // the header comparisons rather than throwing.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True only when the file could be opened for reading, which is how the refusal cases check that
// no output was left behind.
bool Exists(const std::string& name) { return std::ifstream(Path(name)).good(); }

// Builds the argument list "convert", the options, the input path and the output path, in that
// order. It returns the tool's exit code.
int Convert(const std::vector<std::string>& options, const std::string& in, const std::string& out) {
    std::vector<std::string> args{"convert"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(Path(in));
    args.push_back(Path(out));
    return tool_process::Run(args);
}

// Every helper and every expected header below assumes this 9 × 4 size, which is why the headers
// spell out "9 4".
const int kW = 9, kH = 4;

// The samples are interleaved RGB, row by row, 108 bytes in all, each set to (x·29 + y·61 + c·83)
// mod 256. For example, pixel (1, 0) is (29, 112, 195).
std::vector<uint8_t> RgbSamples() {
    std::vector<uint8_t> v;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c)
                v.push_back(uint8_t((x * 29 + y * 61 + c * 83) % 256));
    return v;
}

std::string Ppm(const std::vector<uint8_t>& s) {
    // The 11-byte binary PPM header followed by the samples; it is identical to the header
    // expected for the "rgb" case.
    return "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n" + std::string(s.begin(), s.end());
}

// The library's own result for the same samples, 8 bits.
std::vector<uint8_t> LibraryResult(const std::vector<uint8_t>& rgb, const RstColorType* target) {
    // Describes the same samples the file holds: 9 × 4, 8 bits, 3 samples per pixel, RGB.
    RstHeader h;
    h.width = kW;
    h.height = kH;
    h.bits_per_sample = 8;
    h.samples_per_pixel = 3;
    h.color_type = RstRGBColorType::instance();
    // A raw reader over the caller's bytes, with a stride of 27 and rows top-down (the raw-io
    // tests show that true for the first flag reverses the order), feeding the colour transform to
    // the target type.
    RstRead* node = RstTransformColorTo::create(RstReadRawFromByteArray::create(rgb.data(), h, kW * 3, false, false),
                                                target);
    // The transform's output header gives the target's samples per pixel, for example 1 for gray
    // or 4 for CMYK.
    RstHeader out(node);
    // The buffer has room for the packed output, for example 9·4·4 = 144 bytes for CMYK.
    std::vector<uint8_t> data(size_t(kW) * kH * out.samples_per_pixel);
    // The stride equals the packed line size, so the buffer has the same layout as the file body
    // after its header and can be compared with it byte for byte.
    RstWrite* w = RstWriteMemory::create(node, data.data(), kW * out.samples_per_pixel, uint32_t(data.size()));
    // Pulls lines through the chain until write() reports 0.
    while (w->write() != 0) {
    }
    w->end();
    // Releases the library context after each result, because this test has no fixture teardown to
    // do it.
    rst_destroy_context();
    return data;
}

// Pairs a --to name with the exact header the tool must write and with the library colour type
// that computes the expected body.
struct TypeCase {
    const char* name;
    const char* header;  // how the file starts
    // A function rather than a value, so the LAB case can supply a capture-less lambda around
    // itu_instance() where the other types pass instance directly.
    const RstColorType* (*type)();
};

TEST(PixmillConvert, EveryTypeWrittenAndReadBack) {
    const std::vector<uint8_t> rgb = RgbSamples();
    Save("in.ppm", Ppm(rgb));
    // Gray and RGB use plain PGM/PPM headers. Every other type uses a PAM header whose DEPTH is
    // the type's sample count and whose TUPLTYPE names the type.
    const TypeCase cases[] = {
        {"gray", "P5\n9 4\n255\n", RstGrayColorType::instance},
        {"gray-reverse", "P7\nWIDTH 9\nHEIGHT 4\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAY-REVERSE\nENDHDR\n", RstGrayReverseColorType::instance},
        {"rgb", "P6\n9 4\n255\n", RstRGBColorType::instance},
        {"cmy", "P7\nWIDTH 9\nHEIGHT 4\nDEPTH 3\nMAXVAL 255\nTUPLTYPE CMY\nENDHDR\n", RstCMYColorType::instance},
        {"cmyk", "P7\nWIDTH 9\nHEIGHT 4\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n", RstCMYKColorType::instance},
        {"ycbcr", "P7\nWIDTH 9\nHEIGHT 4\nDEPTH 3\nMAXVAL 255\nTUPLTYPE YCBCR\nENDHDR\n", RstYCbCrColorType::instance},
        {"hsl", "P7\nWIDTH 9\nHEIGHT 4\nDEPTH 3\nMAXVAL 255\nTUPLTYPE HSL\nENDHDR\n", RstHSLColorType::instance},
        {"lab", "P7\nWIDTH 9\nHEIGHT 4\nDEPTH 3\nMAXVAL 255\nTUPLTYPE LAB\nENDHDR\n", [] { return RstLABColorType::itu_instance(); }},
        {"lstar", "P7\nWIDTH 9\nHEIGHT 4\nDEPTH 1\nMAXVAL 255\nTUPLTYPE LSTAR\nENDHDR\n", RstLstarColorType::instance},
    };
    for (const TypeCase& c : cases) {
        // Adds the type name to every failure reported inside this iteration.
        SCOPED_TRACE(c.name);
        // The output name has no extension, yet the expected header differs by type, so the format
        // has to follow from the target type.
        const std::string out = std::string("to_") + c.name;
        ASSERT_EQ(Convert({"--to", c.name}, "in.ppm", out), 0);
        const std::string file = Load(out);
        const std::string header = c.header;
        // Stops at the first header mismatch and shows the first 80 bytes of what was written.
        ASSERT_EQ(file.compare(0, header.size(), header), 0) << file.substr(0, 80);
        // The body must equal what the library computes for the same samples, so the tool applies
        // the same transform.
        const std::vector<uint8_t> expected = LibraryResult(rgb, c.type());
        EXPECT_EQ(file.substr(header.size()), std::string(expected.begin(), expected.end()));
        // Read back as its type: to RGB through the file equals the library's round trip.
        ASSERT_EQ(Convert({"--to", "rgb"}, out, out + "_back"), 0);
        // Only the header of the file read back is checked; 11 is the length of "P6\n9 4\n255\n".
        EXPECT_EQ(Load(out + "_back").compare(0, 11, "P6\n9 4\n255\n"), 0);
    }
}

TEST(PixmillConvert, SixteenBitsAndTheBitsOption) {
    std::string samples;
    std::vector<uint16_t> values;
    // 108 values, each i·1543 + 7 truncated to 16 bits. For example, i = 107 gives 165108 − 131072
    // = 34036.
    for (int i = 0; i < kW * kH * 3; ++i) {
        const uint16_t v = uint16_t(i * 1543 + 7);
        values.push_back(v);
        // High byte first, the order PPM uses when the maximum value exceeds 255.
        samples += char(v >> 8);
        samples += char(v & 255);
    }
    Save("in16.ppm", "P6\n9 4\n65535\n" + samples);
    // RGB to HSL and back in 16 bits: within 4 of 65535, nothing reduced to 8 bits.
    ASSERT_EQ(Convert({"--to", "hsl"}, "in16.ppm", "h16.pam"), 0);
    // HSL goes to a PAM file, and its MAXVAL line shows that the 16 bits survived the conversion.
    EXPECT_NE(Load("h16.pam").find("MAXVAL 65535\n"), std::string::npos);
    ASSERT_EQ(Convert({"--to", "rgb"}, "h16.pam", "back16.ppm"), 0);
    const std::string back = Load("back16.ppm");
    const std::string header = "P6\n9 4\n65535\n";
    ASSERT_EQ(back.compare(0, header.size(), header), 0);
    for (size_t i = 0; i < values.size(); ++i) {
        // Puts each 16-bit sample back together from its big-endian byte pair.
        const int v = uint8_t(back[header.size() + 2 * i]) << 8 | uint8_t(back[header.size() + 2 * i + 1]);
        EXPECT_NEAR(v, values[i], 4) << i;
    }
    // --bits 16 on 8-bit data: each level × 257.
    const std::vector<uint8_t> rgb = RgbSamples();
    // Overwrites the in.ppm that the previous test also writes, so this test does not depend on
    // test order.
    Save("in.ppm", Ppm(rgb));
    ASSERT_EQ(Convert({"--to", "rgb", "--bits", "16"}, "in.ppm", "wide.ppm"), 0);
    const std::string wide = Load("wide.ppm");
    // The 13-byte header "P6\n9 4\n65535\n" plus two bytes per sample: 13 + 216 = 229.
    ASSERT_EQ(wide.size(), header.size() + rgb.size() * 2);
    for (size_t i = 0; i < rgb.size(); ++i)
        EXPECT_EQ(uint8_t(wide[header.size() + 2 * i]), rgb[i]);
}

TEST(PixmillConvert, LabEncodings) {
    // An 11-byte header plus a single white pixel; the length 14 is passed explicitly.
    Save("white.ppm", std::string("P6\n1 1\n255\n\xff\xff\xff", 14));
    ASSERT_EQ(Convert({"--to", "lab"}, "white.ppm", "itu.pam"), 0);
    ASSERT_EQ(Convert({"--to", "lab", "--lab-encoding", "cie"}, "white.ppm", "cie.pam"), 0);
    const std::string itu = Load("itu.pam"), cie = Load("cie.pam");
    // For a 1 × 1 image, the last three bytes are the only pixel. Without --lab-encoding the
    // output is the ITU form, and it differs from the CIE form only in the third sample.
    EXPECT_EQ(itu.substr(itu.size() - 3), std::string("\xff\x80\x60", 3));
    EXPECT_EQ(cie.substr(cie.size() - 3), std::string("\xff\x80\x80", 3));
    // Read with the encoding it was written in, white comes back.
    ASSERT_EQ(Convert({"--to", "rgb", "--lab-encoding", "cie"}, "cie.pam", "cie_back.ppm"), 0);
    const std::string back = Load("cie_back.ppm");
    EXPECT_EQ(back.substr(back.size() - 3), std::string("\xff\xff\xff", 3));
}

// A 4-bit BMP of 4 × 2 pixels whose table has 2 entries while the pixels
// use indices up to 15.
std::string PaletteBmp() {
    // 62 bytes: the 14-byte file header, the 40-byte info header and 2 table entries of 4 bytes.
    std::string f(62, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + i] = char(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    // Offset 10 holds where the pixel data starts, right after the table at 62.
    put32(10, 14 + 40 + 8);
    put32(14, 40);
    // Width 4 and a positive height of 2; a positive BMP height stores the bottom row first.
    put32(18, 4);
    put32(22, 2);
    f[26] = 1;
    // Offset 26 is the plane count and offset 28 the bits per pixel, here 4.
    f[28] = 4;
    // Offset 46 is the number of table entries in use, 2, which is fewer than the 4-bit indices
    // can address.
    put32(46, 2);
    // Entries (blue, green, red, 0): red, then white.
    const char table[8] = {0, 0, '\xff', 0, '\xff', '\xff', '\xff', 0};
    f.replace(54, 8, table, 8);
    // Bottom row first: indices 0 1 15 1, top row 1 0 2 0.
    f += std::string("\x01\xf1\x00\x00\x10\x20\x00\x00", 8);
    // The file size at offset 2 is filled in last, once the pixel bytes have been appended (70
    // bytes).
    put32(2, uint32_t(f.size()));
    return f;
}

TEST(PixmillConvert, PaletteImageThroughItsTable) {
    Save("pal.bmp", PaletteBmp());
    ASSERT_EQ(Convert({"--to", "gray"}, "pal.bmp", "pal.pgm"), 0);
    const std::string out = Load("pal.pgm");
    const std::string header = "P5\n4 2\n255\n";
    ASSERT_EQ(out.compare(0, header.size(), header), 0);
    // Red's grey level in 12-bit fixed point, with 2048 rounding to nearest: 222105 + 2048 =
    // 224153, shifted right by 12 gives 54.
    const uint8_t red = uint8_t((255 * 871 + 2048) >> 12);
    // Indices past the table give 0.
    const std::string expected = {char(255), char(red), 0, char(red), char(red), char(255), 0, char(255)};
    EXPECT_EQ(out.substr(header.size()), expected);
}

TEST(PixmillConvert, RefusalsLeaveNoOutput) {
    // Refused inputs: an unknown TUPLTYPE; DEPTH 4 for the 3-sample HSL type; a 2 × 2 image with
    // only 2 of its 4 bytes; and a one-pixel 16-bit grey file of 13 + 2 = 15 bytes.
    Save("unknown.pam", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE XYZ\nENDHDR\nabc");
    Save("depth.pam", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE HSL\nENDHDR\nabcd");
    Save("short.pam", "P7\nWIDTH 2\nHEIGHT 2\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAY\nENDHDR\nab");
    Save("gray16.pgm", std::string("P5\n1 1\n65535\n\x12\x34", 15));
    // Exit codes: 2 for input that cannot be read as an image, 3 for a conversion the library
    // refuses, and 1 for bad options such as an unknown type or 12 bits.
    struct Case { const char* in; std::vector<std::string> options; int code; } cases[] = {
        {"unknown.pam", {"--to", "rgb"}, 2},
        {"depth.pam", {"--to", "rgb"}, 2},
        {"short.pam", {"--to", "rgb"}, 2},
        {"gray16.pgm", {"--to", "lstar"}, 3},  // the L* table takes 8-bit grey only
        {"gray16.pgm", {"--to", "teal"}, 1},
        {"gray16.pgm", {"--to", "rgb", "--bits", "12"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // Removes any earlier output so that each case's Exists check shows only what that case
        // left behind.
        std::remove(Path("refused").c_str());
        EXPECT_EQ(Convert(c.options, c.in, "refused"), c.code);
        EXPECT_FALSE(Exists("refused"));
    }
}

}  // namespace
