#pragma once
// Comparing, searching, splitting, trimming and joining byte strings. Only 'A' to 'Z' are ever
// case-folded, so UTF-8 text passes through unchanged.
#include <cstddef>
#include <string_view>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

// An empty prefix always matches.
bool BeginsWith(std::string_view text, std::string_view prefix);
bool EndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* text, size_t length, const char* suffix, size_t suffixLength);

// The difference of the first unequal bytes (as unsigned, after folding 'A'-'Z'), 0 when equal. The end
// of the shorter text compares as a NUL byte, so a prefix orders before the longer text.
int CompareCaseInsensitive(std::string_view a, std::string_view b);
int CompareStrings(std::string_view a, std::string_view b);

// The text without leading and trailing bytes from set; "" when nothing is left.
EngineString Trim(std::string_view text, std::string_view set);

// The pieces between separators; empty pieces are dropped.
dynamic_array<EngineString> SplitString(const char* text, size_t length, char separator);
// Appends the pieces to out, dropping empty ones without counting them. With maxParts n >= 2 the n-th
// piece is the rest of the text, separators included; with 1 the whole text is one piece; 0 means no
// limit.
void SplitStringMax(std::string_view text, char separator, dynamic_array<EngineString>& out, size_t maxParts);

EngineString ConcatCStrings(const char* a, const char* b);
EngineString ConcatStringAndCString(std::string_view text, const char* suffix);
// a + separator + b; the separator only goes in when both sides are non-empty.
TempString JoinWithSeparator(const TempString& a, std::string_view separator, const TempString& b);
