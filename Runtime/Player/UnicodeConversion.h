#pragma once
// Conversion between UTF-8 and 16-bit text for the engine's string conversions and the graphics layer.
// Unlike the font code's converter (UTF16String.h), these stop at the first ill-formed sequence and
// keep one 16-bit unit per character: characters beyond U+FFFF become U+FFFD, never surrogate pairs.
#include <cstddef>
#include <cstdint>

enum ConversionResult : int {
  kConversionOK = 0,
  kConversionSourceExhausted = 1,  // the input ends inside a sequence
  kConversionTargetExhausted = 2,
  kConversionSourceIllegal = 3,
};

enum ConversionFlags : int {
  kConversionStrict = 0,
  kConversionLenient = 1,
};

// out must hold byteCount units. A cut last sequence is dropped and the rest converted; an ill-formed
// one gives false with unitCount 0.
bool ConvertUTF8ToUTF16(const char* utf8, size_t byteCount, uint16_t* out, size_t& unitCount);
// out must hold 4 bytes per unit. Unpaired surrogates are encoded as they are.
bool ConvertUTF16ToUTF8(const uint16_t* units, size_t unitCount, char* out, size_t& byteCount);

// The conversions with their result codes and mode; outCapacity bounds what is written.
ConversionResult ConvertUTF8ToUTF16Units(const uint8_t* source, size_t sourceCount, uint16_t* out,
                                         size_t outCapacity, size_t& written, ConversionFlags flags);
ConversionResult ConvertUTF16ToUTF8Bytes(const uint16_t* source, size_t sourceCount, uint8_t* out,
                                         size_t outCapacity, size_t& written, ConversionFlags flags);
