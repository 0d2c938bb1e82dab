// Bytes scripts and forms hand the web requests' escaping. URL escaping and Q encoding give only
// printable bytes, at most three for one, that unescaping turns back into the input; unescaping any
// bytes never grows them. The sanitizer sees any read past an escape at the end.
#include <cstdint>
#include <cstring>
#include <string>

#include "BuildPaths.h"
#include "FuzzCheck.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "gc/GarbageCollector.h"
#include "icalls/CoreClasses.h"
#include "utils/StartupCallbacks.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/MetadataCache.h"
#include "vm/Runtime.h"

namespace {

// Set once in LLVMFuzzerInitialize, before the first input, and only read after that.
TravikClass* escapingClass = nullptr;

// Copies the input into a new managed byte array. The copy is skipped for an empty input, whose
// data pointer may be null, and the size must fit in 32 bits.
TravikArray* Bytes(const uint8_t* data, size_t size) {
  TravikArray* array = travik::vm::Array::New(travik::icalls::ByteClass(), static_cast<int32_t>(size));
  if (size != 0) memcpy(TravikArrayElements(array), data, size);
  return array;
}

// Takes the length from the array, so zero bytes are kept and do not end the text.
std::string Contents(TravikArray* array) {
  return std::string(static_cast<const char*>(TravikArrayElements(array)), array->length);
}

// The range excludes the space (32) as well as control bytes and everything from 127 up, so an
// encoded space has to come out as another character. Ten input bytes may give at most thirty.
void CheckEscaped(const std::string& escaped, size_t inputSize) {
  FUZZ_CHECK(escaped.size() <= inputSize * 3);
  for (unsigned char c : escaped) FUZZ_CHECK(c > 32 && c < 127);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  travik::gc::GarbageCollector::Initialize();
  travik::utils::StartupCallbacks::RunAll();
  std::string error;
  FUZZ_CHECK(travik::vm::MetadataCache::Initialize(build_paths::kManagedDataDir, &error));
  travik::vm::Class::Init(travik::icalls::ByteClass());
  OrvexEngine_WWWEscaping_UrlEncode_ResolveUsages();
  // Read only after the call above has resolved it. The check stops the run here if it is still
  // null, before the class is used.
  escapingClass = OrvexEngine_WWWEscaping_UrlEncode_use_escapingClass;
  FUZZ_CHECK(escapingClass != nullptr);
  travik::vm::Class::Init(escapingClass);
  // Each input reads qpForbidden straight from the static fields, and such a read does not run the
  // constructor by itself.
  travik::vm::Runtime::RunStaticConstructor(escapingClass);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TravikArray* input = Bytes(data, size);
  const std::string original(reinterpret_cast<const char*>(data), size);
  auto* statics = static_cast<OrvexEngine_WWWEscaping_StaticFields*>(escapingClass->staticFields);

  TravikArray* url = OrvexEngine_WWWEscaping_UrlEncode(nullptr, input, nullptr);
  CheckEscaped(Contents(url), size);
  // Decode must be given the same escape and space characters as the encoding used, here '%' and
  // '+', and '=' and '_' further down.
  FUZZ_CHECK(Contents(OrvexEngine_WWWEscaping_Decode(nullptr, url, '%', '+', nullptr)) == original);

  TravikArray* qp = OrvexEngine_WWWEscaping_Encode(nullptr, input, '=', '_', statics->qpForbidden, true, nullptr);
  CheckEscaped(Contents(qp), size);
  FUZZ_CHECK(Contents(OrvexEngine_WWWEscaping_Decode(nullptr, qp, '=', '_', nullptr)) == original);

  // This is the raw input, not an encoder's output, so it can hold a lone '%' or a cut-off escape
  // such as "%4" at its end.
  FUZZ_CHECK(OrvexEngine_WWWEscaping_Decode(nullptr, input, '%', '+', nullptr)->length <= size);
  const bool clean = OrvexEngine_WWWEscaping_SevenBitClean(nullptr, input, nullptr);
  // The listed characters are the printable ASCII ones, space to tilde. A line feed or a byte of
  // 127 or more makes the input unclean, while an empty input counts as clean.
  FUZZ_CHECK(clean == (original.find_first_not_of(std::string(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~")) == std::string::npos));
  return 0;
}
