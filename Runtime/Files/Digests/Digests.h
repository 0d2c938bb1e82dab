#pragma once
// Digests of bytes: the asset cache names its entries by SHA-1, and the platform hands both digests to
// scripts and plug-ins. No state; any thread.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"

// 40 lowercase hexadecimal characters, two per byte of the 20-byte digest.
EngineString SHA1Hex(const void* bytes, size_t length);
// The 16-byte MD5 digest into `digest`; true (it cannot fail).
bool ComputeMD5(const void* bytes, size_t length, uint8_t digest[16]);
