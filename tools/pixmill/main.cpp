// pixmill: the library's six operations on image files.
//
// Exit codes: 0 done, 1 bad command line, 2 input unreadable or in a format the
// operation refuses, 3 the operation failed (also for want of memory), 4 the
// output could not be written.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "pixmill.h"
#include "colour_image.h"
#include "raster.h"

namespace {

// Exit codes as listed at the top of this file.
enum Exit { kOk = 0, kUsage = 1, kInput = 2, kFailed = 3, kOutput = 4 };

const char kUsageText[] =
    "usage: pixmill <command> [options] <input> <output>\n"
    "\n"
    "commands:\n"
    "  tone       [--brightness N] [--contrast N] [--flag 0|1]   tone adjustment, 8-bit grey or colour\n"
    "  dither     [--brightness N]                              grey to 1 bit by error diffusion\n"
    "  threshold  [--threshold N]                               grey to 1 bit by threshold (0..254, default 128)\n"
    "  gray                                                     colour to 8-bit grey\n"
    "  rotate     --angle N                                     quarter turns (90 = clockwise)\n"
    "  deskew     --box LEFT,TOP,WIDTH,HEIGHT [--corners TOP,LEFT]\n"
    "                                                           crop a document, straighten it, crop again;\n"
    "                                                           TOP/LEFT: where its corners touch the box's\n"
    "                                                           top and left edges (default 0,HEIGHT: upright);\n"
    "                                                           the box must lie within the image\n"
    "  convert    --to TYPE [--bits 8|16] [--lab-encoding itu|cie]\n"
    "                                                           colour type conversion; TYPE: gray, gray-reverse,\n"
    "                                                           rgb, cmy, cmyk, ycbcr, hsl, lab, lstar. Writes PGM/PPM\n"
    "                                                           for grey and RGB, else PAM with the type as TUPLTYPE\n"
    "                                                           (read back as that type); --bits: result sample size\n"
    "                                                           (default the input's); --lab-encoding: of LAB written\n"
    "                                                           or read (itu: ITU-T T.42, cie: a*, b* as v - 128)\n"
    "\n"
    "Images are read from BMP and binary PNM (PBM, PGM, PPM) files"
#if defined(PIXMILL_HAVE_PNG)
    " and PNG files"
#endif
    ";\nthe output format follows the output file's extension.\n"
    "exit codes: 0 done, 1 bad command line, 2 unreadable or refused input, 3 operation failed\n"
    "            (also for want of memory), 4 output not written\n";

// The parsed command line: the first non-option word, the options by name (a repeated option keeps
// its last value), and the remaining words in order.
struct Options {
    std::string command;
    std::map<std::string, std::string> values;
    std::vector<std::string> files;
};

int usage_error(const std::string& message) {
    std::fprintf(stderr, "pixmill: %s\n(see 'pixmill --help')\n", message.c_str());
    return kUsage;
}

// Accepts a base-10 integer only when the whole text is used and the value fits in int32_t. "12"
// passes; "12x", "" and "3000000000" fail.
bool parse_int(const std::string& text, int32_t& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno || *end || v < INT_MIN || v > INT_MAX) return false;
    out = int32_t(v);
    return true;
}

// Splits at commas and parses each part, so an empty part fails and "1,,2" and "1,2," are refused.
// "10,20,300,400" with count 4 gives the four numbers; any other count fails.
bool parse_list(const std::string& text, std::vector<int32_t>& out, size_t count) {
    out.clear();
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        int32_t v;
        if (!parse_int(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v))
            return false;
        out.push_back(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out.size() == count;
}

// Handles input that cannot be read or that the command does not accept, with exit code 2.
int refuse(const std::string& what) {
    std::fprintf(stderr, "pixmill: %s\n", what.c_str());
    return kInput;
}

// Prints the library's result code in hex.
int failed(int32_t result) {
    std::fprintf(stderr, "pixmill: the operation failed (result 0x%08X)\n", unsigned(result));
    return kFailed;
}

// Checks the command, its options and the file count, reads the input, runs one library operation
// into `out`, and writes it in the format given by the output's extension.
int run(const Options& o) {
    // The options each command accepts. `convert` is handled before run is reached.
    static const std::map<std::string, std::vector<std::string>> allowed = {
        {"tone", {"brightness", "contrast", "flag"}}, {"dither", {"brightness"}}, {"threshold", {"threshold"}},
        {"gray", {}}, {"rotate", {"angle"}}, {"deskew", {"box", "corners"}}};
    auto known = allowed.find(o.command);
    if (known == allowed.end()) return usage_error("unknown command '" + o.command + "'");
    for (const auto& kv : o.values) {
        bool ok = false;
        for (const auto& name : known->second) ok |= name == kv.first;
        if (!ok) return usage_error("'" + o.command + "' takes no option --" + kv.first);
    }
    if (o.files.size() != 2) return usage_error("expected an input and an output file");
    // Stores the fallback when the option is absent. A value that is present must parse, or the
    // lambda returns false.
    auto int_option = [&](const char* name, int32_t fallback, int32_t& out) {
        auto it = o.values.find(name);
        if (it == o.values.end()) {
            out = fallback;
            return true;
        }
        return parse_int(it->second, out);
    };

    // Every option is checked before any file is touched.
    int32_t brightness = 0, contrast = 0, flag = 1, level = 128, angle = 0;
    std::vector<int32_t> box, corners;
    const std::string& c = o.command;
    if (c == "tone") {
        if (!int_option("brightness", 0, brightness) || !int_option("contrast", 0, contrast) ||
            !int_option("flag", 1, flag))
            return usage_error("tone: --brightness, --contrast and --flag take whole numbers");
    } else if (c == "dither") {
        // dither's brightness is kept in `level`, the same variable the threshold command uses.
        if (!int_option("brightness", 0, level)) return usage_error("dither: --brightness takes a whole number");
    } else if (c == "threshold") {
        if (!int_option("threshold", 128, level) || level < 0 || level > 254)
            return usage_error("threshold: --threshold takes a whole number 0..254");
    } else if (c == "rotate") {
        // The angle may be negative: -90 % 90 is 0, so -90 passes.
        if (!o.values.count("angle") || !int_option("angle", 0, angle)) return usage_error("rotate: --angle N is required");
        if (angle % 90 != 0) return usage_error("rotate: the angle must be a multiple of 90");
    } else if (c == "deskew") {
        if (!o.values.count("box") || !parse_list(o.values.at("box"), box, 4))
            return usage_error("deskew: --box LEFT,TOP,WIDTH,HEIGHT is required");
        if (o.values.count("corners") && !parse_list(o.values.at("corners"), corners, 2))
            return usage_error("deskew: --corners takes TOP,LEFT");
        // The sum limit keeps box[2] + box[3], the side of the deskew buffer, at 65536 or less.
        if (box[2] <= 0 || box[3] <= 0 || int64_t(box[2]) + box[3] > 65536)
            return usage_error("deskew: the box must have a positive size");
        // Default corners are TOP 0 and LEFT equal to the box height, the upright case from the
        // usage text.
        if (corners.empty()) corners = {0, box[3]};
    }

    Raster in;
    std::string error;
    if (!read_image(o.files[0], in, error)) return refuse(error);
    Raster out;
    int32_t result;
    if (c == "tone") {
        if (in.bits != 8) return refuse("tone: the input must be 8-bit grey or colour");
        // tone works in place on a copy of the input.
        out = in;
        result = ImageProcessing(out.data.data(), out.width, out.height, 8, out.channels, brightness, contrast, flag);
    } else if (c == "dither" || c == "threshold") {
        if (in.bits != 8 || in.channels != 1) return refuse(c + ": the input must be 8-bit grey");
        out.allocate(in.width, in.height, 1, 1);
        result = c == "dither" ? Gray8bitDither(out.data.data(), in.data.data(), in.width, in.height, level)
                               : Gray8bitThreshold(out.data.data(), in.data.data(), in.width, in.height, level);
    } else if (c == "gray") {
        if (in.bits != 8 || in.channels != 3) return refuse("gray: the input must be 8-bit colour");
        out.allocate(in.width, in.height, 8, 1);
        result = RGB24Gray8(out.data.data(), in.data.data(), in.width, in.height);
    } else if (c == "rotate") {
        // The rotated layout has in.height pixels per row and in.width rows, and its size includes
        // the raster's row padding.
        out = in;
        // Rotated in place: the buffer holds the larger of the two layouts.
        out.data.resize(std::max(in.data.size(), Raster::stride_for(in.height, in.bits, in.channels) * size_t(in.width)));
        result = RotateImage90(out.data.data(), in.width, in.height, in.bits, in.channels, angle);
        // A rotation the library reports as nothing to do counts as success.
        if (result == PIXMILL_NOTHING_TO_DO) result = PIXMILL_OK;
        // Odd quarter turns (90, 270, -90) swap the dimensions. The buffer is then trimmed to the
        // new layout's size.
        if (angle % 180 != 0) std::swap(out.width, out.height);
        out.data.resize(out.stride() * size_t(out.height));
    } else {
        // Sums are taken in 64 bits, so a large box cannot wrap past the image check.
        if (box[0] < 0 || box[1] < 0 || int64_t(box[0]) + box[2] > in.width || int64_t(box[1]) + box[3] > in.height)
            return refuse("deskew: the box must lie within the " + std::to_string(in.width) + " x " +
                          std::to_string(in.height) + " image");
        // The most the final image can take: a (width + height) square.
        const int32_t side = box[2] + box[3];
        // The buffer holds side rows of side pixels with row padding. ClipDeskewImage reports the
        // final size in w and h.
        std::vector<uint8_t> buffer(Raster::stride_for(side, in.bits, in.channels) * size_t(side));
        int32_t w = 0, h = 0;
        result = ClipDeskewImage(in.data.data(), in.width, in.height, in.bits, in.channels, buffer.data(), box[0],
                                 box[1], box[2], box[3], corners[0], corners[1], &w, &h);
        if (result == PIXMILL_OK) {
            out.allocate(w, h, in.bits, in.channels);
            // Copies the result's bytes from the start of the buffer into a newly allocated image
            // of that size.
            std::memcpy(out.data.data(), buffer.data(), out.data.size());
        }
    }
    // Any result other than OK ends with exit 3, and nothing is written.
    if (result != PIXMILL_OK) return failed(result);
    if (!write_image(o.files[1], out, error)) {
        std::fprintf(stderr, "pixmill: %s\n", error.c_str());
        return kOutput;
    }
    return kOk;
}

}  // namespace

// "--help" or "-h" anywhere prints the usage text and exits 0 at once. Options take "--name=value"
// or "--name value". The first other word is the command and the rest are files, so options may
// come before, between or after them. A bare "--" is not an option and counts as a word.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsageText, stdout);
            return kOk;
        }
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            std::string name = a.substr(2), value;
            size_t eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return usage_error("option --" + name + " needs a value");
            }
            o.values[name] = value;
        } else if (o.command.empty()) {
            o.command = a;
        } else {
            o.files.push_back(a);
        }
    }
    if (o.command.empty()) return usage_error("no command given");
    try {
        // convert gets its options as pairs sorted by name, in the order the map holds them.
        if (o.command == "convert") return RunConvert({o.values.begin(), o.values.end()}, o.files);
        return run(o);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "pixmill: not enough memory for this image\n");
        return kFailed;
    }
}
