#pragma once
// A null device that writes down every operation called on it, in order, with its plain arguments
// (numbers, flags and pointers' presence; records as "{}"), for tests of the layers above the device.
// Each operation then does what the null device does. The log may be written from several threads (the
// ID counters are called from any thread).
#include <string>
#include <vector>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

class RecordingGfxDevice : public NullGfxDevice {
 public:
#define ORVEX_GFX_RECORD(result, name, parameters, arguments) \
  result name parameters override {                             \
    Record(#name, RecordArguments arguments);                   \
    return NullGfxDevice::name arguments;                       \
  }
#define ORVEX_GFX_RECORD_CONST(result, name, parameters, arguments) \
  result name parameters const override {                           \
    Record(#name, RecordArguments arguments);                       \
    return NullGfxDevice::name arguments;                           \
  }
#define ORVEX_GFX_PURE ORVEX_GFX_RECORD
#define ORVEX_GFX_BASE ORVEX_GFX_RECORD
#define ORVEX_GFX_PURE_CONST ORVEX_GFX_RECORD_CONST
#define ORVEX_GFX_BASE_CONST ORVEX_GFX_RECORD_CONST
#include "Runtime/GfxDevice/GfxDeviceOperations.inc"
#undef ORVEX_GFX_RECORD
#undef ORVEX_GFX_RECORD_CONST

  // "Name(argument, argument)" per call.
  std::vector<std::string> GetCalls() const;
  // The operation names only, in call order.
  std::vector<std::string> GetCallNames() const;
  void ClearCalls();

  template <class... Arguments>
  static std::string RecordArguments(const Arguments&... arguments) {
    std::string text;
    (AppendArgument(text, arguments), ...);
    return text;
  }

 private:
  template <class T>
  static void AppendArgument(std::string& text, const T& value) {
    if (!text.empty()) text += ", ";
    if constexpr (std::is_same_v<T, bool>) {
      text += value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
      text += value != nullptr ? std::string("\"") + value + "\"" : "null";
    } else if constexpr (std::is_pointer_v<T>) {
      text += value != nullptr ? "ptr" : "null";
    } else if constexpr (std::is_enum_v<T>) {
      text += std::to_string(static_cast<long long>(value));
    } else if constexpr (std::is_arithmetic_v<T>) {
      text += std::to_string(value);
    } else {
      text += "{}";
    }
  }
  void Record(const char* name, std::string arguments) const;

  mutable Mutex m_Mutex;
  mutable std::vector<std::string> m_Calls;
  mutable std::vector<std::string> m_Names;
};
