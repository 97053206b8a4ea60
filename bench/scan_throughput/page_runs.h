// One run of the benchmark: the pages of one scan case through one transfer
// mechanism, each page timed inside the source and beside a memcpy of the
// image it delivered.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bench_options.h"
#include "stage_records.h"
#include "twain_client.h"

struct PageTiming {
    double transferMs = 0;   // inside the transfer triplet(s) of the page
    double endMs = 0;        // inside its MSG_ENDXFER
    double memcpyMs = 0;     // median memcpy of the delivered pixel bytes into touched memory
    double freshMemcpyMs = 0;// the same into a new movable global block, as a DIB is
    double writeMs = 0;      // file transfers: the delivered file written to a new file with one call
    double cpuMs = 0;        // the thread's CPU time inside the page's triplets
    uint64_t imageBytes = 0; // those bytes

    double PageMs() const { return transferMs + endMs; }
    // What the mechanism cannot do without: a copy into a new block for a
    // native transfer (and the write of the file for a file transfer), a
    // copy into touched memory for a memory transfer.
    double FloorMs(Mechanism mechanism) const
    {
        return mechanism == Mechanism::Memory ? memcpyMs
               : mechanism == Mechanism::File ? freshMemcpyMs + writeMs
                                              : freshMemcpyMs;
    }
};

struct CaseRun {
    const ScanCase* scanCase = nullptr;
    Mechanism mechanism = Mechanism::Native;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<PageTiming> pages;     // the timed pages (warm-up left out)
    std::vector<StageRecord> stages;   // one per timed page, when the source recorded them
    std::string error;                 // why the run stopped early; empty when it did not
    int sessions = 0;                  // source sessions (enable .. disable) the pages took
    std::string note;                  // something the reader should know (no stage records ...)
    int srgb = -1;                     // colour runs under --srgb: the switch (0 off, 1 on); -1 as it was
    // Batches: the time from the first session's open to the last one's
    // close less the benchmark's own work between the calls, and the
    // process's memory at its largest after a page.
    std::vector<uint8_t> colourPixels; // colour runs: the last page's pixels, packed
    bool batch = false;
    double wallSeconds = 0;
    uint64_t privatePeak = 0;       // less the benchmark's own image buffers
    uint64_t workingSetPeak = 0;
    uint64_t privateAfterFirst = 0; // after the batch's first page
};

// The case's name for the tables, with the sRGB switch when it was set.
std::string RunLabel(const CaseRun& run);

// The process's private bytes and working set now.
void ProcessMemory(uint64_t& privateBytes, uint64_t& workingSet);

// Scans options.warmup + options.pages pages of `scanCase` with `mechanism`
// through `client` (started, no source open), with the simulator configured
// for this run (the chart, zero latency, a full feeder).
// `batch`: options.batch pages, none left out, timed as a whole, without the
// memcpy floors and stage records.
CaseRun RunScanCase(TwainClient& client, const BenchOptions& options, const ScanCase& scanCase, Mechanism mechanism,
                    bool batch = false);
