#pragma once
// Class ID constants, one per engine class: kClassIDTransform is 4 and so on. They are generated from
// ClassIDs.inc, the one list of engine classes.

// The derivation matrix covers class IDs 0 to kClassIDCount - 1 whatever is registered; no class may
// have a larger ID.
constexpr int kClassIDCount = 327;

enum : int {
#define ORVEX_CLASS(id, name, base, abstract, flag) kClassID##name = id,
#include "Runtime/Objects/ClassIDs.inc"
#undef ORVEX_CLASS
};

#define ORVEX_CLASS(id, name, base, abstract, flag) static_assert(id >= 0 && id < kClassIDCount);
#include "Runtime/Objects/ClassIDs.inc"
#undef ORVEX_CLASS
