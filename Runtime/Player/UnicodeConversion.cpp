/*
 * Converts between UTF-8 and UTF-16 units in buffers the caller supplies. Two bounded loops take
 * one character at a time, check it and the room left, store it, and report a result code and the
 * count written; two wrappers run them leniently and turn the result into a bool. The directions
 * differ above 0xFFFF: a surrogate pair becomes four bytes, while a four-byte sequence becomes one
 * replacement unit. No terminator is added.
 */
#include "Runtime/Player/UnicodeConversion.h"

namespace {

// Bytes of the sequence a lead byte starts; 0 for bytes that start none (continuation bytes and the
// lead bytes of the historical five- and six-byte forms).
int SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return 0;
}

// Well-formedness by the Unicode Standard's table of UTF-8 byte sequences.
bool WellFormed(const uint8_t* s, int length) {
  const uint8_t lead = s[0];
  if (length == 1) return true;
  // C0 and C1 could only encode values that fit one byte; F5 and above pass 0x10FFFF.
  if (lead < 0xC2 || lead > 0xF4) return false;
  // The second byte's narrower ranges refuse longer forms than needed (E0, F0), the surrogates
  // D800 to DFFF (ED) and values over 0x10FFFF (F4).
  uint8_t low = 0x80, high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (s[1] < low || s[1] > high) return false;
  for (int i = 2; i < length; ++i)
    if (s[i] < 0x80 || s[i] > 0xBF) return false;
  return true;
}

constexpr uint16_t kReplacement = 0xFFFD;

}  // namespace

ConversionResult ConvertUTF8ToUTF16Units(const uint8_t* source, size_t sourceCount, uint16_t* out,
                                         size_t outCapacity, size_t& written, ConversionFlags flags) {
  written = 0;
  size_t at = 0;
  while (at < sourceCount) {
    const int length = SequenceLength(source[at]);
    // A byte that can lead no well-formed sequence is illegal wherever it stands, also as the last byte.
    if (length == 0 || (length > 1 && (source[at] < 0xC2 || source[at] > 0xF4))) return kConversionSourceIllegal;
    // Must precede WellFormed, which would otherwise read past the source. written then counts the
    // units before the cut sequence.
    if (static_cast<size_t>(length) > sourceCount - at) return kConversionSourceExhausted;
    if (!WellFormed(source + at, length)) return kConversionSourceIllegal;
    // The mask keeps the lead's payload bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
    uint32_t c = length == 1 ? source[at] : source[at] & (0x7F >> length);
    for (int i = 1; i < length; ++i) c = c << 6 | (source[at + i] & 0x3F);
    if (written >= outCapacity) return kConversionTargetExhausted;
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (flags == kConversionStrict) return kConversionSourceIllegal;
      c = kReplacement;
    } else if (c > 0xFFFF) {
      // One unit per character: above the basic plane only the replacement character is stored.
      c = kReplacement;
    }
    out[written++] = static_cast<uint16_t>(c);
    at += static_cast<size_t>(length);
  }
  return kConversionOK;
}

ConversionResult ConvertUTF16ToUTF8Bytes(const uint16_t* source, size_t sourceCount, uint8_t* out,
                                         size_t outCapacity, size_t& written, ConversionFlags flags) {
  written = 0;
  for (size_t at = 0; at < sourceCount; ++at) {
    uint32_t c = source[at];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (at + 1 < sourceCount && source[at + 1] >= 0xDC00 && source[at + 1] <= 0xDFFF) {
        // D83D DE00 gives 0xF400 + 0x200 + 0x10000 = 0x1F600; the extra step skips the second
        // half.
        c = ((c - 0xD800) << 10) + (source[at + 1] - 0xDC00u) + 0x10000;
        ++at;
      } else if (flags == kConversionStrict) {
        return kConversionSourceIllegal;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF && flags == kConversionStrict) {
      return kConversionSourceIllegal;
    }
    const size_t length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    // Checked before the first byte is stored, so no partial sequence is left in out.
    if (length > outCapacity - written) return kConversionTargetExhausted;
    static constexpr uint8_t kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    // Filled from the back, six bits at a time: 0x20AC stores AC, then 82, and leaves 2 for the
    // lead, E0 | 2 = E2.
    for (size_t i = length - 1; i > 0; --i) {
      out[written + i] = static_cast<uint8_t>((c & 0x3F) | 0x80);
      c >>= 6;
    }
    out[written] = static_cast<uint8_t>(c | kFirstByteMark[length]);
    written += length;
  }
  return kConversionOK;
}

bool ConvertUTF8ToUTF16(const char* utf8, size_t byteCount, uint16_t* out, size_t& unitCount) {
  // Each sequence yields one unit, so room for byteCount units in out suffices. A sequence cut off
  // at the end still returns true, with the units before it.
  const ConversionResult result = ConvertUTF8ToUTF16Units(reinterpret_cast<const uint8_t*>(utf8), byteCount, out,
                                                          byteCount, unitCount, kConversionLenient);
  if (result == kConversionSourceIllegal) {
    unitCount = 0;
    return false;
  }
  return true;
}

bool ConvertUTF16ToUTF8(const uint16_t* units, size_t unitCount, char* out, size_t& byteCount) {
  // out needs four bytes per unit, the capacity claimed here; a single unit takes at most three
  // and a pair four.
  const ConversionResult result = ConvertUTF16ToUTF8Bytes(units, unitCount, reinterpret_cast<uint8_t*>(out),
                                                          unitCount * 4, byteCount, kConversionLenient);
  if (result == kConversionSourceIllegal) {
    byteCount = 0;
    return false;
  }
  return true;
}
