#include "Runtime/Foundation/Utilities/UTF16String.h"

#include <cassert>
#include <cstring>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

UTF16String::UTF16String(std::string_view utf8) {
  if (utf8.empty()) return;
  assert(utf8.size() <= 0x7FFFFFFF);  // the unit count, at most the byte count, must fit the int32 length
  void* buffer = AllocateWithLabel(utf8.size() * sizeof(UTF16), alignof(UTF16), kMemUTF16String, 0, __FILE__, __LINE__);
  if (buffer == nullptr) return;  // the manager has reported it; stay an empty string
  data = static_cast<UTF16*>(buffer);
  owns = true;
  int converted = 0;
  ConvertUTF8toUTF16(utf8.data(), utf8.size(), data, converted);
  length = converted;
}

UTF16String::UTF16String(const UTF16String& other) { CopyFrom(other.data, other.length); }

UTF16String& UTF16String::operator=(const UTF16String& other) {
  if (this == &other) return *this;
  // Copy before releasing, in case other borrows this object's buffer.
  UTF16String copy(other);
  Release();
  data = copy.data;
  length = copy.length;
  owns = copy.owns;
  copy.data = nullptr;
  copy.length = 0;
  copy.owns = false;
  return *this;
}

UTF16String::~UTF16String() { Release(); }

void UTF16String::Release() {
  if (owns) FreeWithLabel(data, kMemUTF16String);
  data = nullptr;
  length = 0;
  owns = false;
}

void UTF16String::CopyFrom(const UTF16* units, int32_t count) {
  assert(count >= 0);
  if (count <= 0) return;
  void* buffer = AllocateWithLabel(static_cast<size_t>(count) * sizeof(UTF16), alignof(UTF16), kMemUTF16String, 0,
                                   "", __LINE__);
  if (buffer == nullptr) return;
  std::memcpy(buffer, units, static_cast<size_t>(count) * sizeof(UTF16));
  data = static_cast<UTF16*>(buffer);
  length = count;
  owns = true;
}
