/*
 * Both functions run Nettle's init, update and digest steps over one buffer within a single call,
 * SHA-1 coming back as text and MD5 as raw bytes.
 */
#include "Runtime/Files/Digests/Digests.h"

#include <nettle/md5.h>
#include <nettle/sha1.h>

EngineString SHA1Hex(const void* bytes, size_t length) {
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, length, static_cast<const uint8_t*>(bytes));
  uint8_t digest[SHA1_DIGEST_SIZE];
  sha1_digest(&context, SHA1_DIGEST_SIZE, digest);
  static constexpr char kDigits[] = "0123456789abcdef";
  char hex[2 * SHA1_DIGEST_SIZE + 1];
  for (int i = 0; i < SHA1_DIGEST_SIZE; ++i) {
    // High nibble first: byte 0xA9 becomes 'a' then '9'.
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 15];
  }
  // The constructor gets no length, so the text must end here.
  hex[2 * SHA1_DIGEST_SIZE] = '\0';
  return EngineString(hex);
}

bool ComputeMD5(const void* bytes, size_t length, uint8_t digest[16]) {
  md5_ctx context;
  md5_init(&context);
  md5_update(&context, length, static_cast<const uint8_t*>(bytes));
  md5_digest(&context, MD5_DIGEST_SIZE, digest);
  return true;
}
