#include "mscorlib/System/DecimalText.h"

namespace mscorlib {

std::u16string FormatDecimal(const travik::icalls::mscorlib::System::DecimalValue& value) {
  unsigned __int128 integer = (static_cast<unsigned __int128>(value.hi) << 64) | value.lo;
  const size_t scale = (value.flags >> 16) & 0xFF;
  std::u16string digits;
  while (integer != 0) {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + static_cast<int>(integer % 10)));
    integer /= 10;
  }
  const bool zero = digits.empty();
  if (digits.size() < scale + 1) digits.insert(digits.begin(), scale + 1 - digits.size(), u'0');
  if (scale > 0) digits.insert(digits.end() - static_cast<std::ptrdiff_t>(scale), u'.');
  if ((value.flags & 0x80000000u) != 0 && !zero) digits.insert(digits.begin(), u'-');
  return digits;
}

}  // namespace mscorlib
