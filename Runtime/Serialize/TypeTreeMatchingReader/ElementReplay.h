#pragma once
// The element replay's inline paths: every element of a placed container after the first answers its
// calls from what the first one's lookups found (see TypeTreeMatchingReader::Replay). Included by
// TypeTreeMatchingReader.h after the class; ElementReplay.cpp records.
#include <cstring>

#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"

inline int32_t TypeTreeMatchingReader::ReplayStep(const char* name, const char* typeName,
                                                  TypeConverter* converter, bool acceptAnyType) {
  if (m_Replay.cursor < m_Replay.steps.size()) {
    const ReplayedLookup& step = m_Replay.steps.data()[m_Replay.cursor];
    if (step.name == name && step.typeName == typeName && step.acceptAnyType == acceptAnyType &&
        step.wantsConverter == (converter != nullptr) && step.depth == m_Fields.size()) {
      ++m_Replay.cursor;
      m_DidReadLastField = false;
      if (converter != nullptr) *converter = step.converter;
      if (step.result != kFieldNotStored) {
        const int64_t position = m_Replay.base + step.position;
        PushField(step.node, typeName, position, step.firstChild);
      }
      return step.result;
    }
  }
  // This element takes another path: the lookups answer the rest of it.
  m_Replay.mode = Replay::kOff;
  return kNotReplayed;
}

template <class T>
inline bool TypeTreeMatchingReader::ReplayPlainField(T& data, const char* name) {
  if (m_Replay.cursor >= m_Replay.steps.size()) return false;
  const ReplayedLookup& step = m_Replay.steps.data()[m_Replay.cursor];
  if (step.name != name || step.typeName != GetTransferTypeString<T>() || step.acceptAnyType ||
      !step.wantsConverter || step.depth != m_Fields.size() || step.result == kFieldStoredAsOtherType)
    return false;
  ++m_Replay.cursor;
  if (step.result == kFieldNotStored) {
    m_DidReadLastField = false;
    return true;
  }
  const int64_t offset = step.position;
  if (m_Replay.bytes != nullptr && offset >= 0 && offset <= m_Replay.size - static_cast<int64_t>(sizeof(T))) {
    T raw;
    std::memcpy(&raw, m_Replay.bytes + offset, sizeof(T));
    StorePlain(data, raw);
    m_PendingCursor = m_Replay.base + offset + static_cast<int64_t>(sizeof(T));
  } else {
    ReadPlainAt(data, m_Replay.base + offset);
  }
  m_DidReadLastField = true;
  return true;
}

inline void TypeTreeMatchingReader::AbandonReplay() {
  m_Replay.mode = Replay::kOff;
  m_Replay.usable = false;
}
