#pragma once
// SpookyHash V2: the 128-bit non-cryptographic hash of render data and service payloads.
#include <cstddef>
#include <cstdint>

class SpookyHash {
 public:
  // hash1 and hash2 carry the two 64-bit seeds in and the 128-bit result out. Any length and any
  // start address are accepted; words are read little-endian.
  static void Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);

 private:
  // Inputs below this size take the short path, whose state is four words instead of twelve.
  static constexpr size_t kBufferSize = 192;
  static void Short(const uint8_t* message, size_t length, uint64_t* hash1, uint64_t* hash2);
};
