// pixmill convert: a file converted from its colour type to another through
// the library's colour type conversion; palette images through their table.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "color/lab.h"
#include "color/transform_color_to.h"
#include "colour_image.h"
#include "pipeline/raw_read.h"
#include "pipeline/raw_write.h"
#include "pipeline/status.h"
#include "raster.h"

namespace {

// Process exit codes, with the same values as main's.
enum Exit { kOk = 0, kUsage = 1, kInput = 2, kFailed = 3, kOutput = 4 };

int Usage(const std::string& message) {
    std::fprintf(stderr, "pixmill: %s\n(see 'pixmill --help')\n", message.c_str());
    return kUsage;
}

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "pixmill: %s\n", message.c_str());
    return code;
}

// Returns the library's colour type for a command-line name, or nullptr for an unknown one. "lab"
// stays out of the map because its instance depends on `cie`: the full-range one with cie, the ITU
// one otherwise.
const RstColorType* TypeOf(const std::string& name, bool cie) {
    static const std::map<std::string, const RstColorType* (*)()> types = {
        {"gray", RstGrayColorType::instance},   {"gray-reverse", RstGrayReverseColorType::instance},
        {"rgb", RstRGBColorType::instance},     {"cmy", RstCMYColorType::instance},
        {"cmyk", RstCMYKColorType::instance},   {"ycbcr", RstYCbCrColorType::instance},
        {"hsl", RstHSLColorType::instance},     {"lstar", RstLstarColorType::instance}};
    if (name == "lab")
        return cie ? RstLABColorType::instance() : RstLABColorType::itu_instance();
    auto it = types.find(name);
    return it == types.end() ? nullptr : it->second();
}

// Reverses TypeOf by comparing instance pointers. Either LAB instance is recognised through
// is_lab() and named "lab"; a null or unknown type gives an empty name.
std::string NameOf(const RstColorType* t) {
    for (const char* name : {"gray", "gray-reverse", "rgb", "cmy", "cmyk", "ycbcr", "hsl", "lstar"})
        if (TypeOf(name, false) == t)
            return name;
    return t && t->is_lab() ? "lab" : "";
}

// Reads the whole file into `bytes`. Its message starts with a quote, which tells RunConvert that
// the path is already named.
bool Load(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "'" + path + "': cannot be opened";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// BMP, PNG and 1-bit PNM through the ordinary readers: grey or RGB, 8 bits.
bool FromRaster(const Raster& r, ColourImage& image) {
    image.width = r.width;
    image.height = r.height;
    image.bits = 8;
    image.channels = r.channels;
    image.type = r.channels == 3 ? "rgb" : "gray";
    image.samples.resize(size_t(r.width) * r.height * r.channels);
    // Rows are stored back to back without the raster's padding, as ColourImage expects.
    for (int32_t y = 0; y < r.height; ++y) {
        const uint8_t* row = r.row(y);
        uint8_t* out = image.samples.data() + size_t(y) * r.width * r.channels;
        for (int32_t x = 0; x < r.width; ++x) {
            // One-bit pixels are packed most significant bit first, so x = 10 is bit 5 of byte 1,
            // and a set bit becomes 255.
            if (r.bits == 1) {
                out[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
            } else if (r.channels == 3) {
                // Stored blue, green, red.
                out[3 * x] = row[3 * x + 2];
                out[3 * x + 1] = row[3 * x + 1];
                out[3 * x + 2] = row[3 * x];
            } else {
                out[x] = row[x];
            }
        }
    }
    // Samples of any other size are still copied, but the call reports failure.
    return r.bits == 1 || r.bits == 8;
}

// Readers are tried from the most specific: palette images, then PNM in any colour type, then the
// ordinary readers. A reader that recognises the file decides the result even when it fails, so a
// damaged palette file is not passed on to the next reader.
bool ReadInput(const std::string& path, ColourImage& image, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!Load(path, bytes, error))
        return false;
    bool recognised = false;
    if (ReadPaletteImage(bytes, image, recognised, error) || recognised)
        return recognised && error.empty();
    if (ReadNetpbm(bytes, image, recognised, error) || recognised)
        return recognised && error.empty();
    Raster r;
    if (!read_image(path, r, error))
        return false;
    return FromRaster(r, image);
}

// Records the text of every report of the library while it lives.
struct ReportTexts {
    // A library messager that stores each message text into the ReportTexts that installed it; a
    // null message is stored as empty.
    struct Recorder : RstMessager {
        std::string* last;
        void notify(void*, int&, const char* message) override { *last = message ? message : ""; }
    };
    // The recorder points at this object's `last`, so the object must stay where it was built for
    // as long as the context lives.
    ReportTexts() {
        auto* m = new Recorder;
        m->last = &last;
        rst_get_context()->set_messager(m);
    }
    // Destroys the library context that the constructor's messager was installed in.
    ~ReportTexts() { rst_destroy_context(); }
    std::string last;
};

// Samples changed to `bits` (8 or 16) by rounding to the nearest level.
void ChangeBits(ColourImage& image, int32_t bits) {
    if (image.bits == bits)
        return;
    const size_t count = image.samples.size() / (image.bits / 8);
    std::vector<uint8_t> out(count * size_t(bits / 8));
    for (size_t i = 0; i < count; ++i) {
        if (bits == 16) {
            // 8 to 16 bits multiplies by 257, so 0 stays 0 and 255 becomes 65535.
            const uint16_t v = uint16_t(image.samples[i] * 257);
            std::memcpy(&out[2 * i], &v, 2);
        } else {
            uint16_t v;
            std::memcpy(&v, &image.samples[2 * i], 2);
            // 16 to 8 bits rounds half up: 32896 gives (32896 * 255 + 32767) / 65535 = 128, and
            // 65535 gives 255. Both directions use memcpy, so the samples stay in host order.
            out[i] = uint8_t((uint32_t(v) * 255 + 32767) / 65535);
        }
    }
    image.samples.swap(out);
    image.bits = bits;
}

// Runs the conversion; false with a message naming the library's failing
// operation. A palette image's result is expanded through its converted
// table; indices past the table give zero samples.
bool Convert(const ColourImage& in, const RstColorType* source, const RstColorType* target,
             const RstLabEncoding* encoding, ColourImage& out, std::string& error) {
    // Created first, so every library report during the conversion is captured. It is destroyed
    // last, after the stages below are ended.
    ReportTexts reports;
    RstHeader h;
    h.width = uint32_t(in.width);
    h.height = uint32_t(in.height);
    h.bits_per_sample = uint32_t(in.bits);
    h.samples_per_pixel = uint32_t(in.channels);
    h.color_type = source;
    // Palette images pass their table as 8-bit, three-sample entries, and their samples are then
    // indices.
    if (in.palette_entries)
        h.colormap = std::make_shared<RstColormap>(8, 3, in.palette_entries, in.palette.data());
    RstRead* src = nullptr;
    RstRead* last = nullptr;
    try {
        // Reads `in.samples` as rows of line_bytes() bytes each.
        src = RstReadRawFromByteArray::create(in.samples.data(), h, uint32_t(in.line_bytes()), false, false);
        if (!src)
            throw RstStatus{RST_E_MEMORY};
        // If creation fails, `last` stays null and the catch ends `src` alone.
        last = RstTransformColorTo::create(src, target, encoding);
        if (!last)
            throw RstStatus{RST_E_MEMORY};
        src = nullptr;  // owned by the chain from here
        const RstHeader r(last);
        out.width = in.width;
        out.height = in.height;
        out.type = NameOf(target);
        // A palette source yields a converted table. Each input index byte is expanded into a copy
        // of its entry; for example, entries of 3 channels at 16 bits are 6 bytes each.
        if (r.colormap) {
            const RstColormap& map = *r.colormap;
            out.bits = int32_t(map.bits_per_sample);
            out.channels = int32_t(map.samples_per_pixel);
            const size_t entry = size_t(out.channels) * out.bits / 8;
            out.samples.assign(size_t(in.width) * in.height * entry, 0);
            for (size_t i = 0; i < size_t(in.width) * in.height; ++i)
                if (in.samples[i] < map.entries)
                    std::memcpy(&out.samples[i * entry], map.data + in.samples[i] * entry, entry);
            // Only the table was needed, so the chain is ended without reading pixels.
            last->end();
        } else {
            out.bits = int32_t(r.bits_per_sample);
            out.channels = int32_t(r.samples_per_pixel);
            out.samples.assign(out.line_bytes() * size_t(out.height), 0);
            RstWrite* writer = RstWriteMemory::create(last, out.samples.data(), uint32_t(out.line_bytes()),
                                                      uint32_t(out.samples.size()));
            if (!writer)
                throw RstStatus{RST_E_MEMORY};
            // The writer now holds the chain and only EndOnExit ends it, so the catch must not end
            // `last` again.
            last = nullptr;
            struct EndOnExit {
                RstWrite* w;
                ~EndOnExit() { w->end(); }
            } end_writer{writer};
            // Each write() call moves part of the image. A return of 0 means it has stopped, and
            // `status` tells whether it finished.
            while (writer->write() != 0) {
            }
            if (writer->status < 1)
                throw RstStatus{writer->status};
        }
    } catch (const RstStatus& s) {
        // Ends the head of whatever was built: the transform, or the raw reader if the transform
        // was never created.
        if (last)
            last->end();
        else if (src)
            src->end();
        // The message begins with ": " or " (" so it can follow RunConvert's "cannot convert A to
        // B". The library's last report and the status code are added only when a report was
        // recorded.
        const char* why = s.code == RST_E_LSTAR_REVERSAL      ? ": no such conversion"
                          : s.code == RST_E_COLOR_COMBINATION ? ": not for samples of this size"
                                                              : "";
        error = why + (reports.last.empty() ? "" : " (" + reports.last + ", code " + std::to_string(s.code) + ")");
        return false;
    }
    return true;
}

}  // namespace

int RunConvert(const std::vector<std::pair<std::string, std::string>>& options,
               const std::vector<std::string>& files) {
    // Options arrive as name/value pairs. A bits value of 0 means keep the input's sample size.
    std::string to, encoding_name = "itu";
    int32_t bits = 0;
    for (const auto& kv : options) {
        if (kv.first == "to") {
            to = kv.second;
        } else if (kv.first == "bits") {
            if (kv.second != "8" && kv.second != "16")
                return Usage("convert: --bits takes 8 or 16");
            bits = kv.second == "8" ? 8 : 16;
        } else if (kv.first == "lab-encoding") {
            if (kv.second != "itu" && kv.second != "cie")
                return Usage("convert: --lab-encoding takes itu or cie");
            encoding_name = kv.second;
        } else {
            return Usage("'convert' takes no option --" + kv.first);
        }
    }
    if (to.empty())
        return Usage("convert: --to TYPE is required");
    const bool cie = encoding_name == "cie";
    // The same `cie` choice picks the LAB instance for both target and source, so LAB is read and
    // written in one encoding.
    const RstColorType* target = TypeOf(to, cie);
    if (!target)
        return Usage("convert: unknown type '" + to +
                     "' (gray, gray-reverse, rgb, cmy, cmyk, ycbcr, hsl, lab, lstar)");
    if (files.size() != 2)
        return Usage("expected an input and an output file");

    ColourImage in;
    std::string error;
    if (!ReadInput(files[0], in, error))
        return Fail(kInput, error.compare(0, 1, "'") == 0 ? error : "'" + files[0] + "': " + error);
    const RstColorType* source = TypeOf(in.type, cie);
    const RstLabEncoding* encoding = cie ? RstLabEncoding::full_range() : RstLabEncoding::itu_default();
    ColourImage out;
    if (!Convert(in, source, target, encoding, out, error))
        return Fail(kFailed, "cannot convert " + in.type + (in.palette_entries ? " (palette)" : "") + " to " + to +
                                 error);
    // Whatever sample size the conversion produced is brought to --bits, or back to the input's
    // sample size when --bits is absent.
    ChangeBits(out, bits ? bits : in.bits);
    const std::vector<uint8_t> file = WriteNetpbm(out);
    std::FILE* f = std::fopen(files[1].c_str(), "wb");
    if (!f)
        return Fail(kOutput, "'" + files[1] + "': cannot be created");
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose can also report a failed write. Either way, the partial file is removed.
    if (std::fclose(f) != 0 || !written) {
        std::remove(files[1].c_str());
        return Fail(kOutput, "'" + files[1] + "': cannot be written");
    }
    return kOk;
}
