#include "Runtime/Foundation/Utilities/UTF16String.h"

#include <utf8cpp/utf8.h>

#include <cassert>
#include <cstring>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {
constexpr UTF16 kReplacement = 0xFFFD;

// Bytes of the longest start of a well-formed sequence at in (at least one): how far one U+FFFD reaches.
// The second byte's range depends on the lead (it is what rules out overlong forms, surrogates and
// values above U+10FFFF); every later byte must be a plain continuation.
size_t MaximalInvalidSubpart(const unsigned char* in, const unsigned char* end) {
  const unsigned char lead = in[0];
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;  // a continuation byte, C0, C1 or F5..FF never starts a sequence
  }
  size_t taken = 1;
  while (taken < length && in + taken != end) {
    const unsigned char c = in[taken];
    if (c < low || c > high) break;
    low = 0x80;
    high = 0xBF;
    ++taken;
  }
  // The caller only asks where the library found a broken sequence, so it is never complete.
  assert(taken < length);
  return taken;
}
}  // namespace

bool ConvertUTF8toUTF16(const char* utf8, size_t utf8Length, UTF16* out, int& outLength) {
  const char* in = utf8;
  const char* const end = utf8 + utf8Length;
  UTF16* written = out;
  bool clean = true;
  while (in != end) {
    // The valid run converts in one go; the library has checked every sequence in it.
    const char* invalid = utf8::find_invalid(in, end);
    written = utf8::unchecked::utf8to16(in, invalid, written);
    if (invalid == end) break;
    // Each maximal invalid subpart becomes one replacement character, so the byte after it (which
    // may start a valid sequence, or a broken one of its own) is read afresh.
    *written++ = kReplacement;
    clean = false;
    in = invalid + MaximalInvalidSubpart(reinterpret_cast<const unsigned char*>(invalid),
                                         reinterpret_cast<const unsigned char*>(end));
  }
  // Every unit, surrogate pairs included, came from at least as many bytes: out never overran.
  assert(size_t(written - out) <= utf8Length);
  outLength = static_cast<int>(written - out);
  return clean;
}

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
