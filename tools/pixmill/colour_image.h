// The image of the convert command: samples of any colour type in 8 or 16
// bits, rows back to back without padding, 16-bit samples in host order;
// palette images keep their indices and colour table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ColourImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 8;         // 8 or 16
    int32_t channels = 1;
    std::string type;         // gray, gray-reverse, rgb, cmy, cmyk, ycbcr, hsl, lab, lstar
    std::vector<uint8_t> samples;
    // Palette images: 8-bit indices in `samples` (channels 1) and RGB entries here.
    std::vector<uint8_t> palette;
    uint32_t palette_entries = 0;

    size_t line_bytes() const { return size_t(width) * channels * bits / 8; }
};

// The channels of a type name, 0 for an unknown name.
int32_t ChannelsOfType(const std::string& type);

// Binary PGM/PPM (P5, P6; maxval up to 65535) and PAM (P7) with a TUPLTYPE
// naming the type in capitals (GRAYSCALE and RGB also read as grey and RGB).
// False with a message in `error`; `is_pnm` false when the file is no PNM at all.
bool ReadNetpbm(const std::vector<uint8_t>& file, ColourImage& image, bool& is_pnm, std::string& error);
// Grey and RGB as PGM/PPM, every other type as PAM.
std::vector<uint8_t> WriteNetpbm(const ColourImage& image);

// Palette BMP (1, 4, 8 bits) and palette PNG; `is_palette` false when the
// file is not one of those (it is then read by the ordinary readers).
bool ReadPaletteImage(const std::vector<uint8_t>& file, ColourImage& image, bool& is_palette, std::string& error);

// "convert": the command line's options and files; returns the exit code.
int RunConvert(const std::vector<std::pair<std::string, std::string>>& options, const std::vector<std::string>& files);
