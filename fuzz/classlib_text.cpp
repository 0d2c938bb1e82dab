// Text that scripts hand the class library: Base64, numbers, UTF-8 bytes and strings to split. Each
// reader either raises its managed exception or gives a result that reads back the same way; the
// sanitizer sees any write past a string or an array the readers size in advance.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <utf8.h>

#include "FuzzCheck.h"
#include "TravikRecords.h"
#include "gc/GarbageCollector.h"
#include "icalls/CoreClasses.h"
#include "icalls/mscorlib/System/String.h"
#include "mscorlib.h"
#include "utils/StartupCallbacks.h"
#include "vm/Array.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/String.h"
#include "BuildPaths.h"

// The steps run in this order because the later ones rest on the earlier, and a metadata failure
// ends the run here: the checks below all need managed classes, strings and arrays.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  travik::gc::GarbageCollector::Initialize();
  travik::utils::StartupCallbacks::RunAll();
  std::string error;
  FUZZ_CHECK(travik::vm::MetadataCache::Initialize(build_paths::kManagedDataDir, &error));
  return 0;
}

namespace {

// Each byte one UTF-16 unit, so that every input is some string.
TravikString* Units(const uint8_t* data, size_t size) {
  // The range constructor widens each byte on its own, so byte 0xE9 becomes U+00E9. Units stay
  // within 0 to 255 and no surrogate can occur.
  std::u16string units(data, data + size);
  return travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size()));
}

TravikArray* ByteArray(const uint8_t* data, size_t size) {
  TravikArray* array = travik::vm::Array::New(travik::icalls::ByteClass(), static_cast<int32_t>(size));
  if (size != 0) memcpy(TravikArrayElements(array), data, size);
  return array;
}

bool SameText(TravikString* a, TravikString* b) {
  // Lengths count UTF-16 units, hence the doubling for bytes. The match is exact, with no culture
  // or case rules.
  return a->length == b->length && memcmp(TravikStringChars(a), TravikStringChars(b), a->length * 2u) == 0;
}

void Base64(TravikString* text) {
  // A managed exception is an accepted answer to bad text, so the checks bind only when the reader
  // returned an array.
  try {
    TravikArray* bytes = System_Convert_FromBase64String(nullptr, text, nullptr);
    int32_t significant = 0;
    for (int32_t i = 0; i < text->length; ++i)
      if (!(TravikStringChars(text)[i] <= ' ' && TravikStringChars(text)[i] >= '\t')) ++significant;
    FUZZ_CHECK(significant % 4 == 0);
    FUZZ_CHECK(bytes->length <= static_cast<uint32_t>(significant / 4 * 3));
  } catch (const TravikExceptionWrapper&) {
  }
}

void Numbers(TravikString* text) {
  double value = 0;
  if (System_Double_TryParse(nullptr, text, &value, nullptr)) {
    TravikString* format = travik::vm::String::New("R");
    double again = 0;
    FUZZ_CHECK(System_Double_TryParse(nullptr, System_Double_ToString_Format(&value, format, nullptr), &again, nullptr));
    // NaN never equals itself, so two NaNs pass whatever their bits. Any other value must match
    // bit for bit, which also tells -0 from 0.
    FUZZ_CHECK((std::isnan(value) && std::isnan(again)) || memcmp(&value, &again, sizeof(value)) == 0);
  }
  try {
    System_Decimal_t d = System_Decimal_Parse(nullptr, text, nullptr);
    TravikString* printed = System_Decimal_ToString(&d, nullptr);
    System_Decimal_t again = System_Decimal_Parse(nullptr, printed, nullptr);
    FUZZ_CHECK(System_Decimal_Compare(nullptr, d, again, nullptr) == 0);
    // Compare takes 1.0 and 1.00 as equal, so the printed texts are compared too, to catch a
    // changed number of trailing zeros.
    FUZZ_CHECK(SameText(printed, System_Decimal_ToString(&again, nullptr)));
  } catch (const TravikExceptionWrapper&) {
  }
}

void Utf8(const uint8_t* data, size_t size) {
  auto* encoding = reinterpret_cast<System_Text_UTF8Encoding_o*>(System_Text_Encoding_get_UTF8(nullptr, nullptr));
  TravikString* text = System_Text_UTF8Encoding_GetString(encoding, ByteArray(data, size), nullptr);
  TravikArray* bytes = System_Text_UTF8Encoding_GetBytes(encoding, text, nullptr);
  const char* begin = reinterpret_cast<const char*>(data);
  // Only well-formed input must come back byte for byte; other input still goes through both
  // conversions.
  if (utf8::is_valid(begin, begin + size)) {
    FUZZ_CHECK(bytes->length == size);
    FUZZ_CHECK(size == 0 || memcmp(TravikArrayElements(bytes), data, size) == 0);
  }
}

void Split(const uint8_t* data, size_t size) {
  // The first byte chooses the count and options, so empty input has nothing to split.
  if (size == 0) return;
  TravikClass* charClass = travik::vm::Image::ClassFromName(travik::vm::Image::GetCorlib(), "System", "Char");
  TravikArray* separators = travik::vm::Array::New(charClass, 2);
  static_cast<char16_t*>(TravikArrayElements(separators))[0] = u',';
  static_cast<char16_t*>(TravikArrayElements(separators))[1] = u';';
  // The count lies in 1 to 8 and bit 3 sets the option independently. Byte 13 gives 1 + 5 = 6
  // pieces at most and option 1.
  const int32_t count = 1 + data[0] % 8;
  const int32_t options = (data[0] >> 3) & 1;
  TravikString* text = Units(data + 1, size - 1);
  TravikArray* pieces = travik::icalls::mscorlib::System::String::InternalSplit(text, separators, count, options);
  FUZZ_CHECK(pieces->length <= static_cast<uint32_t>(count));
  int64_t total = 0;
  for (uint32_t i = 0; i < pieces->length; ++i) total += static_cast<TravikString**>(TravikArrayElements(pieces))[i]->length;
  // Splitting may drop separators but never adds text: "a,b;c" cut into three pieces totals 3
  // units out of 5.
  FUZZ_CHECK(total <= text->length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  // An empty input may come with a null pointer; a real address lets the helpers form pointers and
  // ranges from it with size 0.
  if (data == nullptr) data = &kNothing;
  TravikString* text = Units(data, size);
  Base64(text);
  Numbers(text);
  Utf8(data, size);
  Split(data, size);
  return 0;
}
