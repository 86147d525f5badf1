// Runs the registered benchmarks and then prints, for every run whose name has a component
// "quorvel", the ratio of its time to the run named alike with a reference implementation
// ("gmp", "openssl") in its place: above 1 means we are slower.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
                order_.push_back(run.benchmark_name());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        static const char* const references[] = {"gmp", "openssl"};
        bool header = false;
        for (const std::string& name : order_) {
            const std::size_t at = name.find("/quorvel");
            if (at == std::string::npos) continue;
            for (const char* reference : references) {
                std::string other = name;
                other.replace(at + 1, 7, reference);
                const auto found = times_.find(other);
                if (found == times_.end() || found->second <= 0) continue;
                if (!header) {
                    std::printf("\n%-60s %10s\n", "ours / reference (time)", "ratio");
                    header = true;
                }
                std::printf("%-60s %10.2f\n", (name + " vs " + reference).c_str(), times_.at(name) / found->second);
            }
        }
    }

private:
    std::map<std::string, double> times_;
    std::vector<std::string> order_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
