// System.Char's character data: the runtime's read-only category and case-mapping tables.
#include "icalls/mscorlib/System/CharacterTables.h"
#include "mscorlib.h"

// Fills the caller's seven pointer slots with the addresses of the runtime's character tables in
// one native call. The tables stay the runtime's own, so the receiver must neither write to them
// nor free them. The casts add const to match the native signature and change no value.
void System_Char_GetDataTablePointers(TravikObject*, uint8_t** category_data, uint8_t** numeric_data,
                                      double** numeric_data_values, uint16_t** to_lower_data_low,
                                      uint16_t** to_lower_data_high, uint16_t** to_upper_data_low,
                                      uint16_t** to_upper_data_high, const MethodInfo*) {
  // The managed side only reads through these pointers.
  travik::icalls::mscorlib::System::Char::GetDataTablePointers(
      const_cast<const uint8_t**>(category_data), const_cast<const uint8_t**>(numeric_data),
      const_cast<const double**>(numeric_data_values), const_cast<const uint16_t**>(to_lower_data_low),
      const_cast<const uint16_t**>(to_lower_data_high), const_cast<const uint16_t**>(to_upper_data_low),
      const_cast<const uint16_t**>(to_upper_data_high));
}
