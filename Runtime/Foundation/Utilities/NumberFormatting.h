#pragma once
// Number parsing and printing, hexadecimal byte encoding and the packing of engine version strings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Runtime/Foundation/Containers/EngineString.h"

// The C library's atol.
long ParseLong(const char* text);
EngineString IntToString(int value);

// Reads [+|-]digits[.digits] with no exponent and no leading white space. consumed (when given)
// receives the characters read: through the last digit, or through a '.' that no digit follows. Text
// that holds no digit at all is not a number: the result is 0 and consumed is 0.
float SimpleStringToFloat(const char* text, int* consumed = nullptr);

// Two lower-case hex digits per byte, high nibble first.
EngineString BytesToHexString(const void* bytes, size_t count);
// The same into out, which must hold 2 * count characters; no terminator is written.
void BytesToHexString(const void* bytes, size_t count, char* out);
// Decodes 2 * count hex digits of either case into out. The digits are not validated: text must hold
// 2 * count characters, and a non-hex character decodes to an unspecified nibble.
void HexStringToBytes(const char* text, size_t count, void* out);

// Packs "major.minor.fix<type><number>" into a number that grows with the version, four bits per
// field from the top: major tens, major units, minor, fix, release type, then the release number's
// hundreds, tens and units. Release types: d 2, a 4, b 6, f and r 8, p 10, any other letter 0; a
// text that stops before its type letter counts as r.
uint32_t VersionStringToNumber(std::string_view version);
