// Conversion of an image from its colour type to another by chaining the
// colour nodes; colormapped images get their colormap converted instead.
#pragma once

#include <cstdint>

#include "color/lab.h"
#include "pipeline/node.h"

class RstTransformColorTo {
public:
    // The end of a chain delivering the upstream image in colour type
    // `target`; the upstream itself when it already is in that type; null
    // after a report: null upstream or target, or the no-colour-type target:
    // -2; no conversion from the source type to the target: -304; 16-bit
    // data for the grey/L* tables: -50. On failure the caller still owns the
    // upstream. `encoding` null means the ITU-T T.42 default.
    static RstRead* create(RstRead* upstream, const RstColorType* target,
                           const RstLabEncoding* encoding = nullptr);
};

// A colormapped image converted by converting its colormap; the index data
// pass unchanged.
class RstTransformColormapTo : public RstProcess {
public:
    // The upstream must carry a colormap, else -2.
    static RstRead* create(RstRead* upstream, const RstColorType* target, const RstLabEncoding* encoding);

    void get_header(RstHeader& out) override;
    bool initiate() override;
    int32_t read(void* line) override { return forward_read(line); }
    int32_t skip(int32_t count) override { return forward_skip(count); }
    void reset() override { forward_reset(); }
    int32_t line_bytes() override { return forward_line_bytes(); }

private:
    RstTransformColormapTo(RstRead* upstream, const RstColorType* target, const RstLabEncoding* encoding)
        : RstProcess(upstream), target_(target), encoding_(encoding) {}

    RstColormapRef colormap_;
    const RstColorType* target_;
    const RstLabEncoding* encoding_;
};

// Pulls every line of a side chain ending in a colormap writer into its
// colormap and ends the chain. False when the writer failed.
bool RunColormapChain(RstWrite* writer);
