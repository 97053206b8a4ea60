/*
 * pixmill: raster operations on images held in caller memory.
 *
 * Buffers hold `height` rows, row 0 first (no orientation is assumed: a
 * bottom-up image stays bottom-up). A row's stride is its size in bytes,
 * (width × channels × bits + 7) / 8, rounded up to a multiple of 4; the fill
 * bytes at a row's end are ignored on input and undefined on output.
 * 3-channel pixels are stored blue, green, red. 1-bit pixels are packed 8 per
 * byte, most significant bit first; a set bit is the bright value.
 *
 * Results: PIXMILL_OK (0) done; PIXMILL_E_FAIL (0x80004005) refused or failed,
 * in which case an output buffer may be partly written; RotateImage90 returns
 * PIXMILL_NOTHING_TO_DO (1) for an angle of 0.
 * Refused in every function: null buffer pointers, widths or heights that are
 * not positive, and images whose stride × height exceeds 2147483647 bytes.
 * Nothing is ever written outside the bytes the parameters describe.
 *
 * The functions must not run concurrently in one process.
 */
#ifndef PIXMILL_H
#define PIXMILL_H

#include <stdint.h>

#if defined(_WIN32)
#define PIXMILL_CALL __stdcall
#define PIXMILL_EXPORT
#else
#define PIXMILL_CALL
#define PIXMILL_EXPORT __attribute__((visibility("default")))
#endif

#define PIXMILL_OK ((int32_t)0)
#define PIXMILL_NOTHING_TO_DO ((int32_t)1)
#define PIXMILL_E_FAIL ((int32_t)0x80004005)

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Tone adjustment in place of an 8-bit grey (channels 1) or colour (channels 3)
 * image: brightness (added in sample units) and contrast (-100…100: the slope
 * of the tone line turns from flat through 45° to vertical, about level 179.5),
 * then a fixed highlight curve: flag ≠ 0 lifts samples 196…229 and clips
 * 230 and above to 255; flag = 0 lifts 228…234 and clips 235 and above.
 * bits ≠ 8: returns 0 and leaves the buffer untouched. Other channel counts:
 * PIXMILL_E_FAIL.
 */
PIXMILL_EXPORT int32_t PIXMILL_CALL ImageProcessing(void* buffer, int32_t width, int32_t height, int32_t bits,
                                                    int32_t channels, int32_t brightness, int32_t contrast,
                                                    int32_t flag);

/*
 * 8-bit grey `input` to 1-bit `output` by Floyd–Steinberg error diffusion,
 * after adding `brightness` to the grey levels. `output` holds `height` rows
 * of stride ((width + 7) / 8 rounded up to 4).
 */
PIXMILL_EXPORT int32_t PIXMILL_CALL Gray8bitDither(void* output, const void* input, int32_t width, int32_t height,
                                                   int32_t brightness);

/*
 * 8-bit grey `input` to 1-bit `output`: a sample greater than the low 8 bits
 * of `threshold` gives a set (bright) bit. Threshold 0: every sample above 0 is
 * bright; 254: only 255; 255 is refused (PIXMILL_E_FAIL); 0x100 acts as 0.
 */
PIXMILL_EXPORT int32_t PIXMILL_CALL Gray8bitThreshold(void* output, const void* input, int32_t width,
                                                      int32_t height, int32_t threshold);

/*
 * 8-bit 3-channel (blue, green, red) `input` to 8-bit grey `output` of stride
 * (width rounded up to 4).
 */
PIXMILL_EXPORT int32_t PIXMILL_CALL RGB24Gray8(void* output, const void* input, int32_t width, int32_t height);

/*
 * Rotation in place by a quarter turn: angle 90 (clockwise when row 0 is the
 * top), 180 or 270; any multiple of 90 (−90 acts as 270, 450 as 90). Angle 0
 * returns PIXMILL_NOTHING_TO_DO at once; other angles PIXMILL_E_FAIL. Formats:
 * 8 bits with 1 or 3 channels, 1 bit with 1 channel. Afterwards the buffer
 * holds `width` rows of `height` pixels (90, 270) with the strides of the
 * rotated image: it must hold the larger of the two image sizes.
 */
PIXMILL_EXPORT int32_t PIXMILL_CALL RotateImage90(void* buffer, int32_t width, int32_t height, int32_t bits,
                                                  int32_t channels, int32_t angle);

/*
 * Crops the box (left, top, clip_width × clip_height) out of `input`,
 * straightens the document inside it and crops the document again, into
 * `output` (linear resampling for 8-bit images, nearest neighbour for 1-bit;
 * uncovered pixels white). `top_corner_offset` is the distance from the box's
 * left edge to where the document's corner touches the top edge;
 * `left_corner_offset` from the box's top edge to where a corner touches the
 * left edge (0 and clip_height: an upright document filling the box). Formats
 * as RotateImage90. `out_width`/`out_height` receive width and height first and
 * the final size on success. `output` must hold the final image, which is
 * never larger than a (clip_width + clip_height) square image in the same
 * format. Degenerate boxes (a side below 2, a box outside the image, corner
 * offsets no document inside the box can have): PIXMILL_E_FAIL.
 */
PIXMILL_EXPORT int32_t PIXMILL_CALL ClipDeskewImage(const void* input, int32_t width, int32_t height, int32_t bits,
                                                    int32_t channels, void* output, int32_t left, int32_t top,
                                                    int32_t clip_width, int32_t clip_height,
                                                    int32_t top_corner_offset, int32_t left_corner_offset,
                                                    int32_t* out_width, int32_t* out_height);

#ifdef __cplusplus
}
#endif

#endif /* PIXMILL_H */
