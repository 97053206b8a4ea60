// The benchmark's tables (markdown, readable in a console too) and its JSON.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bench_options.h"
#include "page_runs.h"

// Per case and mechanism: median ms per page, pages/s, the memcpy floor and the ratio.
void PrintThroughputTable(const std::vector<CaseRun>& runs);
// The feeder batches beside the runs' single-page figures, with the memory
// above the process's figures before the source was loaded.
void PrintBatchTable(const std::vector<CaseRun>& runs, uint64_t privateAtStart, uint64_t workingSetAtStart);
// Per case: median ms of every stage that took time, per mechanism, and what
// the stages do not cover.
void PrintStageTables(const std::vector<CaseRun>& runs);
// Every page's figures and the medians; false when the file cannot be written.
bool WriteJson(const std::string& path, const BenchOptions& options, const std::string& machine,
               const std::vector<CaseRun>& runs);
