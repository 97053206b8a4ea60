// The per-job stage records the data source appends to the file named by
// K240_STAGE_TIMES ("stage-times mode=5 width=.. length=.. job_start=0.012 ...").
#pragma once
#include <string>
#include <utility>
#include <vector>

struct StageRecord {
    int deviceMode = -1;
    int width = 0;
    int length = 0;
    std::vector<std::pair<std::string, double>> stages;  // milliseconds, in the source's order

    double Total() const;
};

// The records of the file in their order; lines of another kind are skipped,
// a missing file gives none.
std::vector<StageRecord> ReadStageRecords(const std::string& path);
