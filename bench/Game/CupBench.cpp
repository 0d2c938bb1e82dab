// A whole 16-team knockout of best-of-three series simulated through the tournament's save keys, against
// as many plain typed accessor calls of the save dictionary (PlistStore.GetInt and SetInt on keys made
// once) as the knockout makes: pairs of medians, ours over the peer's (aim: at most 2.0).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Managed/Game/Shell/GameRecords.h"
#include "Managed/OrvexEngine/EventCalls.h"
#include "Managed/OrvexEngine/ManagedLists.h"
#include "RatioReporter.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ShellTestSupport.h"
#include "TravikApi.h"
#include "gc/GCHandle.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

using namespace shell_test;
using Cup = Game_Shell_CupRules_o;
using TeamObject = Game_Shell_Team_o;
constexpr int kKnockoutsPerMedian = 15;

struct Fixture {
  ShellWorld* world = nullptr;
  Game_Shell_SaveManager_o* save = nullptr;
  Cup* cup = nullptr;
  std::vector<TeamObject*> teams;
  std::vector<TravikString*> peerKeys;
  int64_t accesses = 0;
};

Fixture& Get() {
  static Fixture fixture = [] {
    Fixture f;
    f.world = new ShellWorld;  // kept for the process: the runtime does not start twice
    f.save = f.world->Instance<Game_Shell_SaveManager_o>("SaveManager");
    f.cup = reinterpret_cast<Cup*>(
        OrvexEngine_ScriptableObject_CreateInstance_Type(nullptr, orvex_engine::TypeOf(GameClass("Game.Shell", "CupRules")), nullptr));
    OrvexEngine_Object_set_name(reinterpret_cast<OrvexEngine_Object_o*>(f.cup), Text("BenchCup"), nullptr);
    f.cup->knockoutSize = 16;
    f.cup->seriesLength = 3;
    Game_Shell_CupTexts_Texts_ResolveUsages();
    f.cup->teams = reinterpret_cast<decltype(f.cup->teams)>(orvex_engine::NewList(Game_Shell_CupTexts_Texts_use_teamListClass));
    TravikClass* gameObjectClass =
        travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "OrvexEngine")), "OrvexEngine", "GameObject");
    for (int i = 0; i < 16; ++i) {
      auto* holder = reinterpret_cast<OrvexEngine_GameObject_o*>(travik_object_new(gameObjectClass));
      OrvexEngine_GameObject_ctor(holder, Text("Team" + std::to_string(i)), nullptr);
      auto* team = reinterpret_cast<TeamObject*>(OrvexEngine_GameObject_AddComponent(holder, orvex_engine::TypeOf(GameClass("Game.Shell", "Team")), nullptr));
      team->number = i + 1;
      team->strength = 40 + 5 * i;
      f.teams.push_back(team);
      orvex_engine::Add(orvex_engine::AsObjectList(f.cup->teams), reinterpret_cast<TravikObject*>(team));
    }
    return f;
  }();
  return fixture;
}

// Seeds the first round and plays every series out, the player's team in none of them.
void Knockout(Fixture& f) {
  for (int32_t round = 0; round < 7; ++round)
    for (int32_t match = 0; match < 4; ++match) {
      Game_Shell_TournamentManager_SetPairing(nullptr, f.cup, round, match, nullptr, nullptr, 0, 0, nullptr);
      Game_Shell_TournamentManager_SetPairingHistory(nullptr, f.cup, round, match, Text(""), nullptr);
    }
  for (int32_t match = 0; match < 4; ++match) {
    Game_Shell_TournamentManager_SetPairing(nullptr, f.cup, 0, match, f.teams[match], f.teams[15 - match], 0, 0, nullptr);
    Game_Shell_TournamentManager_SetPairing(nullptr, f.cup, 6, match, f.teams[4 + match], f.teams[11 - match], 0, 0, nullptr);
  }
  Game_Shell_TournamentManager_AdvanceRound(nullptr, f.cup, nullptr, nullptr, 0, true, 0, 0, nullptr);
}

// As many plain reads and writes as the knockout's accesses, on keys made beforehand.
void PeerCalls(Fixture& f) {
  Dict* data = f.save->Data;
  const size_t count = f.peerKeys.size();
  for (int64_t i = 0; i < f.accesses; ++i) {
    TravikString* key = f.peerKeys[static_cast<size_t>(i) % count];
    if (i % 2 == 0) Game_Shell_PlistStore_SetInt(nullptr, data, key, static_cast<int32_t>(i), nullptr);
    else (void)Game_Shell_PlistStore_GetInt(nullptr, data, key, 0, nullptr);
  }
}

void Prepare(Fixture& f) {
  if (f.accesses != 0) return;
  const int64_t before = game_records::gSaveAccesses;
  Knockout(f);
  f.accesses = game_records::gSaveAccesses - before;
  // As many distinct keys as the bracket's values (7 keys x 4 matches x 5 values), in the texts the
  // bracket's keys have, under a name as long as the cup's (a key's hash reads every character).
  // Held by handles: the collector sees no other reference to them.
  static const char* const kValues[] = {".a", ".b", ".wa", ".wb", ".h"};
  for (int i = 0; i < 140; ++i) {
    TravikString* key = Text("PeerKeys.pair" + std::to_string(i / 20) + "." + std::to_string(i / 5 % 4) + kValues[i % 5]);
    travik::gc::GCHandle::New(reinterpret_cast<TravikObject*>(key), false);
    f.peerKeys.push_back(key);
  }
}

template <class Body>
double MedianSeconds(Body body) {
  std::vector<double> times;
  for (int i = 0; i < kKnockoutsPerMedian; ++i) {
    const auto start = std::chrono::steady_clock::now();
    body();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void PrintPairedRatios(const RatioReporter&) {
  Fixture& f = Get();
  Prepare(f);
  std::vector<double> ratios;
  for (int pair = 0; pair < 7; ++pair) {
    const double ours = MedianSeconds([&] { Knockout(f); });
    const double peer = MedianSeconds([&] { PeerCalls(f); });
    ratios.push_back(ours / peer);
  }
  double median = 0, low = 0, high = 0;
  MedianAndRange(ratios, &median, &low, &high, nullptr);
  std::printf("\nA 16-team knockout (%lld dictionary accesses) against as many plain GetInt/SetInt calls (time of ours over the peer's; aim at most 2.0)\n",
              static_cast<long long>(f.accesses));
  std::printf("  %-44s median %.2f (min %.2f, max %.2f, %zu pairs)\n", "TournamentManager knockout against PlistStore", median, low, high, ratios.size());
}

void KnockoutBench(benchmark::State& state) {
  Fixture& f = Get();
  Prepare(f);
  for (auto _ : state) Knockout(f);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void PeerBench(benchmark::State& state) {
  Fixture& f = Get();
  Prepare(f);
  for (auto _ : state) PeerCalls(f);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  benchmark::RegisterBenchmark("ours/knockout_16", KnockoutBench)->Unit(benchmark::kMicrosecond)->UseRealTime();
  benchmark::RegisterBenchmark("peer/plain_accessors", PeerBench)->Unit(benchmark::kMicrosecond)->UseRealTime();
  return RunBenchmarksAndPrintRatios(argc, argv, PrintPairedRatios);
}
