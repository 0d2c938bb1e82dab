#pragma once
// Errors and warnings collected while a shader loads (scanner, parser, program and fallback messages).
// Nothing logs as it goes: the loading code passes one list down, a message reported twice at the same
// place is kept once, errors walk before warnings, and an error left after a parse fails the shader.
#include <cstdint>
#include <set>
#include <string_view>

#include "Runtime/Foundation/Containers/EngineString.h"

struct ShaderError {
  EngineString message;
  EngineString messageDetails;  // takes no part in the order
  EngineString file;
  int32_t platform = -1;  // -1: no particular platform
  int32_t line = -1;      // the source line from 1; -1 or 0 without one
  bool warning = false;
  bool programError = false;  // from compiling a GPU program; kept when a new parse begins; not in the order

  ShaderError() = default;
  // The form every message added here takes: no details or file, platform -1.
  ShaderError(std::string_view text, int32_t sourceLine, bool isWarning, bool isProgramError = false)
      : message(text), line(sourceLine), warning(isWarning), programError(isProgramError) {}

  // Errors first, then file, line, platform and message (bytes as unsigned, a prefix first).
  friend bool operator<(const ShaderError& a, const ShaderError& b);
};

class ShaderErrors {
 public:
  using Set = std::set<ShaderError>;  // nodes come from the engine's global operator new

  // Nothing happens when an equal record is present: the first one added stays.
  void AddError(std::string_view message, int32_t line, bool warning, bool programError);
  // Drops what the last parse said; program errors stay.
  void ClearNonProgramErrors();
  bool HasErrors() const;

  const Set& GetErrors() const { return m_Errors; }
  bool empty() const { return m_Errors.empty(); }
  size_t size() const { return m_Errors.size(); }
  Set::const_iterator begin() const { return m_Errors.begin(); }
  Set::const_iterator end() const { return m_Errors.end(); }
  void clear() { m_Errors.clear(); }
  // The whole record, for callers that fill the file or details themselves.
  bool Insert(const ShaderError& error) { return m_Errors.insert(error).second; }

 private:
  Set m_Errors;
};
