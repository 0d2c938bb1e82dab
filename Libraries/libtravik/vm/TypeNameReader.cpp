#include "vm/TypeNameReader.h"

#include <cstring>

namespace travik {
namespace vm {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EndsIdentifier(char c, bool allowDot) {
  switch (c) {
    case '"': case '&': case '*': case '+': case ',': case '=': case '[': case ']': case '`': return true;
    case '.': return !allowDot;
    default: return false;
  }
}

// The arity is stored nowhere but in the name; a count past this cannot be a real type's and would only
// overflow the sum over nested names.
const int kMaxArity = 0xFFFF;

}  // namespace

TypeNameReader::TypeNameReader(const char* text, size_t length, ParsedTypeName* record, bool nested)
    : TypeNameReader(text, text + length, record, nested, 0) {}

TypeNameReader::TypeNameReader(const char* begin, const char* end, ParsedTypeName* record, bool nested, int depth)
    : m_Record(record), m_Cursor(begin), m_End(end), m_Nested(nested), m_Depth(depth) {}

void TypeNameReader::SkipBlanks() {
  while (!AtEnd() && IsBlank(*m_Cursor)) ++m_Cursor;
}

// Skips the current character and the blanks after it; false when that leaves the reader at the end.
bool TypeNameReader::SkipAndBlanksNotAtEnd() {
  ++m_Cursor;
  SkipBlanks();
  return !AtEnd();
}

// A backslash takes the next character in; both stay as written.
bool TypeNameReader::ReadIdentifier(std::string* out, bool allowDot) {
  const char* start = m_Cursor;
  while (!AtEnd() && !EndsIdentifier(*m_Cursor, allowDot)) {
    if (*m_Cursor == '\\' && m_Cursor + 1 < m_End) ++m_Cursor;
    ++m_Cursor;
  }
  out->append(start, m_Cursor);
  return m_Cursor != start;
}

// After a grave accent: one or more digits, appended to the name with the accent.
bool TypeNameReader::ReadArity(std::string* name, int* arity) {
  if (AtEnd() || *m_Cursor != '`') return true;
  const char* start = m_Cursor++;
  if (AtEnd() || !IsDigit(*m_Cursor)) return false;
  int value = 0;
  while (!AtEnd() && IsDigit(*m_Cursor)) {
    value = value * 10 + (*m_Cursor - '0');
    if (value > kMaxArity) return false;
    ++m_Cursor;
  }
  *arity += value;
  if (*arity > kMaxArity) return false;
  name->append(start, m_Cursor);
  return true;
}

// At "[": an array specifier when the next character (after one blank) is "]", "," or "*".
bool TypeNameReader::LooksLikeArraySpecifier() const {
  const char* p = m_Cursor + 1;
  if (p < m_End && IsBlank(*p)) ++p;
  return p < m_End && (*p == ']' || *p == ',' || *p == '*');
}

bool TypeNameReader::ParseType(bool acceptAssembly) {
  SkipBlanks();
  if (AtEnd()) return false;
  int arity = 0;

  // The outer name: identifiers joined by ".", the last one the name.
  std::string segment;
  for (;;) {
    segment.clear();
    if (!ReadIdentifier(&segment, false)) return false;
    if (AtEnd() || *m_Cursor != '.') break;
    if (!m_Record->namespaceName.empty()) m_Record->namespaceName += '.';
    m_Record->namespaceName += segment;
    ++m_Cursor;
    if (AtEnd()) return false;
  }
  m_Record->name = segment;
  if (!ReadArity(&m_Record->name, &arity)) return false;

  while (!AtEnd() && *m_Cursor == '+') {
    ++m_Cursor;
    if (AtEnd()) return false;
    std::string nested;
    if (!ReadIdentifier(&nested, false)) return false;
    if (!ReadArity(&nested, &arity)) return false;
    m_Record->nested.push_back(nested);
  }

  SkipBlanks();
  if (!AtEnd() && *m_Cursor == '[' && !LooksLikeArraySpecifier() && !ReadGenericArguments(arity)) return false;

  while (!AtEnd() && *m_Cursor == '*') {
    m_Record->modifiers.push_back(ParsedTypeName::kPointer);
    ++m_Cursor;
    SkipBlanks();
  }
  if (!ReadArraySpecifiers()) return false;

  if (!AtEnd() && *m_Cursor == '&') {
    for (int32_t modifier : m_Record->modifiers)
      if (modifier == ParsedTypeName::kByReference) return false;
    m_Record->modifiers.push_back(ParsedTypeName::kByReference);
    ++m_Cursor;
    SkipBlanks();
  }

  if (acceptAssembly && !AtEnd() && *m_Cursor == ',') {
    if (!SkipAndBlanksNotAtEnd()) return false;
    if (!ReadAssemblyName()) return false;
  }
  return m_Nested || AtEnd();
}

bool TypeNameReader::ReadGenericArguments(int arity) {
  if (m_Depth + 1 > kMaxNesting) return false;
  if (!SkipAndBlanksNotAtEnd()) return false;
  for (;;) {
    const bool bracketed = *m_Cursor == '[';
    if (bracketed && !SkipAndBlanksNotAtEnd()) return false;
    m_Record->typeArguments.emplace_back();
    TypeNameReader argument(m_Cursor, m_End, &m_Record->typeArguments.back(), true, m_Depth + 1);
    if (!argument.ParseType(bracketed)) return false;
    m_Cursor = argument.m_Cursor;
    SkipBlanks();
    if (AtEnd()) return false;
    if (bracketed) {
      if (*m_Cursor != ']') return false;
      if (!SkipAndBlanksNotAtEnd()) return false;
    }
    if (*m_Cursor == ']') {
      if (static_cast<int>(m_Record->typeArguments.size()) != arity) return false;
      ++m_Cursor;
      SkipBlanks();
      return true;
    }
    if (*m_Cursor != ',') return false;
    if (!SkipAndBlanksNotAtEnd()) return false;
  }
}

bool TypeNameReader::ReadArraySpecifiers() {
  SkipBlanks();
  while (!AtEnd() && *m_Cursor == '[' && LooksLikeArraySpecifier()) {
    if (!SkipAndBlanksNotAtEnd()) return false;
    int32_t rank = 1;
    for (;;) {
      if (AtEnd()) return false;
      const char c = *m_Cursor;
      if (c == ',') {
        ++rank;
      } else if (c == '*') {
        m_Record->modifiers.push_back(ParsedTypeName::kBoundedArray);
      } else if (c == ']') {
        m_Record->modifiers.push_back(rank);
        ++m_Cursor;
        SkipBlanks();
        break;
      } else {
        return false;
      }
      ++m_Cursor;
      SkipBlanks();
    }
  }
  return true;
}

bool TypeNameReader::ReadAssemblyName() {
  if (!ReadIdentifier(&m_Record->assemblyName, true)) return false;
  SkipBlanks();
  while (!AtEnd() && *m_Cursor == ',') {
    if (!SkipAndBlanksNotAtEnd()) return false;
    // A property that cannot be read fails the whole name, wherever it stands: a name that parses has
    // no half-read parts.
    if (!ReadProperty()) return false;
  }
  return true;
}

bool TypeNameReader::ReadProperty() {
  const char* equals = static_cast<const char*>(memchr(m_Cursor, '=', static_cast<size_t>(m_End - m_Cursor)));
  if (equals == nullptr) return false;
  const std::string key(m_Cursor, equals);
  const char* valueStart = equals + 1;
  const char* valueEnd = valueStart;
  while (valueEnd < m_End && *valueEnd != ',' && *valueEnd != ']') ++valueEnd;
  const std::string value(valueStart, valueEnd);
  m_Cursor = valueEnd;

  if (key == "Version") {
    const char* p = value.data();
    const char* end = p + value.size();
    for (int part = 0; part < 4; ++part) {
      uint32_t number = 0;
      while (p < end && IsDigit(*p)) number = (number * 10 + static_cast<uint32_t>(*p++ - '0')) & 0xFFFFu;
      m_Record->version[part] = static_cast<uint16_t>(number);
      if (part == 3) break;
      const char* dot = static_cast<const char*>(memchr(p, '.', static_cast<size_t>(end - p)));
      if (dot == nullptr) return false;
      p = dot + 1;
    }
    return true;
  }
  if (key == "PublicKey") {
    if (value != "null") m_Record->publicKey = value;
    return true;
  }
  if (key == "PublicKeyToken") {
    if (value == "null") return true;
    // The record keeps the token as a terminated text: a NUL inside it would cut it short.
    if (value.size() != 16 || value.find('\0') != std::string::npos) return false;
    memcpy(m_Record->publicKeyToken, value.data(), 16);
    m_Record->publicKeyToken[16] = 0;
    return true;
  }
  if (key == "Culture") {
    m_Record->culture = value;
    return true;
  }
  return false;
}

bool TypeNameReader::ParseAssembly() {
  SkipBlanks();
  if (AtEnd()) return false;
  return ReadAssemblyName();
}

}  // namespace vm
}  // namespace travik
