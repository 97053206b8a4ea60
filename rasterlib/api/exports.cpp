// The six exported operations. Each checks its arguments, builds a short chain
// over the caller's memory (raw reader, process nodes, memory writer), drives
// it to completion, ends it and destroys the reporting context.
#include <climits>
#include <cstring>

#include "api/export_frame.h"
#include "api/tone_curves.h"
#include "bilevel/bits8to1.h"
#include "color/color_adjust.h"
#include "color/color_constants.h"
#include "color/transform_color_lut.h"
#include "color/transform_color_matrix.h"
#include "geometry/deskew.h"
#include "geometry/rotate90.h"
#include "geometry/rotate90_block.h"
#include "pipeline/raw_read.h"
#include "pipeline/raw_write.h"
#include "pixmill.h"

using namespace pixmill;

namespace {

bool add_reader(Chain& chain, const void* buffer, const CallerImage& image) {
    return chain.add(RstReadRawFromByteArray::create(buffer, input_header(image), image.stride, false, false));
}

// The writer over `buffer`, sized by the image the chain now delivers.
bool add_writer(Chain& chain, void* buffer, CallerImage* written = nullptr) {
    CallerImage out;
    if (!describe(RstHeader(chain.last()), out)) return false;
    if (written) *written = out;
    return chain.set_writer(RstWriteMemory::create(chain.last(), buffer, out.stride, out.bytes));
}

bool rotatable_format(int32_t bits, int32_t channels) {
    return (bits == 8 && (channels == 1 || channels == 3)) || (bits == 1 && channels == 1);
}

}  // namespace

extern "C" {

PIXMILL_EXPORT int32_t PIXMILL_CALL ImageProcessing(void* buffer, int32_t width, int32_t height, int32_t bits,
                                                    int32_t channels, int32_t brightness, int32_t contrast,
                                                    int32_t flag) {
    if (bits != 8) return kDone;
    if (channels != 1 && channels != 3) return kFail;
    CallerImage image;
    if (!buffer || !describe(width, height, 8, uint32_t(channels), image)) return kFail;
    return run_chain([&](Chain& chain) {
        // The brightness/contrast line and the highlight curve are both 8-bit
        // lookups of every sample: one table holding the second applied to the
        // first gives the same bytes in one pass instead of two.
        const uint8_t* highlight = highlight_curve(flag != 0);
        uint8_t curve[256];
        if (brightness != 0 || contrast != 0) {
            brightness_contrast_curve(brightness, contrast, curve);
            for (uint8_t& v : curve) v = highlight[v];
        } else {
            std::memcpy(curve, highlight, sizeof curve);
        }
        uint8_t table[768];
        triple_curve(curve, table);
        // Every channel has the same table, so swapping blue and red before
        // and after the lookup gives the bytes of the lookup alone.
        if (!add_reader(chain, buffer, image)) return false;
        if (!chain.add(RstTransformColorLUT::create(chain.last(), table, nullptr))) return false;
        if (!add_writer(chain, buffer)) return false;
        chain.drive();
        return true;
    });
}

PIXMILL_EXPORT int32_t PIXMILL_CALL Gray8bitDither(void* output, const void* input, int32_t width, int32_t height,
                                                   int32_t brightness) {
    CallerImage image;
    if (!output || !input || !describe(width, height, 8, 1, image)) return kFail;
    return run_chain([&](Chain& chain) {
        if (!add_reader(chain, input, image)) return false;
        if (!chain.add(RstColorAdjustment::create(chain.last(), ColorAdjustmentPavane(0, 0, brightness, 0))))
            return false;
        if (!chain.add(RstConvertBits8To1EDType1::create(chain.last())) || !add_writer(chain, output)) return false;
        chain.drive();
        return true;
    });
}

PIXMILL_EXPORT int32_t PIXMILL_CALL Gray8bitThreshold(void* output, const void* input, int32_t width,
                                                      int32_t height, int32_t threshold) {
    CallerImage image;
    if (!output || !input || !describe(width, height, 8, 1, image)) return kFail;
    return run_chain([&](Chain& chain) {
        if (!add_reader(chain, input, image)) return false;
        if (!chain.add(RstConvertBits8To1Threshold::create(chain.last(), uint8_t(threshold & 0xff))) ||
            !add_writer(chain, output))
            return false;
        chain.drive();
        return true;
    });
}

PIXMILL_EXPORT int32_t PIXMILL_CALL RGB24Gray8(void* output, const void* input, int32_t width, int32_t height) {
    CallerImage image;
    if (!output || !input || !describe(width, height, 8, 3, image)) return kFail;
    return run_chain([&](Chain& chain) {
        // Grey from RGB is the luminance matrix. Over the caller's blue,
        // green, red the same weights in reverse order give the same integer
        // sums, so the blue/red swap in front is left out.
        if (!add_reader(chain, input, image)) return false;
        if (!chain.add(RstTransformColorMatrix::create(chain.last(), BgrToGrayMatrix(),
                                                       RstGrayColorType::instance())) ||
            !add_writer(chain, output))
            return false;
        chain.drive();
        return true;
    });
}

PIXMILL_EXPORT int32_t PIXMILL_CALL RotateImage90(void* buffer, int32_t width, int32_t height, int32_t bits,
                                                  int32_t channels, int32_t angle) {
    if (angle == 0) return kNothingToDo;
    if (!rotatable_format(bits, channels)) return kFail;
    CallerImage image;
    if (!buffer || !describe(width, height, uint32_t(bits), uint32_t(channels), image)) return kFail;
    return run_chain([&](Chain& chain) {
        // Pixels move whole: swapping blue and red before and after the turn
        // changes nothing, so the swaps are left out.
        if (!add_reader(chain, buffer, image)) return false;
        // The rotation reads the whole source while it is created, so the
        // writer may then overwrite the same buffer. Blocks only where they
        // fit the shape: both ways give the same bytes from a whole buffer.
        const bool blocks = RstRotate90Block::fits(RstHeader(chain.last()));
        if (!chain.add(RstRotate90::create(chain.last(), angle, blocks))) return false;
        if (!add_writer(chain, buffer)) return false;
        chain.drive();
        return true;
    });
}

PIXMILL_EXPORT int32_t PIXMILL_CALL ClipDeskewImage(const void* input, int32_t width, int32_t height, int32_t bits,
                                                    int32_t channels, void* output, int32_t left, int32_t top,
                                                    int32_t clip_width, int32_t clip_height,
                                                    int32_t top_corner_offset, int32_t left_corner_offset,
                                                    int32_t* out_width, int32_t* out_height) {
    if (!out_width || !out_height) return kFail;
    *out_width = width;
    *out_height = height;
    if (!rotatable_format(bits, channels)) return kFail;
    CallerImage image;
    if (!input || !output || !describe(width, height, uint32_t(bits), uint32_t(channels), image)) return kFail;
    // The box must start inside the image and have sides that can be added up.
    if (left < 0 || top < 0 || left >= width || top >= height || clip_width <= 0 || clip_height <= 0 ||
        int64_t(clip_width) + clip_height > INT_MAX)
        return kFail;
    RstDeskewBox box;
    box.left = left;
    box.top = top;
    box.right = int32_t(int64_t(left) + clip_width - 1 > INT_MAX ? INT_MAX : int64_t(left) + clip_width - 1);
    box.bottom = int32_t(int64_t(top) + clip_height - 1 > INT_MAX ? INT_MAX : int64_t(top) + clip_height - 1);
    box.top_corner_offset = top_corner_offset;
    box.left_corner_offset = left_corner_offset;
    box.method = 1;
    // The most the caller is told to provide: a (clip_width + clip_height)
    // square image of the same format.
    CallerImage bound;
    int32_t side = clip_width + clip_height;
    bool bounded = describe(side, side, uint32_t(bits), uint32_t(channels), bound);
    CallerImage written;
    int32_t result = run_chain([&](Chain& chain) {
        // Clipping and resampling treat every channel alike and the
        // background is white in all of them: swapping blue and red before
        // and after gives the same bytes, so the swaps are left out.
        if (!add_reader(chain, input, image)) return false;
        if (!chain.add(RstClipAndDeskew::create(chain.last(), box))) return false;
        CallerImage final_image;
        if (!describe(RstHeader(chain.last()), final_image) || (bounded && final_image.bytes > bound.bytes))
            return false;
        if (!add_writer(chain, output, &written)) return false;
        chain.drive();
        return true;
    });
    if (result == kDone) {
        *out_width = int32_t(written.width);
        *out_height = int32_t(written.height);
    }
    return result;
}

}  // extern "C"
