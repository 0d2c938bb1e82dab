#pragma once
#include <cstdint>
#include <vector>

#include "TravikRecords.h"

namespace travik {
namespace vm {

typedef void (*LivenessReportCallback)(TravikObject** objects, int32_t count, void* userData);
typedef void (*LivenessWorldCallback)();

// One walk over the managed objects reachable from roots or from static fields, with every other thread
// stopped from Begin to End (except while an array grows: memory is never allocated with the world
// stopped). A recorded object carries a visit mark, bit 0 of its class word, until the world restarts.
struct LivenessState {
  uint64_t firstIndex;  // where the current call's results begin in `objects`
  TravikObject** objects;
  uint64_t objectCount;
  uint64_t objectCapacity;
  TravikObject** stack;
  uint64_t stackCount;
  uint64_t stackCapacity;
  TravikClass* filter;  // report only this class and its subclasses; null reports all
  LivenessReportCallback report;
  void* userData;
  LivenessWorldCallback worldStarted;
  LivenessWorldCallback worldStopping;
  std::vector<TravikClass*>* staticClasses;  // taken before the world stops
};

class Liveness {
 public:
  static LivenessState* Begin(TravikClass* filter, int32_t capacity, LivenessReportCallback report, void* userData,
                              LivenessWorldCallback worldStarted, LivenessWorldCallback worldStopping);
  static void End(LivenessState* state);
  // Each reports the objects it newly found, in batches of at most 64.
  static void FromRoot(TravikObject* root, LivenessState* state);
  static void FromStatics(LivenessState* state);

 private:
  static void AddProcessObject(TravikObject* object, LivenessState* state);
  static void ProcessStack(LivenessState* state);
  static void ProcessObject(TravikObject* object, LivenessState* state);
  static void TraverseObject(char* address, bool embedded, TravikClass* klass, LivenessState* state);
  static void TraverseArray(TravikArray* array, LivenessState* state);
  static void Report(LivenessState* state);
  static void SafeGrow(TravikObject*** array, uint64_t* capacity, LivenessState* state);
};

}  // namespace vm
}  // namespace travik
