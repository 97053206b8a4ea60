// Image files by content (reading) and by extension (writing).
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "raster.h"

namespace {

// Reads the file in 64 KiB chunks until fread returns 0, and uses ferror to tell a read error
// apart from end of file.
bool load(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open '" + path + "' for reading";
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) error = "cannot read '" + path + "'";
    return ok;
}

// Returns the lower-cased text after the last dot. It is empty when there is no dot or when the
// dot lies in a directory name, so "out.d/image" gives "".
std::string extension(const std::string& path) {
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos) return "";
    std::string e = path.substr(dot + 1);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

}  // namespace

// The format is chosen by the leading bytes, not by the name: "BM" for BMP, "P1" to "P7" for PNM,
// and the PNG signature for PNG.
bool read_image(const std::string& path, Raster& image, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!load(path, bytes, error)) return false;
    bool ok;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') ok = read_bmp(bytes, image, error);
    else if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7') ok = read_pnm(bytes, image, error);
    else if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        ok = read_png(bytes, image, error);
    else {
        error = "unrecognised image format (BMP, PNM or PNG expected)";
        ok = false;
    }
    // Reader messages get the path in front, because a load failure's message already names it but
    // the readers' messages do not.
    if (!ok) error = "'" + path + "': " + error;
    return ok;
}

// The extension picks the format regardless of case. The whole file is encoded in memory first, so
// an encoding failure leaves no output file.
bool write_image(const std::string& path, const Raster& image, std::string& error) {
    std::vector<uint8_t> bytes;
    std::string ext = extension(path);
    bool ok;
    if (ext == "bmp" || ext == "dib") ok = write_bmp(image, bytes, error);
    else if (ext == "pnm" || ext == "pbm" || ext == "pgm" || ext == "ppm") ok = write_pnm(image, bytes, error);
    else if (ext == "png") ok = write_png(image, bytes, error);
    else {
        error = "cannot tell the output format from '" + path + "' (use .bmp, .png, .pbm, .pgm, .ppm or .pnm)";
        return false;
    }
    if (!ok) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot open '" + path + "' for writing";
        return false;
    }
    ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked too, since buffered data may only fail to reach the file when it is
    // closed.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) error = "cannot write '" + path + "'";
    return ok;
}
