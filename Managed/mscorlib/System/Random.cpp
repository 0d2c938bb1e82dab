// System.Random: Knuth's subtractive generator (lag 55, 24) over 31-bit integers.
#include <cstdlib>

#include "mscorlib.h"
#include "TravikInvoke.h"
#include "vm/Array.h"
#include "vm/Exception.h"

namespace {

const int32_t kModulus = INT32_MAX;
const int32_t kSeed = 161803398;

// The generator's differences wrap at 32 bits, as its definition has them: a seed's table starts with
// a negative entry for large seeds, whose difference with a positive one leaves the 32-bit range.
int32_t WrappingDifference(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

int32_t* Seeds(System_Random_o* self) { return static_cast<int32_t*>(TravikArrayElements(self->SeedArray)); }

int32_t InternalSample(System_Random_o* self) {
  int32_t* seeds = Seeds(self);
  if (++self->inext >= 56) self->inext = 1;
  if (++self->inextp >= 56) self->inextp = 1;
  int32_t value = WrappingDifference(seeds[self->inext], seeds[self->inextp]);
  if (value < 0) value += kModulus;
  seeds[self->inext] = value;
  return value;
}

}  // namespace

void System_Random_ctor(System_Random_o* self, int32_t Seed, const MethodInfo*) {
  System_Random_ctor_ResolveUsages();
  self->SeedArray = travik::vm::Array::New(System_Random_ctor_use_int32Class, 56);
  int32_t* seeds = Seeds(self);
  const int32_t subtraction = Seed == INT32_MIN ? INT32_MAX : std::abs(Seed);
  int32_t mj = WrappingDifference(kSeed, subtraction);
  seeds[55] = mj;
  int32_t mk = 1;
  for (int i = 1; i < 55; ++i) {
    const int ii = (21 * i) % 55;
    seeds[ii] = mk;
    mk = WrappingDifference(mj, mk);
    if (mk < 0) mk += kModulus;
    mj = seeds[ii];
  }
  for (int k = 1; k < 5; ++k) {
    for (int i = 1; i < 56; ++i) {
      seeds[i] = WrappingDifference(seeds[i], seeds[1 + (i + 30) % 55]);
      if (seeds[i] < 0) seeds[i] += kModulus;
    }
  }
  self->inext = 0;
  self->inextp = 21;
}

double System_Random_Sample(System_Random_o* self, const MethodInfo*) {
  return InternalSample(self) * (1.0 / kModulus);
}

namespace {

// A virtual call through the object's table, so that a subclass's Sample is the one used.
double VirtualSample(System_Random_o* self, const MethodInfo* sample) {
  return travik::CallMethodBody<double>(self->klass->vtable[sample->slot].method, self);
}

}  // namespace

int32_t System_Random_Next(System_Random_o* self, const MethodInfo*) {
  System_Random_Next_ResolveUsages();
  return static_cast<int32_t>(VirtualSample(self, System_Random_Next_use_sample) * kModulus);
}

int32_t System_Random_Next_Max(System_Random_o* self, int32_t maxValue, const MethodInfo*) {
  System_Random_Next_Max_ResolveUsages();
  if (maxValue < 0) travik::vm::Exception::RaiseArgumentOutOfRangeException("maxValue");
  return static_cast<int32_t>(VirtualSample(self, System_Random_Next_Max_use_sample) * maxValue);
}

int32_t System_Random_Next_Range(System_Random_o* self, int32_t minValue, int32_t maxValue, const MethodInfo*) {
  System_Random_Next_Range_ResolveUsages();
  if (minValue > maxValue) travik::vm::Exception::RaiseArgumentOutOfRangeException("minValue");
  const int64_t range = static_cast<int64_t>(maxValue) - minValue;
  return static_cast<int32_t>(minValue + static_cast<int64_t>(VirtualSample(self, System_Random_Next_Range_use_sample) * static_cast<double>(range)));
}

double System_Random_NextDouble(System_Random_o* self, const MethodInfo*) {
  System_Random_NextDouble_ResolveUsages();
  return VirtualSample(self, System_Random_NextDouble_use_sample);
}

// Each byte is the low byte of a fresh sample of the generator itself (not of an overridden Sample).
void System_Random_NextBytes(System_Random_o* self, TravikArray* buffer, const MethodInfo*) {
  if (buffer == nullptr) travik::vm::Exception::RaiseArgumentNullException("buffer");
  auto* bytes = static_cast<uint8_t*>(TravikArrayElements(buffer));
  for (uint32_t i = 0; i < buffer->length; ++i) bytes[i] = static_cast<uint8_t>(InternalSample(self) % 256);
}
