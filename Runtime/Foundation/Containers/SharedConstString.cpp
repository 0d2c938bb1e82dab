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
  // The new text is settled before the old one is released: text may point into the old heap block.
  const char* fresh = text == nullptr ? GetCommonEmptyString() : GetCommonStringTable().Find(text);
  if (fresh == nullptr) {
    const size_t length = std::strlen(text);
    void* block = AllocateWithLabel(sizeof(SharedConstStringHeader) + length + 1, 16, label, 0, __FILE__, __LINE__);
    if (block == nullptr) {
      fresh = GetCommonEmptyString();
    } else {
      SharedConstStringHeader* header = new (block) SharedConstStringHeader{{1}, label};
      char* copy = reinterpret_cast<char*>(header + 1);
      std::memcpy(copy, text, length + 1);
      fresh = copy;
    }
  }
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
