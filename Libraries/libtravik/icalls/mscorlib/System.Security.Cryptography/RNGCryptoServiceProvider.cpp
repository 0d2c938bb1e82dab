/*
 * Draws random bytes from the operating system through a provider handle that travels between
 * these calls. RngGetBytes may return a different provider from the one it was given, so the
 * caller must carry on with the returned one.
 */
#include "icalls/mscorlib/System.Security.Cryptography/RNGCryptoServiceProvider.h"

#include <cstring>

#include "os/SystemServices.h"
#include "utils/Memory.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Security {
namespace Cryptography {

bool RNGCryptoServiceProvider::RngOpen() {
  os::RandomSource::Open();
  return true;
}

void* RNGCryptoServiceProvider::RngInitialize(TravikArray* seed) {
  void* provider = os::RandomSource::Provider();
  // A null or empty seed skips this step, and the provider returned is the same either way.
  if (provider != nullptr && seed != nullptr && seed->length != 0) {
    // The seed is overwritten with device bytes in scratch memory and then wiped: it must not linger.
    unsigned char* scratch = static_cast<unsigned char*>(utils::Memory::Malloc(seed->length));
    memcpy(scratch, TravikArrayElements(seed), seed->length);
    os::RandomSource::Fill(provider, seed->length, scratch);
    memset(scratch, 0, seed->length);
    utils::Memory::Free(scratch);
  }
  return provider;
}

// When the first fill fails, the handle is released and one more provider is tried, so the old
// handle must not be used again. The second attempt starts at the first byte and covers the full
// length.
void* RNGCryptoServiceProvider::RngGetBytes(void* handle, TravikArray* data) {
  unsigned char* bytes = static_cast<unsigned char*>(TravikArrayElements(data));
  if (os::RandomSource::Fill(handle, data->length, bytes)) return handle;
  os::RandomSource::Release(handle);
  void* provider = os::RandomSource::Provider();
  if (provider != nullptr && os::RandomSource::Fill(provider, data->length, bytes)) return provider;
  os::RandomSource::Release(provider);
  return nullptr;
}

void RNGCryptoServiceProvider::RngClose(void*) {}

}  // namespace Cryptography
}  // namespace Security
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
