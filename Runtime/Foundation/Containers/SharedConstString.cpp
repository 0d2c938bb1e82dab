#include "Runtime/Foundation/Containers/SharedConstString.h"

#include <cassert>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Containers/CommonStringTable.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {
bool IsHeap(const char* text) { return text != nullptr && !IsInCommonStringBuffer(text); }
}  // namespace

SharedConstString::SharedConstString() : m_Text(GetCommonEmptyString()) {}

SharedConstString::SharedConstString(const SharedConstString& other) : m_Text(other.m_Text) { AddHolder(); }

SharedConstString& SharedConstString::operator=(const SharedConstString& other) {
  // Counting the new holder before dropping the old one keeps self-assignment (and assignment between
  // two holders of one block) from freeing the block in between.
  const char* text = other.m_Text;
  other.AddHolder();
  Release();
  m_Text = text;
  return *this;
}

void SharedConstString::AddHolder() const {
  if (!IsHeap(m_Text)) return;
  const uint32_t before = HeaderOf(m_Text)->holders.fetch_add(1, std::memory_order_relaxed);
  // A wrapped count would free the block under its remaining holders.
  assert(before != UINT32_MAX);
  (void)before;
}

const char* SharedConstString::assign(const char* text, MemLabel label) {
  if (text == nullptr) return Replace(GetCommonEmptyString());
  // The new text is settled before the old one is released: text may point into the old heap block.
  const char* common = GetCommonStringTable().Find(text);
  return Replace(common != nullptr ? common : CopyToBlock(text, std::strlen(text), label));
}

const char* SharedConstString::assign(const char* text, size_t length, MemLabel label) {
  if (text == nullptr) return Replace(GetCommonEmptyString());
  // The name ends at its first NUL, as it does when it is given as a C string.
  if (const void* nul = std::memchr(text, 0, length)) length = static_cast<size_t>(static_cast<const char*>(nul) - text);
  const char* common = IsInCommonStringBuffer(text) && text[length] == '\0'
                           ? text
                           : GetCommonStringTable().Find(text, length);
  return Replace(common != nullptr ? common : CopyToBlock(text, length, label));
}

const char* SharedConstString::CopyToBlock(const char* text, size_t length, MemLabel label) {
  void* block = AllocateWithLabel(sizeof(SharedConstStringHeader) + length + 1, 16, label, 0, __FILE__, __LINE__);
  if (block == nullptr) return GetCommonEmptyString();
  SharedConstStringHeader* header = new (block) SharedConstStringHeader{{1}, label};
  char* copy = reinterpret_cast<char*>(header + 1);
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

const char* SharedConstString::Replace(const char* fresh) {
  Release();
  m_Text = fresh;
  return m_Text;
}

void SharedConstString::Release() {
  const char* text = m_Text;
  m_Text = nullptr;
  if (!IsHeap(text)) return;
  SharedConstStringHeader* header = HeaderOf(text);
  // The label never changes after allocation; read it while this holder still keeps the block alive.
  const MemLabel label = header->label;
  // Full barrier: every holder's reads of the text happen before the last holder frees it.
  const uint32_t before = header->holders.fetch_sub(1, std::memory_order_seq_cst);
  assert(before != 0);
  if (before == 1) {
    header->~SharedConstStringHeader();
    FreeWithLabel(header, label);
  }
}

uint32_t SharedConstString::GetHolderCount() const {
  return IsHeap(m_Text) ? HeaderOf(m_Text)->holders.load(std::memory_order_relaxed) : 0;
}

bool SharedConstString::IsHeapText() const { return IsHeap(m_Text); }

MemLabel SharedConstString::GetHeapLabel() const {
  assert(IsHeap(m_Text));
  return HeaderOf(m_Text)->label;
}
