// Remote-notification payloads from outside: any bytes that parse as a property list make a record
// without harm, and the record keeps every entry but "aps" in its user info, unchanged.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "Platform/Kit/PropertyList.h"
#include "Runtime/iOS/Notifications.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PlistValue payload;
  if (!ParsePropertyList(data, size, payload)) return 0;
  const iPhoneRemoteNotification record(payload);
  const PlistValue* info = record.GetUserInfo();
  size_t others = 0;
  for (const auto& [key, value] : payload.Entries()) {
    if (key == "aps") continue;
    ++others;
    FUZZ_CHECK(info != nullptr);
    const PlistValue* kept = info->Find(key);
    FUZZ_CHECK(kept != nullptr && *kept == value);
  }
  FUZZ_CHECK(info == nullptr ? others == 0 : info->Count() == others);
  // Any date of the user info converts to ticks a DateTime can hold.
  if (info != nullptr)
    for (const auto& [key, value] : info->Entries())
      if (value.GetKind() == PlistValue::Kind::kDate) {
        const int64_t ticks = ReferenceSecondsToTicks(value.GetReal());
        FUZZ_CHECK(ticks >= 0 && ticks <= kMaxDateTimeTicks);
      }
  return 0;
}
