#pragma once
// The engine's byte strings: `EngineString` for lasting text (label String) and `TempString` for text
// that lives only during one operation (label TempAlloc, so its buffer comes from the calling thread's
// stack allocator and it must be destroyed on that thread).
//
// Up to 22 characters live inside the 24-byte object; longer text lives in a 16-byte-aligned heap
// buffer of (length + 16) & ~15 bytes under the string's label. The last byte of the object tells the
// two apart: in the inline form it is the length, in the heap form it is the top byte of the capacity
// word, whose top bit is set.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the inline/heap flag lives in the last byte");

template <MemLabel Label>
class LabelledString {
 public:
  using value_type = char;
  using size_type = size_t;
  using iterator = char*;
  using const_iterator = const char*;
  static constexpr size_t npos = static_cast<size_t>(-1);
  static constexpr size_t kInlineCapacity = 22;
  static constexpr size_t kMaxLength = 2147483631;
  static constexpr MemLabel kLabel = Label;

  LabelledString() noexcept { SetInline(0); }
  LabelledString(const char* text) : LabelledString(std::string_view(text)) {}  // NOLINT: implicit like std
  LabelledString(const char* text, size_t length) : LabelledString(std::string_view(text, length)) {}
  LabelledString(std::string_view text) {  // NOLINT: implicit like std
    SetInline(0);
    InitFrom(text.data(), text.size());
  }
  LabelledString(size_t count, char c) {
    SetInline(0);
    InitFrom(nullptr, count);
    std::memset(data(), c, count);
  }
  LabelledString(const LabelledString& other) : LabelledString(other.view()) {}
  LabelledString(LabelledString&& other) noexcept {
    std::memcpy(static_cast<void*>(&m_Rep), &other.m_Rep, sizeof(m_Rep));
    other.SetInline(0);
  }
  template <MemLabel Other>
  explicit LabelledString(const LabelledString<Other>& other) : LabelledString(other.view()) {}
  ~LabelledString() { Release(); }

  LabelledString& operator=(const LabelledString& other) {
    if (this != &other) assign(other.data(), other.size());
    return *this;
  }
  LabelledString& operator=(LabelledString&& other) noexcept {
    if (this != &other) {
      Release();
      std::memcpy(static_cast<void*>(&m_Rep), &other.m_Rep, sizeof(m_Rep));
      other.SetInline(0);
    }
    return *this;
  }
  LabelledString& operator=(std::string_view text) { return assign(text.data(), text.size()); }
  LabelledString& operator=(const char* text) { return assign(text, std::strlen(text)); }

  LabelledString& assign(const char* text, size_t length) {
    CheckLength(length);
    if (length > capacity()) {
      // text may point into this string; build the new buffer before letting the old one go.
      LabelledString fresh(std::string_view(text, length));
      *this = static_cast<LabelledString&&>(fresh);
      return *this;
    }
    if (length) std::memmove(data(), text, length);
    SetSize(length);
    return *this;
  }
  LabelledString& assign(std::string_view text) { return assign(text.data(), text.size()); }

  size_t size() const { return IsHeap() ? m_Rep.heap.size : m_Rep.small.sizeByte; }
  size_t length() const { return size(); }
  bool empty() const { return size() == 0; }
  size_t capacity() const { return IsHeap() ? (m_Rep.heap.capWord & ~kHeapFlag) : kInlineCapacity; }
  static constexpr size_t max_size() { return kMaxLength; }
  // Whether the text lives in a heap buffer rather than inside the object.
  bool is_heap() const { return IsHeap(); }

  char* data() { return IsHeap() ? m_Rep.heap.ptr : m_Rep.small.buf; }
  const char* data() const { return IsHeap() ? m_Rep.heap.ptr : m_Rep.small.buf; }
  const char* c_str() const { return data(); }
  std::string_view view() const { return std::string_view(data(), size()); }
  operator std::string_view() const { return view(); }  // NOLINT: strings convert to views everywhere

  char& operator[](size_t i) { return data()[i]; }
  const char& operator[](size_t i) const { return data()[i]; }
  char& front() { return data()[0]; }
  char& back() { return data()[size() - 1]; }
  const char& front() const { return data()[0]; }
  const char& back() const { return data()[size() - 1]; }
  iterator begin() { return data(); }
  iterator end() { return data() + size(); }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }

  // Capacity becomes the inline 22 below 23 characters, else (n + 16) & ~15 - 1; never below the length.
  void reserve(size_t n) {
    CheckLength(n);
    if (n < size()) n = size();
    const size_t target = n <= kInlineCapacity ? kInlineCapacity : HeapBytesFor(n) - 1;
    if (target != capacity()) Reshape(target);
  }
  void resize(size_t n, char c = '\0') {
    const size_t old = size();
    if (n > old) {
      Grow(n);
      std::memset(data() + old, c, n - old);
    }
    SetSize(n);
  }
  void clear() { SetSize(0); }

  LabelledString& append(const char* text, size_t length) {
    const size_t old = size();
    if (length > kMaxLength - old) throw std::length_error("LabelledString");
    if (old + length > capacity()) {
      // text may point into this string: copy it into the grown buffer from a stable place.
      if (text >= data() && text < data() + old) {
        const size_t offset = static_cast<size_t>(text - data());
        Grow(old + length);
        text = data() + offset;
      } else {
        Grow(old + length);
      }
    }
    if (length) std::memmove(data() + old, text, length);
    SetSize(old + length);
    return *this;
  }
  LabelledString& append(std::string_view text) { return append(text.data(), text.size()); }
  LabelledString& append(size_t count, char c) {
    const size_t old = size();
    if (count > kMaxLength - old) throw std::length_error("LabelledString");
    Grow(old + count);
    std::memset(data() + old, c, count);
    SetSize(old + count);
    return *this;
  }
  void push_back(char c) { append(1, c); }
  void pop_back() { SetSize(size() - 1); }
  LabelledString& operator+=(std::string_view text) { return append(text); }
  LabelledString& operator+=(const char* text) { return append(text, std::strlen(text)); }
  LabelledString& operator+=(char c) { return append(1, c); }

  LabelledString& insert(size_t pos, std::string_view text) { return replace(pos, 0, text); }
  LabelledString& erase(size_t pos = 0, size_t count = npos) { return replace(pos, count, std::string_view()); }
  LabelledString& replace(size_t pos, size_t count, std::string_view text) {
    const size_t old = size();
    if (pos > old) throw std::out_of_range("LabelledString");
    if (count > old - pos) count = old - pos;
    const size_t tail = old - pos - count;
    if (text.size() > kMaxLength - (old - count)) throw std::length_error("LabelledString");
    const size_t newSize = old - count + text.size();
    // Take a copy when the replacement text lives inside this string and would be moved under it.
    const bool aliases = text.data() >= data() && text.data() < data() + old;
    LabelledString saved = aliases ? LabelledString(text) : LabelledString();
    if (aliases) text = saved.view();
    Grow(newSize);
    char* d = data();
    std::memmove(d + pos + text.size(), d + pos + count, tail);
    if (!text.empty()) std::memcpy(d + pos, text.data(), text.size());
    SetSize(newSize);
    return *this;
  }

  size_t find(std::string_view s, size_t pos = 0) const { return view().find(s, pos); }
  size_t find(char c, size_t pos = 0) const { return view().find(c, pos); }
  size_t rfind(std::string_view s, size_t pos = npos) const { return view().rfind(s, pos); }
  size_t rfind(char c, size_t pos = npos) const { return view().rfind(c, pos); }
  size_t find_first_of(std::string_view s, size_t pos = 0) const { return view().find_first_of(s, pos); }
  size_t find_last_of(std::string_view s, size_t pos = npos) const { return view().find_last_of(s, pos); }
  size_t find_first_not_of(std::string_view s, size_t pos = 0) const { return view().find_first_not_of(s, pos); }
  size_t find_last_not_of(std::string_view s, size_t pos = npos) const { return view().find_last_not_of(s, pos); }
  LabelledString substr(size_t pos = 0, size_t count = npos) const {
    if (pos > size()) throw std::out_of_range("LabelledString");
    return LabelledString(view().substr(pos, count));
  }
  int compare(std::string_view other) const { return view().compare(other); }
  bool starts_with(std::string_view prefix) const { return view().starts_with(prefix); }
  bool ends_with(std::string_view suffix) const { return view().ends_with(suffix); }

  friend bool operator==(const LabelledString& a, const LabelledString& b) { return a.view() == b.view(); }
  friend bool operator==(const LabelledString& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const LabelledString& a, const char* b) { return a.view() == std::string_view(b); }
  friend auto operator<=>(const LabelledString& a, const LabelledString& b) { return a.view() <=> b.view(); }
  friend auto operator<=>(const LabelledString& a, std::string_view b) { return a.view() <=> b; }
  friend LabelledString operator+(const LabelledString& a, std::string_view b) {
    LabelledString result;
    result.reserve(a.size() + b.size());
    result.append(a.view());
    result.append(b);
    return result;
  }

 private:
  static constexpr size_t kHeapFlag = size_t{1} << 63;

  struct HeapRep {
    char* ptr;
    size_t size;
    size_t capWord;  // capacity | kHeapFlag
  };
  struct InlineRep {
    char buf[kInlineCapacity + 1];
    uint8_t sizeByte;
  };
  union Rep {
    HeapRep heap;
    InlineRep small;
  };
  static_assert(sizeof(HeapRep) == 24 && sizeof(InlineRep) == 24);

  static size_t HeapBytesFor(size_t length) { return (length + 16) & ~size_t{15}; }
  static void CheckLength(size_t n) {
    if (n > kMaxLength) throw std::length_error("LabelledString");
  }

  bool IsHeap() const { return (m_Rep.small.sizeByte & 0x80) != 0; }
  void SetInline(size_t length) {
    assert(length <= kInlineCapacity);
    if (length > kInlineCapacity) __builtin_unreachable();
    m_Rep.small.sizeByte = static_cast<uint8_t>(length);
    m_Rep.small.buf[length] = '\0';
  }
  void SetSize(size_t length) {
    if (IsHeap()) {
      m_Rep.heap.size = length;
      m_Rep.heap.ptr[length] = '\0';
    } else {
      SetInline(length);
    }
  }
  static char* AllocateBuffer(size_t bytes) {
    void* p = AllocateWithLabel(bytes, 16, Label, 0, __FILE__, __LINE__);
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<char*>(p);
  }
  void Release() {
    if (IsHeap()) FreeWithLabel(m_Rep.heap.ptr, Label);
  }
  void InitFrom(const char* text, size_t length) {
    CheckLength(length);
    if (length <= kInlineCapacity) {
      if (text) std::memcpy(m_Rep.small.buf, text, length);
      SetInline(length);
      return;
    }
    const size_t bytes = HeapBytesFor(length);
    char* buffer = AllocateBuffer(bytes);
    if (text) std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    m_Rep.heap.ptr = buffer;
    m_Rep.heap.size = length;
    m_Rep.heap.capWord = (bytes - 1) | kHeapFlag;
  }
  // Moves the text into storage of exactly the given capacity (inline when it is the inline capacity).
  void Reshape(size_t newCapacity) {
    const size_t length = size();
    if (newCapacity == kInlineCapacity) {
      if (!IsHeap()) return;
      char* old = m_Rep.heap.ptr;
      std::memcpy(m_Rep.small.buf, old, length);
      SetInline(length);
      FreeWithLabel(old, Label);
      return;
    }
    char* buffer = AllocateBuffer(newCapacity + 1);
    std::memcpy(buffer, data(), length);
    buffer[length] = '\0';
    Release();
    m_Rep.heap.ptr = buffer;
    m_Rep.heap.size = length;
    m_Rep.heap.capWord = newCapacity | kHeapFlag;
  }
  // Ensures room for n characters, growing geometrically so that appends cost O(1) amortised.
  void Grow(size_t n) {
    CheckLength(n);
    const size_t cap = capacity();
    if (n <= cap) return;
    size_t wanted = cap * 2 > n ? cap * 2 : n;
    if (wanted > kMaxLength) wanted = kMaxLength;
    Reshape(HeapBytesFor(wanted) - 1);
  }

  Rep m_Rep;
};

using EngineString = LabelledString<kMemString>;
using TempString = LabelledString<kMemTempAlloc>;

static_assert(sizeof(EngineString) == 24);

// A copy in which only 'A' to 'Z' are lowered; every other byte, UTF-8 included, is kept.
template <MemLabel Label>
LabelledString<Label> ToLower(const LabelledString<Label>& text) {
  LabelledString<Label> result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}
EngineString ToLower(std::string_view text);
