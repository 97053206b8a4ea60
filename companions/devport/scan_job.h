// One started scan on the simulated device: the geometry the window asks
// for, and the image data streamed out in the device's line format.
#ifndef K240_DEVPORT_SCAN_JOB_H
#define K240_DEVPORT_SCAN_JOB_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "devport/page_renderer.h"
#include "imaging/halftone.h"
#include "records/scan_window.h"

struct ScanGeometry {
    int pixels = 0;       // per line, including the padding to 32 pixels
    int lines = 0;
    size_t lineBytes = 0;
};

// Geometry of a window; false for a window the device cannot scan.
bool ComputeScanGeometry(const ScanWindow& window, ScanGeometry& geometry);

class ScanJob {
public:
    // tone: 256 entries applied to the grey values of modes 0 and 1.
    ScanJob(const ScanWindow& window, const ScanGeometry& geometry, std::unique_ptr<PageRenderer> renderer,
            const uint8_t tone[256]);

    uint64_t remaining() const { return remaining_; }
    const ScanGeometry& geometry() const { return geometry_; }
    // Copies the next n bytes (n <= remaining()) of the image data.
    void Read(uint8_t* out, size_t n);

private:
    void EncodeNextLine();
    void EncodeSamples(uint8_t* line);
    void EncodeRuns(const std::vector<ColourRun>& runs, uint8_t* line);

    ScanWindow window_;
    ScanGeometry geometry_;
    std::unique_ptr<PageRenderer> renderer_;
    uint8_t tone_[256];
    std::unique_ptr<ErrorDiffuser> diffuser_;
    uint64_t remaining_;
    int nextLine_ = 0;
    std::vector<uint16_t> rgb_;
    std::vector<uint8_t> grey_;
    std::vector<uint8_t> values_;
    std::vector<uint8_t> line_;      // the encoded current line, unless it is cached
    const uint8_t* current_;         // the current line: line_ or a cached line
    size_t linePos_ = 0;             // bytes of the current line already delivered
    // Encoded lines by the renderer's line key; error diffusion caches none
    // (its output carries error from line to line).
    std::vector<std::vector<uint8_t>> cached_;
};

#endif
