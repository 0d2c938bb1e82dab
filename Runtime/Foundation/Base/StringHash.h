#pragma once
// The 32-bit hash of zero-terminated text used for input axis names. Stored hashes depend on it, so
// its quirk is kept: bytes of 0x80 and above enter sign-extended and flip the upper 24 bits as well.
#include <cstdint>

uint32_t HashStringToUInt32(const char* text);
