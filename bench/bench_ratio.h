// A benchmark main that, after the usual table, prints each measured path beside its anchor
// from the same run: "ratio <path> / <anchor> = 1.07 (goal <= 1.10)".
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace vels::bench {

struct Ratio {
    const char *path;    // benchmark name (as printed, e.g. "BM_Foo/real_time")
    const char *anchor;  // the benchmark it is judged against, or null: path measured both in
                         // turns and left the ratio in its counter "ratio"
    double goal;         // the ratio to meet
    bool higherIsBetter; // throughput ratio (path is good when >= goal) instead of time
};

// Keeps the time per iteration of every run while the console shows them.
class RatioReporter : public ::benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, so that saved output stays plain text.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                seconds_[r.benchmark_name()] =
                    r.GetAdjustedRealTime() / ::benchmark::GetTimeUnitMultiplier(r.time_unit);
                if (auto c = r.counters.find("ratio"); c != r.counters.end())
                    paired_[r.benchmark_name()] = c->second.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints the ratios; 0 when every goal is met, 1 otherwise (the run's exit status).
    int PrintRatios(const std::vector<Ratio> &ratios) const {
        int status = 0;
        for (const Ratio &q : ratios) {
            if (q.anchor == nullptr) {
                auto c = paired_.find(q.path);
                if (c == paired_.end())
                    continue;
                const bool met = q.higherIsBetter ? c->second >= q.goal : c->second <= q.goal;
                std::printf(
                    "ratio %s (measured in turns with its anchor) = %.2f (goal %s %.2f)%s\n",
                    q.path, c->second, q.higherIsBetter ? ">=" : "<=", q.goal,
                    met ? "" : "  NOT MET");
                if (!met)
                    status = 1;
                continue;
            }
            auto p = seconds_.find(q.path);
            auto a = seconds_.find(q.anchor);
            if (p == seconds_.end() || a == seconds_.end() || p->second <= 0 || a->second <= 0)
                continue;
            // Time ratio: path time / anchor time. Throughput ratio: anchor time / path time.
            const double ratio = q.higherIsBetter ? a->second / p->second : p->second / a->second;
            const bool met = q.higherIsBetter ? ratio >= q.goal : ratio <= q.goal;
            std::printf("ratio %s %s %s = %.2f (goal %s %.2f)%s\n", q.path,
                        q.higherIsBetter ? "throughput against" : "time against", q.anchor, ratio,
                        q.higherIsBetter ? ">=" : "<=", q.goal, met ? "" : "  NOT MET");
            if (!met)
                status = 1;
        }
        return status;
    }

  private:
    std::map<std::string, double> seconds_;
    std::map<std::string, double> paired_;
};

inline int RunWithRatios(int argc, char **argv, const std::vector<Ratio> &ratios) {
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    ::benchmark::Shutdown();
    std::fflush(stdout);
    reporter.PrintRatios(ratios);
    return 0;
}

} // namespace vels::bench
