#pragma once
// The engine's one converter between UTF-8 and UTF-16. What differs between its callers (what happens
// at ill-formed input, whether characters beyond U+FFFF become surrogate pairs, what a lone surrogate
// turns into) is a parameter of the two conversions, and the named entry points below are those
// conversions with their callers' settings.
#include <cstddef>
#include <cstdint>

using UTF16 = uint16_t;

enum ConversionResult : int {
  kConversionOK = 0,
  kConversionSourceExhausted = 1,  // the input ends inside a sequence
  kConversionTargetExhausted = 2,
  // The input is not well formed: stopped at the first ill-formed sequence, or, when replacing, ran to
  // the end with at least one U+FFFD written in its place.
  kConversionSourceIllegal = 3,
};

// What UTF-8 input that is not well formed becomes.
enum class IllFormedUTF8 : uint8_t {
  // Stop at the sequence, keeping what came before: kConversionSourceExhausted when its lead byte asks
  // for more bytes than are left (whatever those bytes are), else kConversionSourceIllegal.
  kStop,
  // One U+FFFD for each longest start of a well-formed sequence, or for a single byte that starts none
  // (the usual substitution practice), and go on with the byte after it.
  kReplace,
};

// What a character beyond U+FFFF becomes in UTF-16.
enum class BeyondBasicPlane : uint8_t {
  kSurrogatePair,
  kReplacementCharacter,  // one unit per character: the single unit U+FFFD
};

// What a UTF-16 surrogate without its partner becomes in UTF-8.
enum class LoneSurrogate : uint8_t {
  kStop,        // stop there with kConversionSourceIllegal
  kEncodeAsIs,  // the three bytes of its own value
};

// written receives the units (bytes) stored in out; at most outCapacity are, and a character that does
// not fit whole stops the conversion with kConversionTargetExhausted.
ConversionResult ConvertUTF8ToUTF16Units(const uint8_t* source, size_t sourceCount, UTF16* out, size_t outCapacity,
                                         size_t& written, IllFormedUTF8 illFormed, BeyondBasicPlane beyond);
ConversionResult ConvertUTF16ToUTF8Bytes(const UTF16* source, size_t sourceCount, uint8_t* out, size_t outCapacity,
                                         size_t& written, LoneSurrogate lone);

// Text for the font and GUI code: replacing, with surrogate pairs. out must hold utf8Length units, which
// always suffices (every code point takes at least as many UTF-8 bytes as UTF-16 units); outLength
// receives the units written. False when anything was replaced.
bool ConvertUTF8toUTF16(const char* utf8, size_t utf8Length, UTF16* out, int& outLength);

// The engine's string conversions and the graphics layer: one unit per character (U+FFFD beyond U+FFFF),
// stopping at ill-formed input. out must hold byteCount units. A cut last sequence is dropped and the
// rest converted; an ill-formed one gives false with unitCount 0.
bool ConvertUTF8ToUTF16(const char* utf8, size_t byteCount, UTF16* out, size_t& unitCount);
// out must hold 4 bytes per unit. Unpaired surrogates are encoded as they are.
bool ConvertUTF16ToUTF8(const UTF16* units, size_t unitCount, char* out, size_t& byteCount);
