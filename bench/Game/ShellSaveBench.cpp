// The shell's save of 2,000 entries (the property-list writer, the cipher and the atomic replacement the
// save manager's Save runs) against Python's plistlib with the cryptography package's AES writing the
// same entries the same way, in the same run: pairs of medians, ours over the peer's (aim: at most 1.0).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Game.h"
#include "RatioReporter.h"
#include "TravikApi.h"
#include "gc/GCHandle.h"
#include "vm/CoreClassTable.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace {

using Dict = Game_Shell_PlistDictionary_o;
// Divides evenly by the four kinds of value, giving 500 entries of each.
constexpr int kEntries = 2000;
// Odd, so the median is a real sample, index 15 / 2 = 7. The peer receives the same count on its
// command line.
constexpr int kSavesPerMedian = 15;

struct Fixture {
  std::string folder;
  TravikString* path = nullptr;
  TravikString* key = nullptr;
  Dict* data = nullptr;
};

// The length is passed in bytes, so the text needs no terminator. The result is a managed string,
// so the runtime must be up before the first call.
TravikString* Text(const std::string& utf8) { return travik::vm::String::NewLen(utf8.data(), static_cast<uint32_t>(utf8.size())); }

// Starts the runtime and builds the dictionary on the first call; later calls return the same
// fixture, so the benchmark and the paired runs save the same data.
Fixture& Get() {
  static Fixture fixture = [] {
    Fixture f;
    // The whole runtime start: the core classes the bodies box with and raise through.
    travik_set_data_dir(build_paths::kManagedDataDir);
    travik_init("Travik Root Domain");
    // A writable array, because mkdtemp puts the folder's real name over the X's.
    char pattern[] = "/tmp/orvex_shell_save_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::exit(1);
    f.folder = pattern;
    f.path = Text(f.folder + "/save.plist");
    // Must come before the next line, which reads the key from the static this call resolves. Ours
    // and the peer both encrypt with that key.
    Game_Shell_SaveManager_ctor_ResolveUsages();
    f.key = Game_Shell_SaveManager_ctor_use_saveKey;
    const TravikAssemblyDefinition* game = travik_domain_assembly_open(travik_domain_get(), "Game");
    TravikClass* dictionaryClass = travik_class_from_name(travik_assembly_get_image(game), "Game.Shell", "PlistDictionary");
    f.data = reinterpret_cast<Dict*>(travik::vm::Object::New(dictionaryClass));
    // New only allocates; the constructor is called separately below. The handle is taken first,
    // so the dictionary is held while the constructor and the 2,000 entries allocate.
    travik::gc::GCHandle::New(reinterpret_cast<TravikObject*>(f.data), false);
    Game_Shell_PlistDictionary_ctor(f.data, nullptr);
    for (int i = 0; i < kEntries; ++i) {
      TravikString* key = Text("entry_" + std::to_string(i));
      // The kinds take turns: entry_0 is the integer 0, entry_1 the string text_1, entry_2 a
      // boolean and entry_3 the double 1.5. The default case sees only odd numbers, so its doubles
      // always end in .5. A change here must be made in the peer too.
      switch (i % 4) {
        case 0: Game_Shell_PlistStore_SetInt(nullptr, f.data, key, i, nullptr); break;
        case 1: Game_Shell_PlistStore_SetString(nullptr, f.data, key, Text("text_" + std::to_string(i)), nullptr); break;
        case 2: Game_Shell_PlistStore_SetBool(nullptr, f.data, key, i % 2 == 0, nullptr); break;
        default: Game_Shell_PlistStore_SetDouble(nullptr, f.data, key, i * 0.5, nullptr); break;
      }
    }
    return f;
  }();
  return fixture;
}

// Writes the whole dictionary to the same path each time, so every save after the first replaces
// an existing file.
bool SaveOnce(Fixture& f) { return Game_Shell_PlistStore_Write(nullptr, f.data, f.path, f.key, nullptr); }

// One failed save gives up the whole median with -1, which the caller rejects along with zero.
double OursMedianSeconds(Fixture& f) {
  std::vector<double> times;
  for (int i = 0; i < kSavesPerMedian; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!SaveOnce(f)) return -1;
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::string Utf8(TravikString* text) {
  std::string out;
  for (int32_t i = 0; i < text->length; ++i) out.push_back(static_cast<char>(TravikStringChars(text)[i]));  // the key is ASCII
  return out;
}

// The peer times its own saves and prints the median in seconds, so Python's start-up is not in
// the figure. It works in the same folder, hence on the same file system.
double PeerMedianSeconds(Fixture& f) {
  const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kShellSavePeer + " " + f.folder + " " +
                              Utf8(f.key) + " " + std::to_string(kSavesPerMedian);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  // pclose stands first in the condition, so the pipe is closed even when nothing was read. A line
  // that is no number becomes 0, which the caller treats as failure.
  return pclose(pipe) == 0 && read ? std::atof(line) : -1;
}

// Seven pairs, each the median of its saves, ours first.
void PrintPairedRatios(const RatioReporter&) {
  Fixture& f = Get();
  std::vector<double> ratios;
  for (int pair = 0; pair < 7; ++pair) {
    // Separate statements fix the order within a pair. Ours at 12 ms against 16 ms gives 0.75.
    const double ours = OursMedianSeconds(f);
    const double peer = PeerMedianSeconds(f);
    if (ours <= 0 || peer <= 0) {
      std::fprintf(stderr, "shell_save_bench: a save or the Python peer failed (scripts/setup.sh installs python3-cryptography)\n");
      std::exit(1);
    }
    ratios.push_back(ours / peer);
  }
  double median = 0, low = 0, high = 0;
  MedianAndRange(ratios, &median, &low, &high, nullptr);
  std::printf("\nThe save of %d entries against plistlib with AES (time of ours over the peer's; aim at most 1.0)\n", kEntries);
  std::printf("  %-44s median %.2f (min %.2f, max %.2f, %zu pairs)\n", "SaveManager.Save against plistlib + AES", median, low, high,
              ratios.size());
}

void Save(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state)
    if (!SaveOnce(f)) state.SkipWithError("the save failed");
  // Counts entries rather than saves: 10 iterations report 20,000 items.
  state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}

}  // namespace

int main(int argc, char** argv) {
  // Wall-clock time, so that waiting for the file system counts as well as the CPU's work.
  benchmark::RegisterBenchmark("ours/save_2000_entries", Save)->Unit(benchmark::kMillisecond)->UseRealTime();
  return RunBenchmarksAndPrintRatios(argc, argv, PrintPairedRatios);
}
