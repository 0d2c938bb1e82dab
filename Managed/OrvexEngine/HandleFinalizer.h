#pragma once
// The finalizer shape of the engine assembly's handles over native records: the release, then the base
// finalizer, which runs even when the release raises; the exception then propagates.
#include "OrvexEngine.h"

namespace orvex_engine {

template <typename Release>
void ReleaseThenFinalize(TravikObject* self, Release&& release) {
  try {
    release();
  } catch (...) {
    System_Object_Finalize(self, nullptr);
    throw;
  }
  System_Object_Finalize(self, nullptr);
}

}  // namespace orvex_engine
