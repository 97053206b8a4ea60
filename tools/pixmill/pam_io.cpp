// PGM, PPM and PAM files of the convert command, 8 and 16 bits.
#include <cctype>
#include <cstring>

#include "colour_image.h"

// Returns 0 for any name it does not know, which ReadNetpbm uses to reject a TUPLTYPE.
int32_t ChannelsOfType(const std::string& type) {
    if (type == "gray" || type == "gray-reverse" || type == "lstar")
        return 1;
    if (type == "rgb" || type == "cmy" || type == "ycbcr" || type == "hsl" || type == "lab")
        return 3;
    if (type == "cmyk")
        return 4;
    return 0;
}

namespace {

// Header reader sharing one position across calls. It holds a reference to the file, so it must
// not outlive it.
struct Cursor {
    const std::vector<uint8_t>& file;
    size_t pos = 0;

    // A '#' comment runs to the end of its line, and the next pass consumes the newline as space,
    // so comments and space may alternate freely.
    void skip_space() {
        while (pos < file.size()) {
            if (file[pos] == '#') {
                while (pos < file.size() && file[pos] != '\n')
                    ++pos;
            } else if (std::isspace(file[pos])) {
                ++pos;
            } else {
                break;
            }
        }
    }
    // Returns an empty string only at the end of the file, which the PAM loop reads as a missing
    // ENDHDR.
    std::string token() {
        skip_space();
        std::string t;
        while (pos < file.size() && !std::isspace(file[pos]))
            t += char(file[pos++]);
        return t;
    }
    // Capping at 9 digits keeps v below 10^9, inside uint32_t. Signs and any non-digit fail, and
    // the bad token is consumed anyway.
    bool number(uint32_t& v) {
        const std::string t = token();
        if (t.empty() || t.size() > 9)
            return false;
        v = 0;
        for (char c : t) {
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + uint32_t(c - '0');
        }
        return true;
    }
    // The rest of the line, for PAM header lines.
    std::string line() {
        // Only spaces and tabs are skipped, so a TUPLTYPE with nothing after it yields an empty
        // string and stops at the newline.
        while (pos < file.size() && (file[pos] == ' ' || file[pos] == '\t'))
            ++pos;
        std::string t;
        while (pos < file.size() && file[pos] != '\n')
            t += char(file[pos++]);
        // Drops trailing space such as a carriage return, so CRLF headers still match type names.
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
            t.pop_back();
        return t;
    }
};

std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Samples of maxval m scaled to 8 bits (m < 256) or 16 bits.
bool ReadSamples(const std::vector<uint8_t>& file, size_t pos, uint32_t maxval, ColourImage& image,
                 std::string& error) {
    // Zero would divide by zero in the scaling below.
    if (maxval == 0 || maxval > 65535) {
        error = "the maximum sample value must be 1..65535";
        return false;
    }
    // The limits keep width times height times channels, times 2, inside size_t.
    if (image.width <= 0 || image.height <= 0 || image.width > 100000 || image.height > 100000) {
        error = "the image size must be 1..100000 in each direction";
        return false;
    }
    // Up to 255 a sample is one byte; otherwise it is two bytes, most significant first.
    const size_t in_size = maxval < 256 ? 1 : 2;
    const size_t count = size_t(image.width) * image.height * image.channels;
    // Compares through division so a huge count cannot overflow, and checks pos before subtracting
    // it.
    if (file.size() < pos || (file.size() - pos) / in_size < count) {
        error = "the file is truncated";
        return false;
    }
    image.bits = maxval < 256 ? 8 : 16;
    image.samples.resize(count * in_size);
    const uint8_t* p = file.data() + pos;
    const uint32_t full = maxval < 256 ? 255 : 65535;
    for (size_t i = 0; i < count; ++i) {
        uint32_t v = in_size == 1 ? p[i] : uint32_t(p[2 * i] << 8 | p[2 * i + 1]);
        if (v > maxval) {
            error = "a sample exceeds the maximum value";
            return false;
        }
        // Rescales to the full range with rounding. For example, maxval 15 and v = 7 give (1785 +
        // 7) / 15 = 119. Products stay below 2^32 because v never exceeds maxval, which is at most
        // 65535.
        if (maxval != full)
            v = (v * full + maxval / 2) / maxval;
        if (in_size == 1) {
            image.samples[i] = uint8_t(v);
        } else {
            // 16-bit samples are kept in host byte order, the order WriteNetpbm reads them back
            // in.
            const uint16_t w = uint16_t(v);
            std::memcpy(&image.samples[2 * i], &w, 2);
        }
    }
    return true;
}

}  // namespace

// is_pnm false means the file is not P5, P6 or P7, so other readers may try it. is_pnm true with a
// false return means error explains the failure.
bool ReadNetpbm(const std::vector<uint8_t>& file, ColourImage& image, bool& is_pnm, std::string& error) {
    is_pnm = file.size() >= 2 && file[0] == 'P' && (file[1] == '5' || file[1] == '6' || file[1] == '7');
    if (!is_pnm)
        return false;
    Cursor c{file, 2};
    uint32_t w = 0, h = 0, maxval = 0;
    // P5 and P6 give width, height and maxval in that order, each after optional space and
    // comments.
    if (file[1] != '7') {
        if (!c.number(w) || !c.number(h) || !c.number(maxval)) {
            error = "the PNM header is not readable";
            return false;
        }
        if (c.pos >= file.size()) {
            error = "the file is truncated";
            return false;
        }
        ++c.pos;  // the one whitespace byte before the samples
        image.channels = file[1] == '5' ? 1 : 3;
        image.type = file[1] == '5' ? "gray" : "rgb";
    } else {
        uint32_t depth = 0;
        std::string tupltype;
        bool has_w = false, has_h = false, has_d = false, has_m = false;
        // Keys may come in any order, and a repeated key overwrites the earlier one. A value that
        // fails to parse clears its has_ flag, so the later check reports it as missing.
        for (;;) {
            const std::string key = c.token();
            if (key.empty()) {
                error = "the PAM header has no ENDHDR";
                return false;
            }
            if (key == "ENDHDR")
                break;
            if (key == "WIDTH")
                has_w = c.number(w);
            else if (key == "HEIGHT")
                has_h = c.number(h);
            else if (key == "DEPTH")
                has_d = c.number(depth);
            else if (key == "MAXVAL")
                has_m = c.number(maxval);
            else if (key == "TUPLTYPE")
                tupltype = c.line();
            else {
                error = "unknown PAM header line " + key;
                return false;
            }
        }
        if (!has_w || !has_h || !has_d || !has_m) {
            error = "the PAM header lacks WIDTH, HEIGHT, DEPTH or MAXVAL";
            return false;
        }
        // ENDHDR must be followed directly by a newline, which is skipped before the samples.
        if (c.pos >= file.size() || file[c.pos] != '\n') {
            error = "the file is truncated";
            return false;
        }
        ++c.pos;
        // Matching ignores case. For example, "RGB" becomes "rgb", and "GRAYSCALE" is renamed
        // "gray".
        std::string type = Lower(tupltype);
        if (type == "grayscale")
            type = "gray";
        const int32_t channels = ChannelsOfType(type);
        if (channels == 0) {
            error = "unknown PAM TUPLTYPE '" + tupltype + "'";
            return false;
        }
        // DEPTH must equal the channel count of the type. For example, CMYK with DEPTH 3 is
        // refused.
        if (uint32_t(channels) != depth) {
            error = "PAM TUPLTYPE " + tupltype + " has " + std::to_string(channels) + " channels, not DEPTH " +
                    std::to_string(depth);
            return false;
        }
        image.channels = channels;
        image.type = type;
    }
    // Width and height are range-checked in ReadSamples. Values of at most 9 digits fit int32_t,
    // so these casts cannot wrap.
    image.width = int32_t(w);
    image.height = int32_t(h);
    return ReadSamples(file, c.pos, maxval, image, error);
}

// gray and rgb get P5 and P6 headers. Every other type gets a P7 header with its name in upper
// case, which ReadNetpbm lowers again on reading. For example, cmyk is written as TUPLTYPE CMYK.
std::vector<uint8_t> WriteNetpbm(const ColourImage& image) {
    std::string header;
    const char* maxval = image.bits == 16 ? "65535" : "255";
    const std::string size = std::to_string(image.width) + " " + std::to_string(image.height);
    if (image.type == "gray" || image.type == "rgb") {
        header = std::string(image.type == "gray" ? "P5\n" : "P6\n") + size + "\n" + maxval + "\n";
    } else {
        std::string upper = image.type;
        for (char& ch : upper)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        header = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " + std::to_string(image.height) +
                 "\nDEPTH " + std::to_string(image.channels) + "\nMAXVAL " + maxval + "\nTUPLTYPE " + upper +
                 "\nENDHDR\n";
    }
    std::vector<uint8_t> out(header.begin(), header.end());
    if (image.bits == 8) {
        out.insert(out.end(), image.samples.begin(), image.samples.end());
    } else {
        // Turns host-order 16-bit samples into the big-endian pairs ReadSamples expects.
        for (size_t i = 0; i + 1 < image.samples.size(); i += 2) {
            uint16_t v;
            std::memcpy(&v, &image.samples[i], 2);
            out.push_back(uint8_t(v >> 8));
            out.push_back(uint8_t(v));
        }
    }
    return out;
}
