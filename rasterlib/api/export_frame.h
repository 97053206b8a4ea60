// The frame every exported operation shares: argument checks on the caller's
// image, the chain that is built over it, driving the writer and tearing the
// chain down, with every failure turned into E_FAIL.
#pragma once

#include <cstdint>

#include "pipeline/header.h"
#include "pipeline/node.h"

namespace pixmill {

constexpr int32_t kDone = 0;
constexpr int32_t kNothingToDo = 1;
constexpr int32_t kFail = int32_t(0x80004005u);

// A caller's image as the parameters describe it.
struct CallerImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits = 0;
    uint32_t channels = 0;
    uint32_t stride = 0;   // row size rounded up to 4 bytes
    uint32_t bytes = 0;    // stride × height
};

// Fills `image` and checks that it can be addressed: positive sizes, and a
// stride × height of at most 2147483647 bytes (the most a reader addresses).
bool describe(int32_t width, int32_t height, uint32_t bits, uint32_t channels, CallerImage& image);
// The same for an image described by a chain's header.
bool describe(const RstHeader& h, CallerImage& image);

// Reader header over a caller's image: grey for 1 channel, RGB for 3.
RstHeader input_header(const CallerImage& image);

// Owns the chain under construction: after each successful creation the new
// node owns the previous ones, so only the last node created (or the writer)
// is ended when the chain goes.
class Chain {
public:
    ~Chain();
    // Takes the result of a factory over last(): null leaves the chain as it was
    // (the factory's caller still owns it) and answers false.
    bool add(RstRead* node);
    bool set_writer(RstWrite* writer);
    RstRead* last() const { return last_; }
    RstWrite* writer() const { return writer_; }
    // Drives the writer until it reports completion.
    void drive();
    // Ends the writer, or the last node created; idempotent. False when ending
    // itself failed.
    bool end();

private:
    RstRead* last_ = nullptr;
    RstWrite* writer_ = nullptr;
};

// Runs `build_and_drive` (which builds a chain into the given Chain and drives
// it, answering false on a failure that did not throw) and returns kDone or
// kFail; any exception becomes kFail. The chain is ended and the library's
// reporting context destroyed afterwards, whatever happened.
template <class Body>
int32_t run_chain(Body&& build_and_drive);

int32_t finish_chain(Chain& chain, bool ok);

template <class Body>
int32_t run_chain(Body&& build_and_drive) {
    Chain chain;
    bool ok = false;
    try {
        ok = build_and_drive(chain);
    } catch (...) {
        ok = false;
    }
    return finish_chain(chain, ok);
}

}  // namespace pixmill
