#pragma once
#include <string>

#include "icalls/mscorlib/System/Decimal.h"

namespace mscorlib {

// The invariant text of a decimal: every digit its scale keeps ("1.10" stays "1.10"), a leading "0"
// before the point, a "-" for negative non-zero values.
std::u16string FormatDecimal(const travik::icalls::mscorlib::System::DecimalValue& value);

}  // namespace mscorlib
