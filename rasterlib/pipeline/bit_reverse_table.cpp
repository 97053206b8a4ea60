// The bit-reversal table shared by the bit-reversing streams and 1-bit rotation.
#include "pipeline/stream_decorator.h"

namespace {

struct Table {
    uint8_t v[256];
    Table() {
        for (int b = 0; b < 256; ++b) {
            int r = 0;
            for (int i = 0; i < 8; ++i)
                if (b & (1 << i)) r |= 0x80 >> i;
            v[b] = uint8_t(r);
        }
    }
};

}  // namespace

const uint8_t* rst_bit_reverse_table() {
    static const Table table;
    return table.v;
}
