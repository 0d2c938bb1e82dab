/*
 * Forwards the managed cache-emptying call to the current cache and registers it through a static
 * object.
 */
#include "Runtime/Mono/Bindings/CachingBindings.h"

#include "Runtime/Files/AssetBundles/AssetCache.h"
#include "Runtime/Mono/InternalCallRegistration.h"

bool Caching_CUSTOM_CleanCache() {
  Cache* cache = GetCachingManager().GetCurrentCache();
  return cache != nullptr && cache->CleanCache();
}

namespace {

const InternalCallEntry kCachingCalls[] = {
#include "Runtime/Mono/Bindings/CachingBindings.inc"
};
// Nothing here refers to this object; constructing it takes in the table.
const InternalCallRegistrationUnit gCachingCalls(kCachingCalls);

}  // namespace
