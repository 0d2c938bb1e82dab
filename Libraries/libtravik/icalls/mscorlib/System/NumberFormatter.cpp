#include "icalls/mscorlib/System/NumberFormatter.h"

#include <cmath>
#include <vector>

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

namespace {

// Exponents whose decimal exponent is one above the logarithmic estimate, so that the mantissa entry
// stays below 2^64 / 10.
const int kRaisedExponents[] = {2,    198,  291,  394,  487,  683,  776,  879,
                                972,  1168, 1364, 1457, 1560, 1653, 1849, 2045};

// Little-endian 32-bit digits, just enough to form 2^p * 10^q exactly and divide it down.
class Natural {
 public:
  explicit Natural(uint32_t value) : m_Digits{value} {}
  void Multiply(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& digit : m_Digits) {
      const uint64_t product = static_cast<uint64_t>(digit) * factor + carry;
      digit = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) m_Digits.push_back(static_cast<uint32_t>(carry));
  }
  void Divide(uint32_t divisor) {
    uint64_t remainder = 0;
    for (size_t i = m_Digits.size(); i-- > 0;) {
      const uint64_t current = (remainder << 32) | m_Digits[i];
      m_Digits[i] = static_cast<uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    Trim();
  }
  void ShiftRight(uint32_t bits) {
    const size_t words = bits / 32;
    const uint32_t rest = bits % 32;
    if (words >= m_Digits.size()) {
      m_Digits.assign(1, 0);
      return;
    }
    m_Digits.erase(m_Digits.begin(), m_Digits.begin() + static_cast<std::ptrdiff_t>(words));
    if (rest != 0) {
      for (size_t i = 0; i < m_Digits.size(); ++i) {
        const uint32_t next = i + 1 < m_Digits.size() ? m_Digits[i + 1] : 0;
        m_Digits[i] = (m_Digits[i] >> rest) | (next << (32 - rest));
      }
    }
    Trim();
  }
  uint64_t Low64() const {
    return m_Digits[0] | (m_Digits.size() > 1 ? static_cast<uint64_t>(m_Digits[1]) << 32 : 0);
  }

 private:
  void Trim() {
    while (m_Digits.size() > 1 && m_Digits.back() == 0) m_Digits.pop_back();
  }
  std::vector<uint32_t> m_Digits;
};

// floor(2^p / 10^t): the numerator's factors are multiplied in, the denominator's divided out, the fives
// before the twos (floor of floors is the floor of the whole quotient).
uint64_t PowerQuotient(int p, int t) {
  Natural value(1);
  for (int i = 0; i < p; ++i) value.Multiply(2);
  for (int i = 0; i < -t; ++i) value.Multiply(10);
  for (int i = 0; i < t; ++i) value.Divide(5);
  const int twos = (p < 0 ? -p : 0) + (t > 0 ? t : 0);
  value.ShiftRight(static_cast<uint32_t>(twos));
  return value.Low64();
}

NumberFormatterTables* Build() {
  NumberFormatterTables* tables = new NumberFormatterTables();
  const double log10Of2 = std::log10(2.0);
  for (int e = 0; e < 2048; ++e) {
    int t = static_cast<int>(std::floor((e - 1075) * log10Of2)) + 1;
    for (int raised : kRaisedExponents)
      if (raised == e) ++t;
    tables->tensExponent[e] = t;
    tables->mantissaBits[e] = PowerQuotient(e - 1011, t);
  }
  const char* lower = "0123456789abcdef";
  const char* upper = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i) {
    tables->digitLower[i] = static_cast<char16_t>(lower[i]);
    tables->digitUpper[i] = static_cast<char16_t>(upper[i]);
  }
  tables->tenPowers[0] = 1;
  for (int i = 1; i < 19; ++i) tables->tenPowers[i] = tables->tenPowers[i - 1] * 10;
  for (int i = 0; i < 100; ++i) tables->decHexDigits[i] = (i / 10) * 16 + i % 10;
  return tables;
}

}  // namespace

const NumberFormatterTables& NumberFormatter::Tables() {
  // Built once, on first use, and kept for the life of the process.
  static const NumberFormatterTables* const tables = Build();
  return *tables;
}

void NumberFormatter::GetFormatterTables(const uint64_t** mantissaBits, const int32_t** tensExponent,
                                         const char16_t** digitLower, const char16_t** digitUpper,
                                         const int64_t** tenPowers, const int32_t** decHexDigits) {
  const NumberFormatterTables& tables = Tables();
  *mantissaBits = tables.mantissaBits;
  *tensExponent = tables.tensExponent;
  *digitLower = tables.digitLower;
  *digitUpper = tables.digitUpper;
  *tenPowers = tables.tenPowers;
  *decHexDigits = tables.decHexDigits;
}

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
