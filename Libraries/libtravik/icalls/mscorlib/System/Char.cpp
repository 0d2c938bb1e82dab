/*
 * Hands the managed side direct pointers to the static character tables, copying nothing.
 */
#include "icalls/mscorlib/System/CharacterTables.h"
#include "utils/CaseTables.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

// Each output is written without a null check, so callers must pass all seven. The lower-case
// tables come from `utils`; the pointers refer to static data and must not be freed.
void Char::GetDataTablePointers(const uint8_t** category, const uint8_t** numericData, const double** numericValues,
                                const uint16_t** toLowerLow, const uint16_t** toLowerHigh, const uint16_t** toUpperLow,
                                const uint16_t** toUpperHigh) {
  *category = kCategoryData;
  *numericData = kNumericData;
  *numericValues = kNumericDataValues;
  *toLowerLow = utils::kToLowerLow;
  *toLowerHigh = utils::kToLowerHigh;
  *toUpperLow = kToUpperLow;
  *toUpperHigh = kToUpperHigh;
}

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
