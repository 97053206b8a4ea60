// The line engine for tables of 2^k + 1 points per axis: its descriptor, the
// exact integer tetrahedral interpolation and the reader nodes that drive it.
#include <algorithm>
#include <cstring>
#include <new>

#include "color/mdlut.h"
#include "pipeline/status.h"

// Types are compared by pointer identity with each singleton, so any other type, including null,
// gives 0, and PavaneColorType turns 0 back into null.
uint32_t PavaneColorCode(const RstColorType* t) {
    if (t == RstRGBColorType::instance())
        return 8;
    if (t == RstLABColorType::instance())
        return 37;
    if (t == RstLABColorType::itu_instance())
        return 39;
    if (t == RstYCbCrColorType::instance())
        return 40;
    if (t == RstLstarColorType::instance())
        return 71;
    if (t == RstGrayColorType::instance())
        return 72;
    if (t == RstGrayReverseColorType::instance())
        return 73;
    if (t == RstCMYKColorType::instance())
        return 96;
    return 0;
}

// The inverse of PavaneColorCode for the same eight codes; every other code gives null, so only
// these types survive a round trip through a descriptor.
const RstColorType* PavaneColorType(uint32_t code) {
    switch (code) {
    case 8: return RstRGBColorType::instance();
    case 37: return RstLABColorType::instance();
    case 39: return RstLABColorType::itu_instance();
    case 40: return RstYCbCrColorType::instance();
    case 71: return RstLstarColorType::instance();
    case 72: return RstGrayColorType::instance();
    case 73: return RstGrayReverseColorType::instance();
    case 96: return RstCMYKColorType::instance();
    default: return nullptr;
    }
}

PavaneDescriptor RstHeaderPavane::descriptor(uint8_t* block) const {
    PavaneDescriptor d{};
    d.width = width;
    d.height = height;
    // The low 16 bits hold the colour code and the high bits the bits per pixel; 8-bit RGB with 3
    // samples gives 8 | (24 << 16).
    d.format = PavaneColorCode(color_type) | ((bits_per_sample * samples_per_pixel) << 16);
    d.layout = kPavaneLayoutInterleaved;
    // The descriptor holds only the address of the caller's 768-byte block, so the block must stay
    // alive while the descriptor is used; with a null block or no map data the field stays 0.
    if (colormap && colormap->data && block) {
        std::memset(block, 0, 768);
        const RstColormap& map = *colormap;
        // Three planes of 256 entries; only 8-bit entries of up to 3 channels fit.
        if (map.bits_per_sample == 8) {
            // Entries past 256 and channels past 3 are dropped, and anything missing stays 0 from
            // the memset.
            const uint32_t entries = std::min<uint32_t>(map.entries, 256);
            const uint32_t channels = std::min<uint32_t>(map.samples_per_pixel, 3);
            for (uint32_t i = 0; i < entries; ++i)
                for (uint32_t c = 0; c < channels; ++c)
                    block[c * 256 + i] = map.data[size_t(i) * map.samples_per_pixel + c];
        }
        d.colormap = reinterpret_cast<uintptr_t>(block);
    }
    return d;
}

RstHeaderPavane RstHeaderPavane::from_descriptor(const PavaneDescriptor& d) {
    RstHeaderPavane h;
    h.width = d.width;
    h.height = d.height;
    h.color_type = PavaneColorType(d.format & 0xFFFF);
    // These four layout values mark 4-byte pixels; a colormap forces 1 channel, otherwise the
    // colour type gives the count, or 0 for an unknown code.
    const bool four_bytes = d.layout == 0x010200FF || d.layout == 0x020100FF || d.layout == 0xFF010200 ||
                            d.layout == 0xFF020100;
    uint32_t channels = d.colormap ? 1 : four_bytes ? 4 : h.color_type ? uint32_t(h.color_type->channels()) : 0;
    h.samples_per_pixel = channels;
    // With 24 in the high half and 3 channels this gives 8 bits; 0 channels keeps bits at 0
    // instead of dividing by zero.
    h.bits_per_sample = channels ? (d.format >> 16) / channels : 0;
    if (d.colormap) {
        const auto* block = reinterpret_cast<const uint8_t*>(d.colormap);
        // The block is read as three planes of 256 bytes, so it must hold all 768 bytes whatever
        // the map's size was.
        h.colormap = std::make_shared<RstColormap>(8, 3, 256);
        if (h.colormap->data)
            for (uint32_t i = 0; i < 256; ++i)
                for (uint32_t c = 0; c < 3; ++c)
                    h.colormap->data[i * 3 + c] = block[c * 256 + i];
    }
    return h;
}

// Copies a table of g^m entries from channel-0-fastest to channel-0-slowest order; only m of 3 or
// 4 is handled, any other giving an empty vector. Each entry is n samples of `bits` bits rounded
// up to whole bytes and is copied as a unit, so n = 3 and bits = 8 move 3 bytes per entry.
std::vector<uint8_t> ToEngineLayout(const void* table, uint32_t m, uint32_t n, uint32_t g, uint32_t bits) {
    std::vector<uint8_t> out;
    if (m != 3 && m != 4)
        return out;
    const size_t entry = (size_t(bits) * n + 7) / 8;
    size_t count = 1;
    for (uint32_t d = 0; d < m; ++d)
        count *= g;
    out.resize(count * entry);
    const auto* src = static_cast<const uint8_t*>(table);
    uint32_t idx[4] = {0, 0, 0, 0};
    for (size_t e = 0; e < count; ++e) {
        // e enumerates grid points with channel 0 fastest; the engine wants it slowest.
        size_t rest = e;
        for (uint32_t d = 0; d < m; ++d) {
            idx[d] = uint32_t(rest % g);
            rest /= g;
        }
        // The digits of e are read back in reverse: with g = 3 and m = 3, e = 5 gives idx = {2, 1,
        // 0} and lands at 2·9 + 1·3 + 0 = 21.
        size_t target = 0;
        for (uint32_t d = 0; d < m; ++d)
            target = target * g + idx[d];
        std::memcpy(out.data() + target * entry, src + e * entry, entry);
    }
    return out;
}

namespace {

// Works on a table whose g − 1 cells per axis are a power of two: the top k bits of each sample
// pick the cell and the low `shift` bits give the position inside it. Each corner weight is an
// exact integer, so the result is the table interpolation truncated.
template <typename S>
void InterpolateLine(const PavaneConfig& c, const S* in, S* out, uint32_t width) {
    const uint32_t m = c.inputs, n = c.outputs, g = c.grid_points;
    uint32_t k = 0;
    // k is log2(g − 1) rounded up; with g = 17 and 8-bit samples k = 4, shift = 4 and cell = 16.
    while ((1u << k) < g - 1)
        ++k;
    const uint32_t shift = c.bits - k;
    const uint32_t cell = 1u << shift;
    const S* table = reinterpret_cast<const S*>(c.table.data());
    // Engine layout: channel 0 slowest.
    size_t stride[4];
    size_t s = n;
    // The last input steps by n samples and each earlier one by g times the next; m = 3, n = 3, g
    // = 17 gives strides 867, 51 and 3.
    for (uint32_t d = m; d-- > 0; s *= g)
        stride[d] = s;
    for (uint32_t p = 0; p < width; ++p, in += m, out += n) {
        uint64_t pos[4], wid[4];
        size_t base = 0;
        uint64_t total = 1;
        for (uint32_t d = 0; d < m; ++d) {
            const uint32_t x = in[d];
            const uint32_t i = x >> shift;
            pos[d] = x & (cell - 1);
            // The last cell ends at full scale, one short of a whole cell.
            wid[d] = i == g - 2 ? (cell > 1 ? cell - 1 : 1) : cell;
            base += i * stride[d];
            total *= wid[d];
        }
        // Axes by decreasing pos/width, compared by cross-multiplication;
        // ties keep axis order.
        uint32_t order[4] = {0, 1, 2, 3};
        // The walk below starts at the cell's base corner and steps along the axes in this order,
        // one per step, visiting the m + 1 corners of the simplex holding the point.
        std::stable_sort(order, order + m,
                         [&](uint32_t a, uint32_t b) { return pos[a] * wid[b] > pos[b] * wid[a]; });
        // out × total = V0 × (total - w1) + V1 × (w1 - w2) + ... + VM × wM,
        // w_j = pos_(j) × total / width_(j).
        uint64_t acc[4] = {0, 0, 0, 0};
        size_t at = base;
        uint64_t prev_w = total;
        for (uint32_t j = 0; j <= m; ++j) {
            // total / width is exact because total is the product of the widths. With widths 16,
            // total 4096 and pos {8, 4, 0}, w runs 2048, 1024, 0, 0, giving weights 2048, 1024,
            // 1024, 0, which are never negative thanks to the order and sum to total.
            const uint64_t w = j < m ? pos[order[j]] * (total / wid[order[j]]) : 0;
            const uint64_t weight = prev_w - w;
            const S* v = table + at;
            for (uint32_t q = 0; q < n; ++q)
                acc[q] += weight * v[q];
            if (j < m)
                at += stride[order[j]];
            prev_w = w;
        }
        for (uint32_t q = 0; q < n; ++q)
            out[q] = S(acc[q] / total);
    }
}

}  // namespace

// A bits value of 8 means byte samples; any other value treats both buffers as 16-bit samples.
void PavaneInterpolateLine(const PavaneConfig& c, const uint8_t* in, uint8_t* out, uint32_t width) {
    if (c.bits == 8)
        InterpolateLine<uint8_t>(c, in, out, width);
    else
        InterpolateLine<uint16_t>(c, reinterpret_cast<const uint16_t*>(in), reinterpret_cast<uint16_t*>(out),
                                  width);
}

// The engine: one input line buffer, the configuration and the node's callbacks.
class PavaneEngine {
public:
    // The configuration is held by reference, so it must outlive the engine. The input buffer is
    // width × bits per pixel rounded up to bytes, so 10 pixels of 24 bits need 30 bytes.
    PavaneEngine(const PavaneConfig& config, RstInstancePavane& instance) : config_(config), instance_(instance) {
        PavaneDescriptor d{};
        instance_.describe_input(d);
        width_ = d.width;
        const uint64_t bytes = (uint64_t(d.width) * (d.format >> 16) + 7) / 8;
        input_.resize(size_t(bytes));
    }
    // 1 with a line delivered; another code when the input could not be read.
    int32_t next_line(uint8_t* out) {
        // A failed or short upstream line stops with RST_E_IO before anything is written to out.
        if (!instance_.read_input(input_.data()))
            return RST_E_IO;
        PavaneInterpolateLine(config_, input_.data(), out, width_);
        return 1;
    }

private:
    const PavaneConfig& config_;
    RstInstancePavane& instance_;
    uint32_t width_ = 0;
    std::vector<uint8_t> input_;
};

RstReadPavane::RstReadPavane(RstRead* upstream, const RstHeaderPavane& header)
    : RstProcess(upstream), header_(header) {}

RstReadPavane::~RstReadPavane() = default;

void RstReadPavane::describe_input(PavaneDescriptor& out) {
    // No colormap block is passed, so the descriptor's colormap field stays 0.
    const RstHeaderPavane h{RstHeader(upstream())};
    out = h.descriptor(nullptr);
}

bool RstReadPavane::read_input(void* line) {
    RstHeader h(upstream());
    const int32_t bytes = upstream()->read(line);
    // Only a line of exactly the upstream's raw size counts; 0 at the end of input or a short line
    // fails.
    return bytes > 0 && uint64_t(bytes) == h.raw_line_size64();
}

int32_t RstReadPavane::read(void* line) {
    // Returns 0 after header height lines, and also while no engine exists, as before initiate or
    // after it has failed.
    if (delivered_ >= header_.height || !engine_)
        return 0;
    const int32_t result = engine_->next_line(static_cast<uint8_t*>(line));
    if (result != 1) {
        rst_report(result, "RstReadPavane::read()");
        return 0;
    }
    ++delivered_;
    return line_bytes();
}

// Here it only reports RST_E_UNAVAILABLE; RstReadPavaneCreator defines its own reset that rebuilds
// the engine.
void RstReadPavane::reset() { rst_report(RST_E_UNAVAILABLE, "RstReadPavane::reset()"); }

RstRead* RstReadPavaneCreator::create(RstRead* upstream, PavaneConfig config, const RstColorType* color_type) {
    RstCreationGuard guard(upstream);
    if (!upstream) {
        rst_report(RST_E_ARGUMENT, "RstReadPavaneCreator::create()");
        return nullptr;
    }
    RstHeader up(upstream);
    RstHeaderPavane h(up);
    // The output keeps the upstream's size and line format but takes the configuration's output
    // count and the given colour type, falling back to the upstream's.
    h.samples_per_pixel = config.outputs;
    h.color_type = color_type ? color_type : up.color_type;
    return rst_create_end(new (std::nothrow) RstReadPavaneCreator(upstream, h, std::move(config)), guard);
}

bool RstReadPavaneCreator::initiate() {
    try {
        // The engine reads the upstream's width at construction and keeps references to config_
        // and this node; bad_alloc is reported as RST_E_MEMORY.
        engine_ = std::make_unique<PavaneEngine>(config_, *this);
    } catch (const std::bad_alloc&) {
        rst_report(RST_E_MEMORY, "RstReadPavaneCreator::initiate()");
        return false;
    }
    return true;
}

void RstReadPavaneCreator::reset() {
    // The engine is dropped before the upstream rewinds and rebuilt after it, so its buffer
    // follows the upstream's header again; if initiate fails, engine_ stays null and read returns
    // 0.
    engine_.reset();
    upstream()->reset();
    delivered_ = 0;
    initiate();
}
