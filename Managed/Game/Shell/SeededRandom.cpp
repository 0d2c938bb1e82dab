// The shell's seeded generator: a linear congruential step on a 64-bit seed, 15 bits of each step.
#include <cmath>

#include "ShellSupport.h"
#include "vm/Class.h"
#include "vm/Runtime.h"

namespace {

using Generator = Game_Shell_SeededRandom_o;

// Advances once; the new 15-bit value. The arithmetic wraps as the 64-bit signed product does.
int32_t Step(Generator* self) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  self->seed = static_cast<int64_t>(static_cast<uint64_t>(self->seed) * 214013u + 2531011u);
  return static_cast<int32_t>((self->seed >> 16) & 0x7fff);
}

}  // namespace

void Game_Shell_SeededRandom_ctor(Generator* self, const MethodInfo*) { System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr); }

Generator* Game_Shell_SeededRandom_get_Shared(TravikObject*, const MethodInfo*) {
  Game_Shell_SeededRandom_get_Shared_ResolveUsages();
  TravikClass* klass = Game_Shell_SeededRandom_get_Shared_use_randomClass;
  auto* statics = static_cast<Game_Shell_SeededRandom_StaticFields*>(klass->staticFields);
  if (statics->s_Shared == nullptr) {
    auto* shared = reinterpret_cast<Generator*>(travik::vm::Object::New(klass));
    Game_Shell_SeededRandom_ctor(shared, nullptr);
    statics->s_Shared = shared;
  }
  return statics->s_Shared;
}

void Game_Shell_SeededRandom_SetSeed(Generator* self, int64_t value, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  self->seed = value;
}

int32_t Game_Shell_SeededRandom_Next(Generator* self, const MethodInfo*) { return Step(self); }

int32_t Game_Shell_SeededRandom_Range(Generator* self, int32_t min, int32_t max, const MethodInfo*) {
  const int32_t r = Step(self);
  if (min >= max) return min;
  // The span may exceed 32 bits (min near INT32_MIN, max near INT32_MAX): 64-bit arithmetic.
  return static_cast<int32_t>(min + r % (static_cast<int64_t>(max) - min + 1));
}

float Game_Shell_SeededRandom_RangeFloat(Generator* self, float min, float max, const MethodInfo*) {
  const int32_t r = Step(self);
  int64_t a = static_cast<int64_t>(std::trunc(static_cast<double>(min) * 10000.0));
  const int64_t b = static_cast<int64_t>(std::trunc(static_cast<double>(max) * 10000.0));
  if (a < b) a += r % (b - a + 1);
  return static_cast<float>(static_cast<double>(a) * 0.0001);
}

bool Game_Shell_SeededRandom_NextBool(Generator* self, const MethodInfo*) {
  Step(self);
  return ((self->seed >> 16) & 1) != 0;
}

bool Game_Shell_SeededRandom_Chance(Generator* self, int32_t percent, const MethodInfo*) { return Step(self) % 101 < percent; }
