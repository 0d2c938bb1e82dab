#pragma once
// A one-pointer immutable name. Text equal to a common string points into the common string buffer
// and costs nothing; other text lives in one reference-counted heap block shared by every holder.
//
// A heap block is a SharedConstStringHeader followed by the text and its NUL. The holder count and the
// label are separate words: a count packed beside the label in one word overflows into the label past
// 65535 holders, and the block is then freed too early and under the wrong label.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Base/MemLabel.h"

struct SharedConstStringHeader {
  std::atomic<uint32_t> holders;
  MemLabel label;  // the block was allocated under it and is freed under it
};
static_assert(sizeof(SharedConstStringHeader) == 8);
static_assert(std::atomic<uint32_t>::is_always_lock_free);

class SharedConstString {
 public:
  SharedConstString();
  SharedConstString(const SharedConstString& other);
  SharedConstString& operator=(const SharedConstString& other);
  ~SharedConstString() { Release(); }

  // Replaces the text; returns the new text. Null assigns the empty string, and so does running out of
  // memory (already reported by the memory manager). The text may lie in the string's own current text.
  const char* assign(const char* text, MemLabel label);
  // The same for the length bytes at text, which need not be NUL-terminated (a reader hands the bytes
  // where they lie in its block); the text ends at a NUL among them.
  const char* assign(const char* text, size_t length, MemLabel label);
  // Drops the text; the pointer stays null until the next assignment.
  void Release();

  // Null only after Release.
  const char* c_str() const { return m_Text; }

  // 0 for common text (never counted); otherwise the holders of the heap block.
  uint32_t GetHolderCount() const;
  bool IsHeapText() const;
  // The label of the heap block; only valid for heap text.
  MemLabel GetHeapLabel() const;

 private:
  static SharedConstStringHeader* HeaderOf(const char* text) {
    return reinterpret_cast<SharedConstStringHeader*>(const_cast<char*>(text) - sizeof(SharedConstStringHeader));
  }
  void AddHolder() const;
  // A fresh block holding a copy of the text, or the empty string when out of memory.
  static const char* CopyToBlock(const char* text, size_t length, MemLabel label);
  // Releases the current text and takes fresh.
  const char* Replace(const char* fresh);

  const char* m_Text;
};
static_assert(sizeof(SharedConstString) == sizeof(void*));
