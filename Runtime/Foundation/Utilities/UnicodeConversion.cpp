#include "Runtime/Foundation/Utilities/UnicodeConversion.h"

#include <utf8cpp/utf8.h>

#include <cassert>

namespace {
constexpr UTF16 kReplacement = 0xFFFD;

// Bytes of the longest start of a well-formed sequence at in (at least one): how far one U+FFFD reaches.
// The second byte's range depends on the lead (it is what rules out overlong forms, surrogates and
// values above U+10FFFF); every later byte must be a plain continuation.
size_t MaximalInvalidSubpart(const uint8_t* in, const uint8_t* end) {
  const uint8_t lead = in[0];
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;  // a continuation byte, C0, C1 or F5..FF never starts a sequence
  }
  size_t taken = 1;
  while (taken < length && in + taken != end) {
    const uint8_t c = in[taken];
    if (c < low || c > high) break;
    low = 0x80;
    high = 0xBF;
    ++taken;
  }
  // Only asked where the library found a broken sequence, so it is never complete.
  assert(taken < length);
  return taken;
}

// Why the conversion stops at an ill-formed sequence: its lead byte's class decides first (a byte that
// can lead no well-formed sequence is illegal wherever it stands, also as the last byte), then whether
// the bytes it asks for are there at all, before what those bytes are.
ConversionResult StopReason(const uint8_t* at, const uint8_t* end) {
  const uint8_t lead = at[0];
  const size_t length = lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 0;
  if (length == 0 || lead < 0xC2 || lead > 0xF4) return kConversionSourceIllegal;
  if (length > static_cast<size_t>(end - at)) return kConversionSourceExhausted;
  return kConversionSourceIllegal;
}

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
}  // namespace

ConversionResult ConvertUTF8ToUTF16Units(const uint8_t* source, size_t sourceCount, UTF16* out, size_t outCapacity,
                                         size_t& written, IllFormedUTF8 illFormed, BeyondBasicPlane beyond) {
  written = 0;
  const uint8_t* in = source;
  const uint8_t* const end = source + sourceCount;
  ConversionResult result = kConversionOK;
  while (in != end) {
    // The library checks the well-formed run once; its code points are then decoded without checks.
    const uint8_t* const invalid = utf8::find_invalid(in, end);
    while (in != invalid) {
      uint32_t c = utf8::unchecked::next(in);
      if (c > 0xFFFF && beyond == BeyondBasicPlane::kSurrogatePair) {
        if (outCapacity - written < 2) return kConversionTargetExhausted;  // never half a pair
        c -= 0x10000;
        out[written++] = static_cast<UTF16>(0xD800 + (c >> 10));
        out[written++] = static_cast<UTF16>(0xDC00 + (c & 0x3FF));
        continue;
      }
      if (written >= outCapacity) return kConversionTargetExhausted;
      out[written++] = c > 0xFFFF ? kReplacement : static_cast<UTF16>(c);
    }
    if (invalid == end) break;
    if (illFormed == IllFormedUTF8::kStop) return StopReason(invalid, end);
    // Each maximal invalid subpart becomes one replacement character, so the byte after it (which may
    // start a valid sequence, or a broken one of its own) is read afresh.
    if (written >= outCapacity) return kConversionTargetExhausted;
    out[written++] = kReplacement;
    result = kConversionSourceIllegal;
    in = invalid + MaximalInvalidSubpart(invalid, end);
  }
  return result;
}

ConversionResult ConvertUTF16ToUTF8Bytes(const UTF16* source, size_t sourceCount, uint8_t* out, size_t outCapacity,
                                         size_t& written, LoneSurrogate lone) {
  written = 0;
  for (size_t at = 0; at < sourceCount; ++at) {
    uint32_t c = source[at];
    if (IsHighSurrogate(c) && at + 1 < sourceCount && IsLowSurrogate(source[at + 1])) {
      c = ((c - 0xD800) << 10) + (source[at + 1] - 0xDC00u) + 0x10000;
      ++at;
    } else if ((IsHighSurrogate(c) || IsLowSurrogate(c)) && lone == LoneSurrogate::kStop) {
      return kConversionSourceIllegal;
    }
    const size_t length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (length > outCapacity - written) return kConversionTargetExhausted;
    // The library's encoder writes a surrogate's own value as it is, which is what passing one on means.
    utf8::unchecked::append(c, reinterpret_cast<char*>(out + written));
    written += length;
  }
  return kConversionOK;
}

bool ConvertUTF8toUTF16(const char* utf8, size_t utf8Length, UTF16* out, int& outLength) {
  size_t written = 0;
  const ConversionResult result =
      ConvertUTF8ToUTF16Units(reinterpret_cast<const uint8_t*>(utf8), utf8Length, out, utf8Length, written,
                              IllFormedUTF8::kReplace, BeyondBasicPlane::kSurrogatePair);
  // Every unit, surrogate pairs included, came from at least as many bytes: out never ran out.
  assert(result != kConversionTargetExhausted && written <= utf8Length);
  outLength = static_cast<int>(written);
  return result == kConversionOK;
}

bool ConvertUTF8ToUTF16(const char* utf8, size_t byteCount, UTF16* out, size_t& unitCount) {
  const ConversionResult result =
      ConvertUTF8ToUTF16Units(reinterpret_cast<const uint8_t*>(utf8), byteCount, out, byteCount, unitCount,
                              IllFormedUTF8::kStop, BeyondBasicPlane::kReplacementCharacter);
  if (result == kConversionSourceIllegal) {
    unitCount = 0;
    return false;
  }
  return true;
}

bool ConvertUTF16ToUTF8(const UTF16* units, size_t unitCount, char* out, size_t& byteCount) {
  const ConversionResult result = ConvertUTF16ToUTF8Bytes(units, unitCount, reinterpret_cast<uint8_t*>(out),
                                                          unitCount * 4, byteCount, LoneSurrogate::kEncodeAsIs);
  if (result == kConversionSourceIllegal) {
    byteCount = 0;
    return false;
  }
  return true;
}
