#include "icalls/mscorlib/System/Environment.h"

#include <string>

#include "icalls/CoreClasses.h"
#include "os/Environment.h"
#include "os/Time.h"
#include "utils/PathUtils.h"
#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/Runtime.h"
#include "vm/String.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

TravikString* Environment::get_NewLine() { return vm::String::New("\n"); }

TravikString* Environment::GetOSVersionString() { return vm::String::New(os::Environment::OsVersionText().c_str()); }

int32_t Environment::get_TickCount() { return static_cast<int32_t>(os::Time::GetTickCountMs()); }

TravikString* Environment::internalGetHome() { return vm::String::New(os::Environment::HomeFolder().c_str()); }

TravikString* Environment::GetWindowsFolderPath(int32_t) { return vm::String::New(""); }

TravikString* Environment::GetMachineConfigPath() {
  std::string path = utils::PathUtils::Combine(vm::Runtime::GetConfigDir(), "mono");
  path = utils::PathUtils::Combine(path, vm::Runtime::GetFrameworkVersion());
  path = utils::PathUtils::Combine(path, "machine.config");
  return vm::String::New(path.c_str());
}

TravikString* Environment::internalGetEnvironmentVariable(TravikString* name) {
  if (name == nullptr) return nullptr;
  const std::string value = os::Environment::GetVariable(utils::StringUtils::Utf16ToUtf8(TravikStringChars(name)));
  return value.empty() ? nullptr : vm::String::New(value.c_str());
}

int64_t DateTime::GetNow() {
  const int64_t unixTicks = os::Time::GetUnixTicks();
  return unixTicks == 0 ? 0 : unixTicks + os::Time::kUnixEpochDateTimeTicks;
}

int64_t DateTime::GetTimeMonotonic() { return os::Time::GetUnixTicks(); }

bool CurrentSystemTimeZone::GetTimeZoneData(int32_t year, TravikArray** data, TravikArray** names) {
  if (data == nullptr) vm::Exception::RaiseArgumentNullException("data");
  if (names == nullptr) vm::Exception::RaiseArgumentNullException("names");
  static TravikClass* const longClass = vm::Image::ClassFromName(vm::Image::GetCorlib(), "System", "Int64");
  *data = vm::Array::New(longClass, 4);
  *names = vm::Array::New(StringClass(), 2);
  int64_t values[4] = {};
  std::string texts[2];
  if (!os::TimeZone::GetTimeZoneData(year, values, texts)) return false;
  int64_t* slots = static_cast<int64_t*>(TravikArrayElements(*data));
  for (int i = 0; i < 4; ++i) slots[i] = values[i];
  TravikString** nameSlots = static_cast<TravikString**>(TravikArrayElements(*names));
  for (int i = 0; i < 2; ++i) nameSlots[i] = vm::String::New(texts[i].c_str());
  return true;
}

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
