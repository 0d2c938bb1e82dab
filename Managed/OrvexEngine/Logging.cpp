// Script logging: Debug's calls go through one Logger, which filters by type and hands text to its
// handler; the default handler writes the engine's log. Composite formatting of engine messages lives
// here too (the class library has none).
#include <string>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "ValueHelpers.h"
#include "mscorlib.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"
#include "vm/String.h"

using namespace orvex_engine;

namespace {

// Carries a script's log call to the engine's log in two interface calls: from Debug to the logger
// in its static field, and from that logger to its handler. The logger filters before it makes any
// text, so a dropped message costs no ToString call. Debug's static constructor builds the default
// handler and logger, and LoggerOf makes sure it has run before the field is read. Composite
// formatting happens only in the default handler, so a replacement handler receives the format and
// its arguments still separate.
constexpr int32_t kLogTypeError = 0;
constexpr int32_t kLogTypeWarning = 2;
constexpr int32_t kLogTypeLog = 3;
// Lies above kLogTypeLog, so the threshold comparison alone would drop it even at the default
// filter (3 >= 4 is false); IsLogTypeAllowed therefore tests for it by value.
constexpr int32_t kLogTypeException = 4;

// A call through an interface slot, the way compiled code dispatches it: the implementation's body.
template <typename... Args>
void CallInterface(TravikObject* target, const MethodInfo* interfaceMethod, Args... args) {
  // This is where a null handler set on a Logger shows up: storing it succeeds, and the next call
  // that passes the filter raises.
  if (target == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  travik::CallMethodBody(travik_object_get_virtual_method(target, interfaceMethod), target, args...);
}

// A boxed value's own override takes the value, not the box.
TravikString* ToText(TravikObject* value, const MethodInfo* toString) { return classlib::CallVirtual<TravikString*>(value, toString); }

// Copies by the stored length, so embedded zero characters survive; null becomes empty text.
std::u16string Chars(TravikString* text) {
  return text == nullptr ? std::u16string() : std::u16string(TravikStringChars(text), static_cast<size_t>(text->length));
}

TravikString* FromChars(const std::u16string& chars) {
  return travik::vm::String::NewUtf16(chars.data(), static_cast<int32_t>(chars.size()));
}

[[noreturn]] void RaiseFormat() {
  travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "FormatException", "Input string was not in a correct format."));
}

// Reads the class through Debug.Log's usage slot, so callers must run
// OrvexEngine_Debug_Log_ResolveUsages first.
TravikObject* LoggerOf() {
  // Must come before the field is read, since the static constructor is what fills s_Logger.
  travik::vm::Runtime::RunStaticConstructor(OrvexEngine_Debug_Log_use_debugClass);
  auto* statics = static_cast<OrvexEngine_Debug_StaticFields*>(OrvexEngine_Debug_Log_use_debugClass->staticFields);
  return statics->s_Logger;
}

}  // namespace

// Composite formatting: "{index}" items replaced by the argument's text (null gives nothing), "{{" and
// "}}" for the braces. Alignment and format strings are not supported and are refused as bad formats.
TravikString* OrvexEngine_EngineString_Format(TravikObject*, TravikString* fmt, TravikArray* args, const MethodInfo*) {
  OrvexEngine_EngineString_Format_ResolveUsages();
  if (fmt == nullptr) travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "ArgumentNullException", "format"));
  const std::u16string format = Chars(fmt);
  std::u16string out;
  // One pass over the text, appending to out. With 7 as the argument, "{{{0}}}" gives "{7}": the
  // first two braces make one, "{0}" is replaced, and the last two make one.
  for (size_t i = 0; i < format.size(); ++i) {
    const char16_t c = format[i];
    // A closing brace reached here belongs to no item, so it must be doubled; a single one is a
    // bad format.
    if (c == u'}') {
      if (i + 1 < format.size() && format[i + 1] == u'}') {
        out += u'}';
        ++i;
        continue;
      }
      RaiseFormat();
    }
    if (c != u'{') {
      out += c;
      continue;
    }
    // Tested before the index is parsed, so a doubled opening brace never starts an item.
    if (i + 1 < format.size() && format[i + 1] == u'{') {
      out += u'{';
      ++i;
      continue;
    }
    size_t at = i + 1;
    int64_t index = 0;
    bool digits = false;
    // The bound stops the index from overflowing however many digits follow. "{10000000}" leaves
    // the loop after seven digits, and the eighth is then refused as not being a closing brace.
    while (at < format.size() && format[at] >= u'0' && format[at] <= u'9' && index < 1000000) {
      index = index * 10 + (format[at] - u'0');
      digits = true;
      ++at;
    }
    // Refuses "{}", an item cut off by the end of the text, and "{0,5}" or "{0:x}", where
    // something other than a closing brace follows the digits.
    if (!digits || at >= format.size() || format[at] != u'}') RaiseFormat();
    // A null array counts as empty: text without items still formats, while any item is refused.
    const int64_t count = args != nullptr ? static_cast<int64_t>(args->length) : 0;
    if (index >= count) RaiseFormat();
    TravikObject* argument = static_cast<TravikObject**>(TravikArrayElements(args))[index];
    // A ToString that returns null also adds nothing, because Chars turns it into empty text.
    if (argument != nullptr) out += Chars(ToText(argument, OrvexEngine_EngineString_Format_use_toString));
    // Leaves i on the item's closing brace, and the loop's own increment steps past it.
    i = at;
  }
  return FromChars(out);
}

// Logger.

void OrvexEngine_Logger_ctor(OrvexEngine_Logger_o* self, TravikObject* logHandler, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  self->m_LogHandler = logHandler;
  self->m_LogEnabled = true;
  // The widest of the ordinary settings: types 0 to 3 all pass.
  self->m_FilterLogType = kLogTypeLog;
}
TravikObject* OrvexEngine_Logger_get_logHandler(OrvexEngine_Logger_o* self, const MethodInfo*) { return self->m_LogHandler; }
void OrvexEngine_Logger_set_logHandler(OrvexEngine_Logger_o* self, TravikObject* value, const MethodInfo*) {
  self->m_LogHandler = value;
}
bool OrvexEngine_Logger_get_logEnabled(OrvexEngine_Logger_o* self, const MethodInfo*) { return self->m_LogEnabled; }
void OrvexEngine_Logger_set_logEnabled(OrvexEngine_Logger_o* self, bool value, const MethodInfo*) { self->m_LogEnabled = value; }
int32_t OrvexEngine_Logger_get_filterLogType(OrvexEngine_Logger_o* self, const MethodInfo*) { return self->m_FilterLogType; }
void OrvexEngine_Logger_set_filterLogType(OrvexEngine_Logger_o* self, int32_t value, const MethodInfo*) {
  self->m_FilterLogType = value;
}

bool OrvexEngine_Logger_IsLogTypeAllowed(OrvexEngine_Logger_o* self, int32_t logType, const MethodInfo*) {
  if (!self->m_LogEnabled) return false;
  // Smaller numbers are more severe. With the filter at 2, errors (0) and warnings (2) pass, plain
  // logs (3) are dropped and exceptions (4) still pass.
  return logType == kLogTypeException || self->m_FilterLogType >= logType;
}

void OrvexEngine_Logger_Log(OrvexEngine_Logger_o* self, int32_t logType, TravikObject* message, const MethodInfo*) {
  OrvexEngine_Logger_Log_Context(self, logType, message, nullptr, nullptr);
}

// The message's text as the one argument of a one-placeholder format.
void OrvexEngine_Logger_Log_Context(OrvexEngine_Logger_o* self, int32_t logType, TravikObject* message,
                                    OrvexEngine_Object_o* context, const MethodInfo*) {
  if (!OrvexEngine_Logger_IsLogTypeAllowed(self, logType, nullptr)) return;
  OrvexEngine_Logger_Log_Context_ResolveUsages();
  // A null message is logged as a fixed text instead of raising.
  TravikString* text = message == nullptr ? OrvexEngine_Logger_Log_Context_use_nullText
                                          : ToText(message, OrvexEngine_Logger_Log_Context_use_toString);
  TravikArray* arguments = travik_array_new(OrvexEngine_Logger_Log_Context_use_objectClass, 1);
  // The message travels as an argument and not as the format, so braces in it are never parsed: a
  // message "{x}" is printed as it is instead of raising a format error.
  static_cast<TravikObject**>(TravikArrayElements(arguments))[0] = text;
  CallInterface(self->m_LogHandler, OrvexEngine_Logger_Log_Context_use_handlerLogFormat, logType, context,
                OrvexEngine_Logger_Log_Context_use_format, arguments);
}

void OrvexEngine_Logger_LogFormat(OrvexEngine_Logger_o* self, int32_t logType, OrvexEngine_Object_o* context,
                                  TravikString* format, TravikArray* args, const MethodInfo*) {
  if (!OrvexEngine_Logger_IsLogTypeAllowed(self, logType, nullptr)) return;
  OrvexEngine_Logger_LogFormat_ResolveUsages();
  // The format is not checked here; with the default handler a bad one raises only once the call
  // gets there, and a filtered call never raises for it.
  CallInterface(self->m_LogHandler, OrvexEngine_Logger_LogFormat_use_handlerLogFormat, logType, context, format, args);
}

// Exceptions pass whatever the type filter says; only the master switch stops them.
void OrvexEngine_Logger_LogException(OrvexEngine_Logger_o* self, System_Exception_o* exception, OrvexEngine_Object_o* context,
                                     const MethodInfo*) {
  if (!self->m_LogEnabled) return;
  OrvexEngine_Logger_LogException_ResolveUsages();
  CallInterface(self->m_LogHandler, OrvexEngine_Logger_LogException_use_handlerLogException, exception, context);
}

// The engine's handler.

void OrvexEngine_DebugLogHandler_ctor(OrvexEngine_DebugLogHandler_o* self, const MethodInfo*) { System_Object_ctor(self, nullptr); }
void OrvexEngine_DebugLogHandler_LogFormat(OrvexEngine_DebugLogHandler_o*, int32_t logType, OrvexEngine_Object_o* context,
                                           TravikString* format, TravikArray* args, const MethodInfo*) {
  // Formatting finishes first, so a format error leaves this call before anything reaches the
  // engine's log.
  OrvexEngine_DebugLogHandler_Internal_Log(nullptr, logType, OrvexEngine_EngineString_Format(nullptr, format, args, nullptr),
                                           context, nullptr);
}
void OrvexEngine_DebugLogHandler_LogException(OrvexEngine_DebugLogHandler_o*, System_Exception_o* exception,
                                              OrvexEngine_Object_o* context, const MethodInfo*) {
  OrvexEngine_DebugLogHandler_Internal_LogException(nullptr, exception, context, nullptr);
}

// Debug: every call is an interface call on the one logger.

void OrvexEngine_Debug_cctor(TravikObject*, const MethodInfo* method) {
  OrvexEngine_Debug_cctor_ResolveUsages();
  auto* handler = reinterpret_cast<OrvexEngine_DebugLogHandler_o*>(travik_object_new(OrvexEngine_Debug_cctor_use_handlerClass));
  // The handler is built first because the logger's constructor takes it, and the logger is stored
  // only once both are ready.
  OrvexEngine_DebugLogHandler_ctor(handler, nullptr);
  auto* logger = reinterpret_cast<OrvexEngine_Logger_o*>(travik_object_new(OrvexEngine_Debug_cctor_use_loggerClass));
  OrvexEngine_Logger_ctor(logger, handler, nullptr);
  static_cast<OrvexEngine_Debug_StaticFields*>(method->klass->staticFields)->s_Logger = logger;
}

TravikObject* OrvexEngine_Debug_get_logger(TravikObject*, const MethodInfo*) {
  OrvexEngine_Debug_Log_ResolveUsages();
  return LoggerOf();
}

void OrvexEngine_Debug_DrawLine(TravikObject*, OrvexEngine_Vector3_t start, OrvexEngine_Vector3_t end, OrvexEngine_Color_t color,
                                float duration, const MethodInfo*) {
  // The engine receives addresses of this call's own copies, which are valid only until it
  // returns.
  OrvexEngine_Debug_INTERNAL_CALL_DrawLine(nullptr, &start, &end, &color, duration, true, nullptr);
}

namespace {

// Does no filtering of its own: enabled state and type filter belong to the logger. The usages are
// resolved first because LoggerOf reads one of them.
void LogMessage(int32_t logType, TravikObject* message) {
  OrvexEngine_Debug_Log_ResolveUsages();
  CallInterface(LoggerOf(), OrvexEngine_Debug_Log_use_logMessage, logType, message);
}

void LogWithContext(int32_t logType, TravikObject* message, OrvexEngine_Object_o* context) {
  OrvexEngine_Debug_Log_ResolveUsages();
  CallInterface(LoggerOf(), OrvexEngine_Debug_Log_use_logContext, logType, message, context);
}

}  // namespace

void OrvexEngine_Debug_Log(TravikObject*, TravikObject* message, const MethodInfo*) { LogMessage(kLogTypeLog, message); }
void OrvexEngine_Debug_LogError(TravikObject*, TravikObject* message, const MethodInfo*) { LogMessage(kLogTypeError, message); }
void OrvexEngine_Debug_LogError_Context(TravikObject*, TravikObject* message, OrvexEngine_Object_o* context, const MethodInfo*) {
  LogWithContext(kLogTypeError, message, context);
}
void OrvexEngine_Debug_LogWarning(TravikObject*, TravikObject* message, const MethodInfo*) { LogMessage(kLogTypeWarning, message); }
void OrvexEngine_Debug_LogWarning_Context(TravikObject*, TravikObject* message, OrvexEngine_Object_o* context, const MethodInfo*) {
  LogWithContext(kLogTypeWarning, message, context);
}
void OrvexEngine_Debug_LogException(TravikObject*, System_Exception_o* exception, const MethodInfo*) {
  OrvexEngine_Debug_LogException_Context(nullptr, exception, nullptr, nullptr);
}
void OrvexEngine_Debug_LogException_Context(TravikObject*, System_Exception_o* exception, OrvexEngine_Object_o* context,
                                            const MethodInfo*) {
  OrvexEngine_Debug_Log_ResolveUsages();
  // Goes to the logger's exception method, not its message method, so the handler gets the
  // exception object itself rather than its text.
  CallInterface(LoggerOf(), OrvexEngine_Debug_Log_use_logException, exception, context);
}

void OrvexEngine_MonoBehaviour_print(TravikObject*, TravikObject* message, const MethodInfo*) {
  OrvexEngine_Debug_Log(nullptr, message, nullptr);
}
