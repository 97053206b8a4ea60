// Loops that map bytes through one 256-entry table: an unrolled scalar loop
// and, where the processor has byte permutes (AVX-512 VBMI), a vector loop.
// Every loop reads each chunk before writing it, so `in` may equal `out`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using ByteLutLoop = void (*)(const uint8_t* table, const uint8_t* in, uint8_t* out, size_t count);

// The plain loop, one byte at a time: the reference.
void ByteLutReference(const uint8_t* table, const uint8_t* in, uint8_t* out, size_t count);
// Twelve bytes per step, read and written as blocks.
void ByteLutUnrolled(const uint8_t* table, const uint8_t* in, uint8_t* out, size_t count);
// The loops this processor runs, fastest first (the last is ByteLutUnrolled).
std::vector<ByteLutLoop> ByteLutLoops();
// The first of them, chosen once.
ByteLutLoop ByteLutBest();
