// Tables and JSON of the benchmark's figures.
#include "report.h"

#include <cstdint>
#include <cstdio>

#include "median.h"

namespace {

// Gathers one field from every timed page, in page order, and returns the Median of them; the
// captureless lambdas in the helpers below convert to the plain function pointer this takes.
double MedianOf(const CaseRun& run, double (*field)(const PageTiming&))
{
    std::vector<double> values;
    for (const PageTiming& page : run.pages)
        values.push_back(field(page));
    return Median(values);
}

// Each helper takes its own median, so the figures need not add up: pages with transfer/end ms of
// 10/5, 20/1 and 12/9 give a page median of 21 (from 15, 21, 21), but a transfer median of 12 and
// an end median of 5.
double PageMs(const CaseRun& run) { return MedianOf(run, [](const PageTiming& p) { return p.PageMs(); }); }
double TransferMs(const CaseRun& run) { return MedianOf(run, [](const PageTiming& p) { return p.transferMs; }); }
double EndMs(const CaseRun& run) { return MedianOf(run, [](const PageTiming& p) { return p.endMs; }); }
double MemcpyMs(const CaseRun& run) { return MedianOf(run, [](const PageTiming& p) { return p.memcpyMs; }); }
double CpuMs(const CaseRun& run) { return MedianOf(run, [](const PageTiming& p) { return p.cpuMs; }); }
double WriteMs(const CaseRun& run) { return MedianOf(run, [](const PageTiming& p) { return p.writeMs; }); }

// The mechanism's floor and each page's multiple of it (medians).
double FloorMs(const CaseRun& run)
{
    // Each page's floor follows the run's mechanism, so a memory run's floor is its memcpy into
    // touched memory, and a file run's floor adds the file write to the copy into a new block.
    std::vector<double> values;
    for (const PageTiming& page : run.pages)
        values.push_back(page.FloorMs(run.mechanism));
    return Median(values);
}

// The multiple is taken page by page and then the median of those, not the page median over the
// floor median; pages whose floor is not above zero are left out, so no division by zero enters
// the figures.
double TimesFloor(const CaseRun& run)
{
    std::vector<double> values;
    for (const PageTiming& page : run.pages) {
        const double floor = page.FloorMs(run.mechanism);
        if (floor > 0)
            values.push_back(page.PageMs() / floor);
    }
    return Median(values);
}

double FreshMemcpyMs(const CaseRun& run)
{
    return MedianOf(run, [](const PageTiming& p) { return p.freshMemcpyMs; });
}

// Stage names in the source's order, with the median of each over the pages.
std::vector<std::pair<std::string, double>> StageMedians(const CaseRun& run)
{
    // Rows follow the names and order of the first record. For each name, the entries of that name
    // from every record are gathered, so a record without the stage adds nothing and a name
    // repeated in one record adds each of its values.
    std::vector<std::pair<std::string, double>> medians;
    // A run without stage records gives an empty list, which the stage table and the JSON treat as
    // no stages.
    if (run.stages.empty())
        return medians;
    for (const auto& stage : run.stages.front().stages) {
        std::vector<double> values;
        for (const StageRecord& record : run.stages)
            for (const auto& s : record.stages)
                if (s.first == stage.first)
                    values.push_back(s.second);
        medians.emplace_back(stage.first, Median(values));
    }
    return medians;
}

// Time of a page inside the source's calls that no stage covers.
double OutsideStagesMs(const CaseRun& run)
{
    std::vector<double> values;
    // Pages and stage records are paired by index up to the shorter of the two lists; a page of 40
    // ms whose record sums to 32 ms leaves 8 ms outside the stages, and the median is over those
    // differences.
    for (size_t i = 0; i < run.pages.size() && i < run.stages.size(); ++i)
        values.push_back(run.pages[i].PageMs() - run.stages[i].Total());
    return Median(values);
}

double StagesTotalMs(const CaseRun& run)
{
    // The median of each record's sum, so it need not equal the sum of the per-stage medians shown
    // above it in the stage table.
    std::vector<double> values;
    for (const StageRecord& record : run.stages)
        values.push_back(record.Total());
    return Median(values);
}

// Makes text fit inside a JSON string: quotes and backslashes get a backslash before them, and
// characters below 0x20, such as newlines and tabs, are dropped rather than escaped; bytes at or
// above 0x80 pass through because of the unsigned cast.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out;
}

}  // namespace

void PrintThroughputTable(const std::vector<CaseRun>& runs)
{
    std::printf("| case | xfer | image | MB | ms/page | cpu ms/page | pages/s | transfer ms | end ms | memcpy ms | "
                "ratio | memcpy to new block ms | file write ms | floor ms | x floor |\n");
    std::printf("|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const CaseRun& run : runs) {
        // Batch runs are skipped here and shown by PrintBatchTable instead.
        if (run.batch)
            continue;
        // A run that produced no timed page gets a row with only its label, mechanism and error,
        // since there are no pages to take medians of.
        if (run.pages.empty()) {
            std::printf("| %s | %s | - | - | failed: %s | | | | | | | | | | |\n", RunLabel(run).c_str(),
                        MechanismName(run.mechanism), run.error.c_str());
            continue;
        }
        const double page = PageMs(run);
        // The ratio column always divides by the memcpy into touched memory, whatever the
        // mechanism, while the floor and x floor columns use the mechanism's own floor; for a
        // native run of 60 ms pages, a 10 ms memcpy and a 20 ms copy into a new block, the ratio
        // is 6 and x floor is 3.
        const double floor = MemcpyMs(run);
        char write[24] = "-";
        // Only file runs have a write time; other mechanisms keep the dash.
        if (run.mechanism == Mechanism::File)
            std::snprintf(write, sizeof write, "%.1f", WriteMs(run));
        // MB is the first timed page's image bytes in millions, and pages/s is 1000 over the
        // median page time, so a median of 125 ms gives 8.00.
        std::printf("| %s | %s | %dx%dx%d | %.1f | %.1f | %.1f | %.2f | %.1f | %.1f | %.2f | %.0f | %.1f | %s | %.1f | "
                    "%.1f |\n",
                    RunLabel(run).c_str(), MechanismName(run.mechanism), run.width, run.height, run.bitsPerPixel,
                    static_cast<double>(run.pages.front().imageBytes) / 1e6, page, CpuMs(run),
                    page > 0 ? 1000.0 / page : 0, TransferMs(run), EndMs(run), floor, floor > 0 ? page / floor : 0,
                    FreshMemcpyMs(run),
                    write,
                    FloorMs(run), TimesFloor(run));
    }
    // Notes come after the table so that each of its rows stays on one line: runs that took
    // several sessions, runs that stopped after some pages (a run with none already shows its
    // error in its row), and any note.
    for (const CaseRun& run : runs) {
        if (run.batch)
            continue;
        if (run.sessions > 1 && !run.pages.empty())
            std::printf("\n%s %s: %zu timed pages (+warm-up) took %d source sessions\n", RunLabel(run).c_str(),
                        MechanismName(run.mechanism), run.pages.size(), run.sessions);
        if (!run.error.empty() && !run.pages.empty())
            std::printf("\n%s %s stopped after %zu timed pages: %s\n", RunLabel(run).c_str(), MechanismName(run.mechanism),
                        run.pages.size(), run.error.c_str());
        if (!run.note.empty())
            std::printf("\n%s %s: %s\n", RunLabel(run).c_str(), MechanismName(run.mechanism), run.note.c_str());
    }
}

void PrintBatchTable(const std::vector<CaseRun>& runs, uint64_t privateAtStart, uint64_t workingSetAtStart)
{
    // The heading and the table are printed only when at least one run is a batch.
    bool any = false;
    for (const CaseRun& run : runs)
        any = any || run.batch;
    if (!any)
        return;
    std::printf("\nFeeder batches (pages from the first session's open to the last one's close), beside the\n"
                "page figure of the run before; memory: the process's largest after a page, less the\n"
                "benchmark's own image buffers, above its figure before the source was loaded (private\n"
                "%.1f MB, working set %.1f MB); growth: the private bytes' largest over their figure after\n"
                "the batch's first page\n\n",
                static_cast<double>(privateAtStart) / 1e6, static_cast<double>(workingSetAtStart) / 1e6);
    std::printf("| case | xfer | pages | sessions | s | pages/s | single page pages/s | batch / single | "
                "private MB | working set MB | growth MB | budget MB (image + job buffer + 16) |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (size_t i = 0; i < runs.size(); ++i) {
        const CaseRun& run = runs[i];
        if (!run.batch)
            continue;
        if (run.pages.empty()) {
            std::printf("| %s | %s | failed: %s | | | | | | | | | |\n", RunLabel(run).c_str(), MechanismName(run.mechanism),
                        run.error.c_str());
            continue;
        }
        // The single-page rate comes from a non-batch run with pages that has the same case, sRGB
        // setting and mechanism; when several match, the last one in the list wins, and with none
        // the column and the batch / single ratio both show 0.
        double single = 0;
        for (const CaseRun& other : runs)
            if (!other.batch && other.scanCase == run.scanCase && other.srgb == run.srgb &&
                other.mechanism == run.mechanism &&
                !other.pages.empty())
                single = 1000.0 / PageMs(other);
        // For example, 50 pages in 10 s give 5.00 pages/s; beside a single-page median of 150 ms
        // (6.67 pages/s), the batch / single column reads 0.75.
        const double rate = run.wallSeconds > 0 ? run.pages.size() / run.wallSeconds : 0;
        const double image = static_cast<double>(run.pages.front().imageBytes) / 1e6;
        // The memory differences are taken in double, so a peak below the starting figure prints
        // as a negative number instead of wrapping around as unsigned; the budget is twice the
        // image in MB plus 16, so a 25 MB image gives 66.
        std::printf("| %s | %s | %zu | %d | %.2f | %.2f | %.2f | %.2f | %.1f | %.1f | %.1f | %.1f |\n", RunLabel(run).c_str(),
                    MechanismName(run.mechanism), run.pages.size(), run.sessions, run.wallSeconds, rate, single,
                    single > 0 ? rate / single : 0,
                    (static_cast<double>(run.privatePeak) - static_cast<double>(privateAtStart)) / 1e6,
                    (static_cast<double>(run.workingSetPeak) - static_cast<double>(workingSetAtStart)) / 1e6,
                    (static_cast<double>(run.privatePeak) - static_cast<double>(run.privateAfterFirst)) / 1e6,
                    2 * image + 16.0);
        if (!run.error.empty())
            std::printf("\n%s %s batch stopped: %s\n", RunLabel(run).c_str(), MechanismName(run.mechanism),
                        run.error.c_str());
    }
}

void PrintStageTables(const std::vector<CaseRun>& runs)
{
    // Runs grouped by case, in the order they ran.
    std::vector<std::vector<const CaseRun*>> groups;
    for (const CaseRun& run : runs) {
        if (run.stages.empty() || run.batch)
            continue;
        // A new group starts whenever the case or sRGB setting differs from the last grouped run,
        // so runs of one case share a table only when they are adjacent in the list; batch runs
        // and runs without stage records are left out.
        if (groups.empty() || groups.back().front()->scanCase != run.scanCase ||
            groups.back().front()->srgb != run.srgb)
            groups.emplace_back();
        groups.back().push_back(&run);
    }
    for (const auto& group : groups) {
        std::printf("\n%s (%s), median ms per page\n\n| stage |", RunLabel(*group.front()).c_str(),
                    group.front()->scanCase->title);
        for (const CaseRun* run : group)
            std::printf(" %s |", MechanismName(run->mechanism));
        std::printf("\n|---|");
        for (size_t i = 0; i < group.size(); ++i)
            std::printf("---:|");
        std::printf("\n");
        // One list of stage medians per run, in the same order as the group's columns.
        std::vector<std::vector<std::pair<std::string, double>>> medians;
        for (const CaseRun* run : group)
            medians.push_back(StageMedians(*run));
        // A stage that took no time in any mechanism is left out.
        for (size_t s = 0; s < medians.front().size(); ++s) {
            // A row is kept when any run's median at that position reaches 0.05 ms; names come
            // from the first run, and each column takes the stage at the same position, printing
            // 0.0 where a run has fewer stages.
            bool used = false;
            for (const auto& m : medians)
                used = used || (s < m.size() && m[s].second >= 0.05);
            if (!used)
                continue;
            std::printf("| %s |", medians.front()[s].first.c_str());
            for (const auto& m : medians)
                std::printf(" %.1f |", s < m.size() ? m[s].second : 0.0);
            std::printf("\n");
        }
        // The summary rows apply this file's helpers to each run in the group; each is its own
        // median, so all stages plus outside the stages need not equal the page row exactly.
        const struct {
            const char* label;
            double (*value)(const CaseRun&);
        } rows[] = {{"all stages", StagesTotalMs}, {"outside the stages", OutsideStagesMs}, {"page", PageMs}};
        for (const auto& row : rows) {
            std::printf("| *%s* |", row.label);
            for (const CaseRun* run : group)
                std::printf(" %.1f |", row.value(*run));
            std::printf("\n");
        }
    }
}

// The JSON is built by hand with fprintf: one object holding the options and a runs array, and
// each run holds its medians, its per-page figures and its stage medians.
bool WriteJson(const std::string& path, const BenchOptions& options, const std::string& machine,
               const std::vector<CaseRun>& runs)
{
    // The "w" mode truncates any existing file; the function returns false when the file cannot be
    // opened.
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out)
        return false;
    std::fprintf(out, "{\n  \"machine\": \"%s\",\n  \"paper_source\": \"%s\",\n  \"pages\": %d,\n  \"warmup\": %d,\n",
                 Escaped(machine).c_str(), options.feeder ? "feeder" : "glass", options.pages, options.warmup);
    std::fprintf(out, "  \"progress_window\": %s,\n  \"runs\": [", options.progress ? "true" : "false");
    for (size_t r = 0; r < runs.size(); ++r) {
        const CaseRun& run = runs[r];
        // Separators go before every element but the first, so no trailing comma appears; an srgb
        // of -1 is written as "as it was", 0 as "off" and any other value as "on".
        std::fprintf(out, "%s\n    {\"case\": \"%s\", \"srgb\": \"%s\", \"mechanism\": \"%s\", \"width\": %d, ",
                     r ? "," : "", run.scanCase->name, run.srgb < 0 ? "as it was" : run.srgb ? "on" : "off",
                     MechanismName(run.mechanism), run.width);
        std::fprintf(out, "\"height\": %d, ", run.height);
        std::fprintf(out, "\"bits_per_pixel\": %d, \"error\": \"%s\", \"note\": \"%s\",\n", run.bitsPerPixel,
                     Escaped(run.error).c_str(), Escaped(run.note).c_str());
        // The memory peaks are written as raw byte counts, not less the starting figures as in the
        // batch table.
        std::fprintf(out,
                     "     \"median_ms_per_page\": %.3f, \"median_transfer_ms\": %.3f, \"median_end_ms\": %.3f, "
                     "\"median_memcpy_ms\": %.3f, \"median_memcpy_new_block_ms\": %.3f, \"sessions\": %d,\n"
                     "     \"batch\": %s, \"wall_s\": %.3f, \"private_peak\": %llu, \"working_set_peak\": %llu,\n"
                     "     \"median_cpu_ms\": %.3f, \"median_floor_ms\": %.3f, \"median_times_floor\": %.3f,\n"
                     "     \"pages\": [",
                     PageMs(run), TransferMs(run), EndMs(run), MemcpyMs(run), FreshMemcpyMs(run), run.sessions,
                     run.batch ? "true" : "false", run.wallSeconds, static_cast<unsigned long long>(run.privatePeak),
                     static_cast<unsigned long long>(run.workingSetPeak), CpuMs(run), FloorMs(run), TimesFloor(run));
        // Each page's floor is recomputed here for the run's mechanism, beside the raw figures it
        // is built from.
        for (size_t p = 0; p < run.pages.size(); ++p) {
            const PageTiming& page = run.pages[p];
            std::fprintf(out,
                         "%s{\"transfer_ms\": %.3f, \"end_ms\": %.3f, \"cpu_ms\": %.3f, \"memcpy_ms\": %.3f, "
                         "\"memcpy_new_block_ms\": %.3f, \"file_write_ms\": %.3f, \"floor_ms\": %.3f, \"bytes\": %llu}",
                         p ? ", " : "", page.transferMs, page.endMs, page.cpuMs, page.memcpyMs, page.freshMemcpyMs,
                         page.writeMs, page.FloorMs(run.mechanism), static_cast<unsigned long long>(page.imageBytes));
        }
        std::fprintf(out, "],\n     \"median_stage_ms\": {");
        const auto medians = StageMedians(run);
        for (size_t s = 0; s < medians.size(); ++s)
            std::fprintf(out, "%s\"%s\": %.3f", s ? ", " : "", medians[s].first.c_str(), medians[s].second);
        // The outside_stages entry is added only when the run has stage records; its leading comma
        // depends on whether any named stage was written, which covers a first record that holds
        // no stages.
        if (!run.stages.empty())
            std::fprintf(out, "%s\"outside_stages\": %.3f", medians.empty() ? "" : ", ", OutsideStagesMs(run));
        std::fprintf(out, "}}");
    }
    std::fprintf(out, "\n  ]\n}\n");
    // The result of fclose is checked because buffered output is flushed there, so a failed write
    // also returns false.
    return std::fclose(out) == 0;
}
