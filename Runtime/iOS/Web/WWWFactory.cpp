// The platform's web request becomes the one WWW::Create makes: installed with the engine's static
// start-up and removed at its clean-up; linked in whole, so every program that links the web requests
// makes them.
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/iOS/Web/iPhoneWWW.h"

namespace {

WWW* MakeRequest(const char* url, const void* body, int32_t length, const WWWHeaders& headers, bool cache,
                 const Hash128& hash, uint32_t crc) {
  return new iPhoneWWW(url, body, length, headers, cache, hash, crc);
}

void InstallWWWFactory(void*) { SetWWWFactory(&MakeRequest); }
void RemoveWWWFactory(void*) { SetWWWFactory(nullptr); }

const StaticInitRegistrar gWWWFactoryRegistrar(&InstallWWWFactory, &RemoveWWWFactory, 0, nullptr);

}  // namespace
