// Recording the first placed element's lookups for the elements after it (see ElementReplay.h).
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"

void TypeTreeMatchingReader::RecordStep(const char* name, const char* typeName, TypeConverter* converter,
                                        bool acceptAnyType, FieldMatch result) {
  // The opened field sits on top (the root is never opened inside an element).
  const size_t depth = m_Fields.size() - (result != kFieldNotStored ? 1 : 0);
  if (depth == 0) {
    AbandonReplay();
    return;
  }
  ReplayedLookup step{name,  typeName, acceptAnyType, converter != nullptr, result,
                      converter != nullptr ? *converter : nullptr, depth, TypeTreeIterator(), TypeTreeIterator(), 0};
  if (result != kFieldNotStored) {
    const FieldEntry& opened = m_Fields.back();
    step.node = opened.node;
    step.firstChild = opened.searchNode;
    step.position = opened.position - m_Replay.base;
  }
  m_Replay.steps.push_back(step);
}
