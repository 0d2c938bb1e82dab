#include "Runtime/Shaders/Language/ShaderErrors.h"

// string_view compares through char_traits<char>, which orders bytes as unsigned values and puts a
// prefix before the longer text.
bool operator<(const ShaderError& a, const ShaderError& b) {
  if (a.warning != b.warning) return !a.warning;
  const int file = a.file.view().compare(b.file.view());
  if (file != 0) return file < 0;
  if (a.line != b.line) return a.line < b.line;
  if (a.platform != b.platform) return a.platform < b.platform;
  return a.message.view().compare(b.message.view()) < 0;
}

void ShaderErrors::AddError(std::string_view message, int32_t line, bool warning, bool programError) {
  m_Errors.insert(ShaderError(message, line, warning, programError));
}

void ShaderErrors::ClearNonProgramErrors() {
  for (auto it = m_Errors.begin(); it != m_Errors.end();) it = it->programError ? std::next(it) : m_Errors.erase(it);
}

bool ShaderErrors::HasErrors() const {
  // Errors order first, so the first record decides.
  return !m_Errors.empty() && !m_Errors.begin()->warning;
}
