// Reading the data source's stage records.
#include "stage_records.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

double StageRecord::Total() const
{
    double sum = 0;
    for (const auto& stage : stages)
        sum += stage.second;
    return sum;
}

// A missing file leaves the stream failed, so the loop never runs and the list comes back empty.
std::vector<StageRecord> ReadStageRecords(const std::string& path)
{
    std::vector<StageRecord> records;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word != "stage-times")
            continue;
        StageRecord record;
        // Each key=value word fills mode, width or length, and any other key becomes a stage in
        // the order it is met, so "stage-times mode=5 job_start=0.012" gives deviceMode 5 and one
        // stage of 0.012 ms; words without '=' are skipped and unreadable numbers become 0.
        while (words >> word) {
            const size_t equals = word.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = word.substr(0, equals);
            const char* value = word.c_str() + equals + 1;
            if (key == "mode")
                record.deviceMode = std::atoi(value);
            else if (key == "width")
                record.width = std::atoi(value);
            else if (key == "length")
                record.length = std::atoi(value);
            else
                record.stages.emplace_back(key, std::strtod(value, nullptr));
        }
        // A stage-times line with no usable words still adds an empty record, which keeps records
        // and pages paired by index.
        records.push_back(std::move(record));
    }
    return records;
}
