#pragma once
// The system-language index of a language tag, and the two-letter code of an index for the
// hardware-information report.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"

// Indexes 0..39; any other index (read as unsigned) gives "".
EngineString SystemLanguageToCode(int32_t index);

// The code 42: no language known.
constexpr int32_t kSystemLanguageUnknown = 42;
// The index of a language tag ("en-GB", "pt-BR", "zh-Hant"): a tag of the table exactly, else the first
// row sharing its first two letters, else kSystemLanguageUnknown (also for null).
int32_t MapLanguageTagToCode(const char* tag);
