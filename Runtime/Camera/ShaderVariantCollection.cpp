/*
 * Resets, loads and warms up a stored list of shader variants; AfterLoad clears the warmed-up
 * flag, so the first WarmUp after a load does its work again.
 */
#include "Runtime/Camera/ShaderVariantCollection.h"

#include "Runtime/Camera/ShaderVariantWarmup.h"

ShaderVariantCollection::ShaderVariantCollection(MemLabel label, CreationMode mode) : NamedObject(label, mode) {}

ShaderVariantCollection::~ShaderVariantCollection() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(ShaderVariantCollection)

void ShaderVariantCollection::Reset() {
  Super::Reset();
  shaders.clear();
}

void ShaderVariantCollection::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  warmedUp = false;
}

void ShaderVariantCollection::WarmUp() { ShaderVariantWarmup(*this); }
