// libFuzzer target over the six exports. The input chooses the operation, its
// parameters and the image bytes; buffers are sized exactly as the parameters
// describe, so AddressSanitizer catches any access outside them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pixmill.h"

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    int32_t i16() { return int32_t(int16_t(uint16_t(u8() | u8() << 8))); }
    int32_t i32() { return int32_t(u8() | u8() << 8 | u8() << 16 | uint32_t(u8()) << 24); }
    // The rest of the input fills `n` bytes (repeated, or zero when none is left).
    void fill(uint8_t* dst, size_t n) {
        size_t left = size_ - pos_;
        for (size_t i = 0; i < n; ++i) dst[i] = left ? data_[pos_ + i % left] : 0;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

size_t stride(int64_t width, int64_t bits, int64_t channels) { return size_t(((width * channels * bits + 7) / 8 + 3) / 4 * 4); }

// Small images mostly, with the occasional extreme value that must be refused.
int32_t dimension(Input& in) {
    uint32_t kind = in.u8();
    if (kind < 240) return int32_t(kind % 48) + (kind >= 120 ? 0 : 1);
    const int32_t extremes[] = {0, -1, 0x7fffffff, int32_t(0x80000000), 0x10000, 0x40000000, 65535, 1 << 20};
    return extremes[kind % 8];
}

size_t image_bytes(int32_t w, int32_t h, int32_t bits, int32_t channels) {
    if (w <= 0 || h <= 0 || bits <= 0 || channels <= 0 || w > 4096 || h > 4096 || bits > 32 || channels > 8) return 0;
    return stride(w, bits, channels) * size_t(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const uint32_t op = in.u8() % 6;
    const int32_t w = dimension(in), h = dimension(in);
    const int32_t bits_choice[] = {1, 8, 8, 8, 16, 2, 0, 24};
    const int32_t bits = bits_choice[in.u8() % 8];
    const int32_t channels = int32_t(in.u8() % 5);
    const int32_t a = in.i32(), b = in.i16(), c = in.i16();

    // Buffers of exactly the described sizes; a refused size gets an empty one
    // (a null pointer) so that the export must not touch it.
    auto buffer = [&](size_t n) {
        std::vector<uint8_t> v(n);
        in.fill(v.data(), n);
        return v;
    };
    switch (op) {
    case 0: {
        std::vector<uint8_t> img = buffer(image_bytes(w, h, bits, channels));
        ImageProcessing(img.empty() ? nullptr : img.data(), w, h, bits, channels, b, c, a & 1);
        break;
    }
    case 1:
    case 2: {
        std::vector<uint8_t> src = buffer(image_bytes(w, h, 8, 1));
        std::vector<uint8_t> dst(image_bytes(w, h, 1, 1));
        void* out = dst.empty() ? nullptr : dst.data();
        const void* input = src.empty() ? nullptr : src.data();
        if (op == 1) Gray8bitDither(out, input, w, h, b);
        else Gray8bitThreshold(out, input, w, h, a);
        break;
    }
    case 3: {
        std::vector<uint8_t> src = buffer(image_bytes(w, h, 8, 3));
        std::vector<uint8_t> dst(image_bytes(w, h, 8, 1));
        RGB24Gray8(dst.empty() ? nullptr : dst.data(), src.empty() ? nullptr : src.data(), w, h);
        break;
    }
    case 4: {
        size_t n = image_bytes(w, h, bits, channels);
        size_t turned = image_bytes(h, w, bits, channels);
        std::vector<uint8_t> img = buffer(n > turned ? n : turned);
        const int32_t angles[] = {90, 180, 270, -90, 450, 0, 45, a};
        RotateImage90(img.empty() ? nullptr : img.data(), w, h, bits, channels, angles[uint32_t(c) % 8]);
        break;
    }
    default: {
        std::vector<uint8_t> src = buffer(image_bytes(w, h, bits, channels));
        const int32_t left = in.i16(), top = in.i16(), cw = in.i16(), ch = in.i16();
        const int32_t corner_top = in.i16(), corner_left = in.i16();
        // The documented bound on the final image: a (cw + ch) square.
        int64_t side = int64_t(cw) + ch;
        std::vector<uint8_t> dst(side > 0 && side <= 4096 ? image_bytes(int32_t(side), int32_t(side), bits, channels) : 0);
        int32_t ow = 0, oh = 0;
        ClipDeskewImage(src.empty() ? nullptr : src.data(), w, h, bits, channels, dst.empty() ? nullptr : dst.data(),
                        left, top, cw, ch, corner_top, corner_left, &ow, &oh);
        break;
    }
    }
    return 0;
}
