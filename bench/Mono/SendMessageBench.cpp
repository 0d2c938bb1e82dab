// Native plug-ins' messages against the script calls they end in, in the same run:
//   100 messages queued with OrvexSendMessage and delivered (the queue's copies, the path look-up of
//   the game object, the text's managed string, the script call) vs 100 direct calls that reach the same
//   script method by the same names: the game object looked up by its path, then the method called
//   with a managed string of the same text (aim: at most 1.3x);
//   for scale, the same calls on a game object held already (no aim).
// Before the runs the program checks that queuing a warm frame's 100 messages takes no heap bytes or
// blocks and that 1,000 warm frames keep none.
// Prints the ratios (median and spread over the repetitions) and records the aim in the aims table.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BridgeScriptState.h"
#include "BridgeBenchSupport.h"
#include "BuildPaths.h"
#include "HierarchyTestSupport.h"
#include "Runtime/Mono/Bindings/ComponentSearchBindings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/iOS/Glue/SendMessageQueue.h"
#include "bench/Common/HeapHeld.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

constexpr int kMessages = 100;
GameObject* gTarget = nullptr;
int gPings = 0;

void CountPing(void*) { ++gPings; }

void SendMessages() {
  for (int i = 0; i < kMessages; ++i) OrvexSendMessage("target", "Ping", "score 42");
}

void SendAndDeliverFrame() {
  SendMessages();
  DeliverPluginMessages();
}

void SendAndDeliver(benchmark::State& state) {
  for (auto _ : state) SendAndDeliverFrame();
  state.SetItemsProcessed(state.iterations() * kMessages);
}

// What a message asks for and nothing more: the object found by its path, the method by its name, the
// text made a managed string.
void DirectCallsByName(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < kMessages; ++i) {
      Transform* transform = FindActiveTransformByPath("target");
      SendMessageToGameObject(*transform->GetGameObjectPtr(), "Ping",
                              reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("score 42")));
    }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void DirectCalls(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < kMessages; ++i)
      SendMessageToGameObject(*gTarget, "Ping", reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("score 42")));
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per message, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "100 queued messages vs 100 direct script calls by name (aim <= 1.3)",
                       "SendAndDeliver100", "DirectCallsByName100");
  PrintRatioSpreadLine(reporter, "100 queued messages vs 100 calls on a held object (no aim)", "SendAndDeliver100",
                       "DirectCalls100");
  RecordAim(reporter, "plug-in messages, 100 a frame", "<= 1.3", "SendAndDeliver100", "DirectCallsByName100",
            "100 direct script calls by name");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  static const char* const args[] = {"send_message_bench"};
  MonoManager* manager = StartBridgeScripting(build_paths::kBridgeTestDataDir, args);
  MonoScript* script = CreateMonoScriptForClass(FindScriptingClass("BridgeScripts.dll", "Bridge.Scripts", "Listener"));
  if (script == nullptr || script->GetClass() == nullptr) {
    std::fprintf(stderr, "send_message_bench: the bridge test assemblies did not load\n");
    return 1;
  }
  gTarget = &bridge_test::MakeGameObject("target");
  auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
  gTarget->AddComponentInternal(behaviour);
  behaviour->SetScript(PPtr<MonoScript>(script));
  gTarget->Activate();
  bridge_test::g_PingHook = &CountPing;
  OrvexSendMessage("target", "Ping", "check");
  DeliverPluginMessages();
  if (gPings != 1) {
    std::fprintf(stderr, "send_message_bench: the message did not reach the script\n");
    return 1;
  }
  for (int i = 0; i < 10; ++i) SendAndDeliverFrame();
  const int64_t before = HeapHeld();
  SendMessages();
  const int64_t taken = HeapHeld() - before;
  DeliverPluginMessages();
  for (int i = 0; i < 1000; ++i) SendAndDeliverFrame();
  const int64_t kept = HeapHeld() - before;
  std::printf("heap bytes and blocks taken by queuing a warm frame's %d messages: %lld; kept by 1,001 frames: %lld\n",
              kMessages, static_cast<long long>(taken), static_cast<long long>(kept));
  int result = taken == 0 && kept == 0 && gPings == 1 + 1011 * kMessages ? 0 : 1;
  for (auto* b : {benchmark::RegisterBenchmark("SendAndDeliver100", SendAndDeliver),
                  benchmark::RegisterBenchmark("DirectCallsByName100", DirectCallsByName),
                  benchmark::RegisterBenchmark("DirectCalls100", DirectCalls)})
    b->Repetitions(20);
  result |= RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  bridge_test::g_PingHook = nullptr;
  DestroySingleObject(manager);
  return result;
}
