#pragma once
// A console reporter that also remembers, for every run, the nanoseconds one item took on one thread
// (from items_per_second), so that a benchmark program can print its results as ratios of the peers
// measured in the same run. With repetitions the median stands for the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A run that measures ours and its peer in turn gives its ratio itself (see AlternatedRatios).
      auto ratio = run.counters.find("ratio");
      if (!run.error_occurred && run.run_type == Run::RT_Iteration && ratio != run.counters.end())
        m_Ratios[Key(run.run_name.function_name, run.run_name.args, int(run.threads))].push_back(ratio->second.value);
      auto it = run.counters.find("items_per_second");
      if (run.error_occurred || it == run.counters.end() || it->second.value <= 0) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const std::string key = Key(run.run_name.function_name, run.run_name.args, int(run.threads));
      const double ns = 1e9 * double(run.threads) / it->second.value;
      m_NsPerItem[key] = ns;
      if (run.run_type == Run::RT_Iteration) m_Repetitions[key].push_back(ns);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Nanoseconds per item of every repetition of a run, in the order they ran.
  const std::vector<double>& Repetitions(const std::string& name, const std::string& args, int threads) const {
    static const std::vector<double> none;
    auto it = m_Repetitions.find(Key(name, args, threads));
    return it == m_Repetitions.end() ? none : it->second;
  }

  // The "ratio" counter of every repetition of a run, in the order they ran.
  const std::vector<double>& AlternatedRatios(const std::string& name, const std::string& args, int threads) const {
    static const std::vector<double> none;
    auto it = m_Ratios.find(Key(name, args, threads));
    return it == m_Ratios.end() ? none : it->second;
  }

  // Nanoseconds per item of a run, or a negative value when it did not run.
  double NsPerItem(const std::string& name, const std::string& args, int threads) const {
    auto it = m_NsPerItem.find(Key(name, args, threads));
    return it == m_NsPerItem.end() ? -1.0 : it->second;
  }

 private:
  static std::string Key(const std::string& name, const std::string& args, int threads) {
    return name + "|" + args + "|" + std::to_string(threads);
  }
  std::map<std::string, double> m_NsPerItem;
  std::map<std::string, std::vector<double>> m_Repetitions;
  std::map<std::string, std::vector<double>> m_Ratios;
};

// Whether the command line sets the repetition count: a program that picks its own count for its
// benchmarks leaves them alone then, since a benchmark's own count overrides the command line's.
inline bool BenchRepetitionsGiven(int argc, char** argv) {
  static const char kFlag[] = "--benchmark_repetitions";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], kFlag, sizeof(kFlag) - 1) == 0) return true;
  return false;
}

// The load average when the program started (see RecordAim).
inline const char* BenchLoadAtStart();

// Hands a RatioReporter to runRounds, which registers and runs the program's benchmarks in rounds of
// its own (a scene built for each, say), each round ending in RunSpecifiedBenchmarks with the reporter,
// and answers false when a check of its own failed; then hands the reporter to print. The exit code for
// main: 1 after a failed check.
template <class RunRounds, class PrintRatios>
int RunRoundsAndPrintRatios(int argc, char** argv, RunRounds runRounds, PrintRatios print) {
  BenchLoadAtStart();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  if (!runRounds(reporter)) return 1;
  print(reporter);
  benchmark::Shutdown();
  return 0;
}

// Runs the registered benchmarks with a RatioReporter and hands it to print afterwards; the exit code
// for main.
template <class PrintRatios>
int RunBenchmarksAndPrintRatios(int argc, char** argv, PrintRatios print) {
  return RunRoundsAndPrintRatios(
      argc, argv,
      [](RatioReporter& reporter) {
        benchmark::RunSpecifiedBenchmarks(&reporter);
        return true;
      },
      print);
}

// One line "label: ours vs peer: ratio" for two runs of the same arguments and thread count; nothing when
// either did not run.
inline void PrintRatioLine(const RatioReporter& reporter, const std::string& label, const char* ours, const char* peer,
                           const std::string& args = "", int threads = 1) {
  const double m = reporter.NsPerItem(ours, args, threads);
  const double p = reporter.NsPerItem(peer, args, threads);
  if (m < 0 || p <= 0) return;
  std::printf("  %-52s %8.2f ns vs %8.2f ns: ratio %.2f\n", label.c_str(), m, p, m / p);
}

// Median, lowest and highest of a set of ratios; false when there are none.
inline bool MedianAndRange(std::vector<double> ratios, double* median, double* low, double* high, size_t* runs) {
  if (ratios.empty()) return false;
  std::sort(ratios.begin(), ratios.end());
  const size_t n = ratios.size();
  *median = n % 2 ? ratios[n / 2] : 0.5 * (ratios[n / 2 - 1] + ratios[n / 2]);
  *low = ratios.front();
  *high = ratios.back();
  if (runs != nullptr) *runs = n;
  return true;
}

// The ratio of ours to the peer per repetition (repetition k of each, run side by side when the
// benchmarks interleave their repetitions): median, lowest and highest; false when either did not run.
inline bool RatioSpread(const RatioReporter& reporter, const char* ours, const char* peer, double* median,
                        double* low, double* high, size_t* runs = nullptr, const std::string& args = "",
                        int threads = 1) {
  const std::vector<double>& m = reporter.Repetitions(ours, args, threads);
  const std::vector<double>& p = reporter.Repetitions(peer, args, threads);
  const size_t count = m.size() < p.size() ? m.size() : p.size();
  std::vector<double> ratios;
  for (size_t k = 0; k < count; ++k)
    if (p[k] > 0) ratios.push_back(m[k] / p[k]);
  return MedianAndRange(std::move(ratios), median, low, high, runs);
}

// The same for a run that gave its ratio itself, each repetition's "ratio" counter.
inline bool AlternatedRatioSpread(const RatioReporter& reporter, const char* name, double* median, double* low,
                                  double* high, size_t* runs = nullptr, const std::string& args = "",
                                  int threads = 1) {
  return MedianAndRange(reporter.AlternatedRatios(name, args, threads), median, low, high, runs);
}

inline void PrintAlternatedRatioLine(const RatioReporter& reporter, const std::string& label, const char* name,
                                     const std::string& args = "", int threads = 1) {
  double median, low, high;
  size_t n;
  if (!AlternatedRatioSpread(reporter, name, &median, &low, &high, &n, args, threads)) return;
  std::printf("  %-52s ratio median %.2f (%.2f to %.2f over %zu runs)\n", label.c_str(), median, low, high, n);
}
inline void PrintRatioSpreadLine(const RatioReporter& reporter, const std::string& label, const char* ours,
                                 const char* peer, const std::string& args = "", int threads = 1) {
  double median, low, high;
  size_t n;
  if (!RatioSpread(reporter, ours, peer, &median, &low, &high, &n, args, threads)) return;
  std::printf("  %-52s ratio median %.2f (%.2f to %.2f over %zu runs)\n", label.c_str(), median, low, high, n);
}

// One row of the table `make bench` ends with: the aim, ours against the peer per repetition (median,
// lowest and highest), the peer, and the load average when the program started. Rows go to the file
// named by ORVEX_BENCH_TABLE, one tab-separated line each; nothing is written when it is unset or when
// either run is missing. A speed row shows the peer's time over ours (above 1: ours is faster) where a
// time row shows ours over the peer's.
enum class AimKind { kTime, kSpeed };

inline const char* BenchLoadAtStart() {
  static const std::string load = [] {
    std::string text = "-";
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
      char buffer[64] = {};
      if (std::fgets(buffer, sizeof(buffer), f) != nullptr) {
        text = buffer;
        const size_t cut = text.find(' ');
        if (cut != std::string::npos) text.resize(cut);
      }
      std::fclose(f);
    }
    return text;
  }();
  return load.c_str();
}

// Writes one row of the table, given its ratios; a speed row turns them over.
inline void WriteAimRow(const std::string& row, const std::string& aim, AimKind kind, double median, double low,
                        double high, size_t n, const std::string& peerLabel) {
  const char* path = std::getenv("ORVEX_BENCH_TABLE");
  if (path == nullptr || *path == '\0') return;
  if (kind == AimKind::kSpeed) {
    const double slowest = 1.0 / high;
    high = 1.0 / low;
    low = slowest;
    median = 1.0 / median;
  }
  std::FILE* f = std::fopen(path, "a");
  if (f == nullptr) return;
  std::fprintf(f, "%s\t%s\t%s\t%.2f\t%.2f\t%.2f\t%zu\t%s\t%s\n", row.c_str(), aim.c_str(),
               kind == AimKind::kSpeed ? "speed" : "time", median, low, high, n, peerLabel.c_str(), BenchLoadAtStart());
  std::fclose(f);
}

inline void RecordAim(const RatioReporter& reporter, const std::string& row, const std::string& aim, const char* ours,
                      const char* peer, const std::string& peerLabel, AimKind kind = AimKind::kTime,
                      const std::string& args = "", int threads = 1) {
  double median, low, high;
  size_t n;
  if (!RatioSpread(reporter, ours, peer, &median, &low, &high, &n, args, threads)) {
    // Without repetitions the one run of each stands for itself.
    const double m = reporter.NsPerItem(ours, args, threads);
    const double p = reporter.NsPerItem(peer, args, threads);
    if (m <= 0 || p <= 0) return;
    median = low = high = m / p;
    n = 1;
  }
  WriteAimRow(row, aim, kind, median, low, high, n, peerLabel);
}

// A row of the table from a run that measured ours and the peer in turn and gave the ratio itself.
inline void RecordAlternatedAim(const RatioReporter& reporter, const std::string& row, const std::string& aim,
                                const char* name, const std::string& peerLabel, const std::string& args = "",
                                int threads = 1) {
  double median, low, high;
  size_t n;
  if (AlternatedRatioSpread(reporter, name, &median, &low, &high, &n, args, threads))
    WriteAimRow(row, aim, AimKind::kTime, median, low, high, n, peerLabel);
}
