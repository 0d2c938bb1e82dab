#pragma once
#include <cstddef>

#include "vm/ParsedTypeName.h"

namespace travik {
namespace vm {

// Reads type names in the reflection syntax ("N.Outer+Inner`1[[System.Int32, mscorlib]][,]&, Asm,
// Version=1.0.0.0") and assembly names with their properties, over UTF-8 bytes that need no terminator.
// Reading never raises: a false result leaves in the record what was read before the failure, and the
// caller decides what a bad name means.
class TypeNameReader {
 public:
  // Generic arguments nest a reader per bracket; a name nested deeper than this fails instead of
  // exhausting the stack.
  static constexpr int kMaxNesting = 64;

  // `nested` is set for the reader of a generic argument, which may stop before the end of the text.
  TypeNameReader(const char* text, size_t length, ParsedTypeName* record, bool nested);

  // True when a type name was read (and, unless nested, the whole text).
  bool ParseType(bool acceptAssembly);
  // An assembly name with its properties; false for an empty or blank text or a bad property.
  bool ParseAssembly();

  // Where the reader stopped.
  const char* Cursor() const { return m_Cursor; }

 private:
  TypeNameReader(const char* begin, const char* end, ParsedTypeName* record, bool nested, int depth);
  bool AtEnd() const { return m_Cursor >= m_End; }
  void SkipBlanks();
  bool SkipAndBlanksNotAtEnd();
  bool ReadIdentifier(std::string* out, bool allowDot);
  bool ReadArity(std::string* name, int* arity);
  bool LooksLikeArraySpecifier() const;
  bool ReadGenericArguments(int arity);
  bool ReadArraySpecifiers();
  bool ReadAssemblyName();
  bool ReadProperty();

  ParsedTypeName* m_Record;
  const char* m_Cursor;
  const char* m_End;
  bool m_Nested;
  int m_Depth;
};

}  // namespace vm
}  // namespace travik
