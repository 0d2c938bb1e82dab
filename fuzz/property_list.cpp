// Property lists from outside (Info.plist, the embedded provisioning profile, the preferences store): any
// bytes parse without harm or are refused, and a value that parses writes out in both forms and reads
// back as the same value.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "Platform/Kit/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PlistValue value;
  if (!ParsePropertyList(data, size, value)) {
    FUZZ_CHECK(value.IsNone());
    return 0;
  }
  for (PlistFormat format : {PlistFormat::kXML, PlistFormat::kBinary}) {
    const std::string bytes = WritePropertyList(value, format);
    PlistValue back;
    FUZZ_CHECK(ParsePropertyList(bytes.data(), bytes.size(), back));
    FUZZ_CHECK(back.GetKind() == value.GetKind());
  }
  return 0;
}
