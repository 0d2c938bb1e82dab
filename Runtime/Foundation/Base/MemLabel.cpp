/*
 * Turns a label into its name through a table built from the same list as the enum, so both keep
 * one order.
 */
#include "Runtime/Foundation/Base/MemLabel.h"

namespace {
const char* const kMemLabelNames[] = {
#define ORVEX_MEMORY_LABEL(name) #name,
#include "Runtime/Foundation/Base/MemoryLabels.inc"
#undef ORVEX_MEMORY_LABEL
};
static_assert(sizeof(kMemLabelNames) / sizeof(kMemLabelNames[0]) == kMemLabelCount);
}  // namespace

const char* GetMemLabelName(MemLabel label) {
  if (label >= 0 && label < kMemLabelCount) return kMemLabelNames[label];
  return "Custom";
}
