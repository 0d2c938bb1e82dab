#include "Runtime/Shaders/ShaderParseMessage.h"

// string_view compares through char_traits<char>, which orders bytes as unsigned values and puts a
// prefix before the longer text.
bool operator<(const ShaderParseMessage& a, const ShaderParseMessage& b) {
  if (a.warning != b.warning) return !a.warning;
  const int third = a.thirdText.view().compare(b.thirdText.view());
  if (third != 0) return third < 0;
  if (a.line != b.line) return a.line < b.line;
  if (a.furtherNumber != b.furtherNumber) return a.furtherNumber < b.furtherNumber;
  return a.message.view().compare(b.message.view()) < 0;
}
