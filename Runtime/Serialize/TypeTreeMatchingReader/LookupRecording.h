#pragma once
// What one tree remembers of the lookups one class's transfer made against it, shared by every later
// matching reader of that class under the tree (see PlanRecording.cpp and PlanReplay.h).
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialize/TypeConversion.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/FieldMatch.h"

// The lookups of one class read under one stored tree, in call order (see TypeTreeMatchingReader).
struct TypeTreeLookupRecording {
  enum StepFlags : uint8_t {
    kAcceptAnyType = 1,
    kWantsConverter = 2,
    kFromParentStart = 4,  // the match was found by the scan from the parent's first child
    kArrayElement = 8,     // the match is an array's element node: placed by the open array entry
    kNameFixed = 16,       // the pointers are into the executable's read-only image
    kTypeFixed = 32,
    kParentTypeFixed = 64,
    kSkipsFixed = 128,  // every node skipped to reach the match has a fixed length, fixedSkip in all
  };
  static constexpr uint32_t kNoNode = UINT32_MAX;
  struct Step {
    // The call's strings by pointer (a quick first test; then by content unless fixed).
    const char* name;
    const char* typeName;
    // The state it met: the open field's stored node (high half) and search node.
    uint64_t state;
    // The same two apart (kNoNode: no search node), for the inline replay.
    uint32_t parentNode;
    uint32_t searchNode;
    // Fixed strings and no former names: the inline replay answers it (skipping over this object's
    // bytes out of line when a skipped node has no fixed length).
    bool quick;
    // The answer, when result is not kFieldNotStored: the matched node, its first child, and the nodes skipped to reach
    // it, as skips[skipBegin, skipEnd) (a fixed byte count when >= 0, else ~node to skip over the data).
    uint32_t match;
    uint32_t firstChild;
    uint32_t skipBegin;
    uint32_t skipEnd;
    FieldMatch result;
    int64_t fixedSkip;
    uint8_t call;  // kAcceptAnyType | kWantsConverter of the call
    uint8_t flags;
    TypeConverter converter;
    // Read only when a pointer is not fixed, or the answer consulted the former names.
    uint32_t nameText;
    uint32_t typeText;
    uint32_t parentTypeText;  // kNoText when the answer did not consult the former names
    const char* parentTypeName;
  };

  // One call of an object whose every field lay right after the one asked before it, found under its
  // own name and type: replayed as a sequential read with a running position (see
  // TypeTreeMatchingReader::m_PlanStep).
  struct PlanStep {
    enum Kind : uint8_t { kEnd, kPlain, kOpen, kClose, kArray, kElements, kCloseArray };
    enum Flags : uint8_t {
      kAlignAfter = 1,     // the next position is aligned after this node
      kResetsCursor = 2,  // the skip the lookups make to reach this field re-reads the last count
    };
    const char* name;
    const char* typeName;
    uint32_t node;        // the matched node (closes: the node closed)
    uint32_t firstChild;  // kOpen: its first child or kNoNode; kArray: the count node
    uint32_t element;     // kArray: the element node
    uint32_t layoutIndex;  // the lookup recording's cursor before this call, to go on from there
    // kPlain: stored length; kArray, kElements: element size; closes: fixed length, or -1 when the
    // position after the node is where its contents ended.
    int32_t length;
    int8_t result;  // a FieldMatch, kept small
    uint8_t kind;
    uint8_t call;
    uint8_t flags;
  };

  explicit TypeTreeLookupRecording(MemLabel memLabel)
      : label(memLabel), steps(memLabel), skips(memLabel), text(memLabel), plan(memLabel) {}

  uint32_t AddText(const char* value) {
    const size_t at = text.size();
    const size_t length = std::strlen(value) + 1;
    text.resize_uninitialized(at + length);
    std::memcpy(text.data() + at, value, length);
    return static_cast<uint32_t>(at);
  }
  const char* Text(uint32_t at) const { return text.data() + at; }

  TypeTreeLookupRecording* next = nullptr;
  MemLabel label;
  const char* classTypeName = nullptr;
  // The fixed name the stored root was found to carry, so later objects skip comparing it.
  const char* rootName = nullptr;
  uint32_t classText = 0;
  bool classFixed = false;
  dynamic_array<Step> steps;
  dynamic_array<int64_t> skips;
  dynamic_array<char> text;
  // Empty, or the plan ended by a kEnd step; replayed only by readers with the same flags.
  dynamic_array<PlanStep> plan;
  uint32_t planFlags = 0;
};
