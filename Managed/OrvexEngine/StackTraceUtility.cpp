// The stack-trace text of the engine's log: managed frames as "Namespace.Type:Method(Arg, Arg)" lines,
// the text of an exception chain (innermost frames first, a "Rethrow as" line before each outer
// exception's frames, then the frames of the current stack), and the clean-up of stack text before a
// log entry stores it.
//
// Frames come from the runtime's walk of the native stack; it knows no source files, so no frame gets a
// location part here. The clean-up still reads the location form of runtime-written lines
// ("  at Type.Method (Args) [0x00000] in file:line").
#include <string>
#include <string_view>
#include <vector>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "ValueHelpers.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"
#include "vm/StackTrace.h"
#include "vm/String.h"

using namespace orvex_engine;

namespace {

using Text = std::u16string;

Text U(const char* ascii) { return Text(ascii, ascii + std::char_traits<char>::length(ascii)); }
Text FromString(TravikString* s) { return s == nullptr ? Text() : Text(TravikStringChars(s), static_cast<size_t>(s->length)); }
TravikString* ToString(const Text& text) { return travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(text.size())); }

bool StartsWith(const Text& text, const Text& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }
bool EndsWith(const Text& text, const Text& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
void ReplaceAll(Text& text, const Text& what, const Text& with) {
  for (size_t at = text.find(what); at != Text::npos; at = text.find(what, at + with.size())) text.replace(at, what.size(), with);
}
Text Trimmed(const Text& text) {
  const Text blanks = u" \t\r\n\v\f";
  const size_t first = text.find_first_not_of(blanks);
  if (first == Text::npos) return Text();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The fixed texts; frames, locations and the clean-up agree on them.
const char16_t kNamespaceSeparator[] = u".";
const char16_t kTypeMethodSeparator[] = u":";
const char16_t kArgumentSeparator[] = u", ";
const char16_t kLocationOpener[] = u" (at ";
const char16_t kLineTerminator[] = u"\n";
const char16_t kRethrowPrefix[] = u"Rethrow as ";
const char16_t kUnmanagedFrameMarker[] = u"(wrapper managed-to-native)";
const char16_t kCoroutineStartFrame[] = u"OrvexEngine.SetupCoroutine";
const char16_t kLocationMarker[] = u" (at";
const char16_t* const kWrapperMarkers[] = {u"(wrapper remoting-invoke-with-check)", u"(wrapper delegate-invoke)",
                                           u"<unknown method>"};
const char16_t kOpeningBracket[] = u"[";
const char16_t kClosingBracket[] = u"]";
const char16_t kCallPrefix[] = u"at ";
const char16_t kOffsetOpener[] = u"[0x";
const char16_t kUnknownFileSuffix[] = u" in <filename unknown>:0";
const char16_t kFileMarker[] = u"  in ";
// The frames log calls pass through, which get no location of their own.
const char16_t* const kSystemTypePrefixes[] = {u"OrvexEngine.DebugLogHandler:", u"OrvexEngine.Logger:", u"OrvexEngine.Debug:",
                                               u"OrvexEngine.StackTraceUtility:", u"OrvexEngine.Application:CallLogCallback",
                                               u"OrvexEngine.Assertions.Assert:"};

Text FrameText(const MethodInfo* method) {
  Text line;
  const TravikClass* type = method->klass;
  if (type->namespaceName != nullptr && type->namespaceName[0] != '\0') line += U(type->namespaceName) + kNamespaceSeparator;
  line += U(type->name) + kTypeMethodSeparator + U(method->name) + u"(";
  const uint32_t count = travik_method_get_param_count(method);
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) line += kArgumentSeparator;
    line += U(travik_class_get_name(travik_class_from_type(travik_method_get_param(method, i))));
  }
  return line + u")" + kLineTerminator;
}

// Frames innermost first; a frame without method or declaring type is skipped.
Text FormattedStackTrace(const std::vector<const MethodInfo*>& frames) {
  Text text;
  text.reserve(255);
  for (const MethodInfo* method : frames)
    if (method != nullptr && method->klass != nullptr) text += FrameText(method);
  return text;
}

bool IsUtilityFrame(const MethodInfo* method) {
  return method != nullptr && method->klass != nullptr && std::string_view(method->klass->name) == "StackTraceUtility" &&
         std::string_view(method->klass->namespaceName) == "OrvexEngine";
}

// The calling thread's managed stack, innermost first, without the utility's own frames.
std::vector<const MethodInfo*> CurrentFrames() {
  const travik::vm::StackTrace::Frames& outermostFirst = travik::vm::StackTrace::GetCurrentFrames();
  std::vector<const MethodInfo*> frames(outermostFirst.rbegin(), outermostFirst.rend());
  size_t skipped = 0;
  while (skipped < frames.size() && IsUtilityFrame(frames[skipped])) ++skipped;
  frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(skipped));
  return frames;
}

std::vector<const MethodInfo*> ExceptionFrames(const System_Exception_o* exception) {
  std::vector<const MethodInfo*> frames;
  if (exception->trace == nullptr) return frames;
  const auto* methods = static_cast<const MethodInfo* const*>(TravikArrayElements(exception->trace));
  frames.assign(methods, methods + exception->trace->length);
  return frames;
}

// "ClassName: message", or the class name alone when the message is empty or blank.
Text MessagePart(const System_Exception_o* exception) {
  Text part = U(exception->klass->name);
  const Text message = FromString(exception->message);
  if (!Trimmed(message).empty()) part += u": " + message;
  return part;
}

bool IsSystemLine(const Text& line) {
  for (const char16_t* prefix : kSystemTypePrefixes)
    if (StartsWith(line, prefix)) return true;
  return false;
}

}  // namespace

void OrvexEngine_StackTraceUtility_cctor(TravikObject*, const MethodInfo* method) {
  static_cast<OrvexEngine_StackTraceUtility_StaticFields*>(method->klass->staticFields)->projectFolder = ToString(Text());
}

void OrvexEngine_StackTraceUtility_SetProjectFolder(TravikObject*, TravikString* folder, const MethodInfo*) {
  OrvexEngine_StackTraceUtility_SetProjectFolder_ResolveUsages();
  TravikClass* utility = OrvexEngine_StackTraceUtility_SetProjectFolder_use_utilityClass;
  travik::vm::Runtime::RunStaticConstructor(utility);
  static_cast<OrvexEngine_StackTraceUtility_StaticFields*>(utility->staticFields)->projectFolder = folder;
}

TravikString* OrvexEngine_StackTraceUtility_ExtractStackTrace(TravikObject*, const MethodInfo*) {
  return ToString(FormattedStackTrace(CurrentFrames()));
}

void OrvexEngine_StackTraceUtility_ExtractStringFromExceptionInternal(TravikObject*, TravikObject* exceptiono,
                                                                     TravikString** message, TravikString** stackTrace,
                                                                     const MethodInfo*) {
  OrvexEngine_StackTraceUtility_ExtractStringFromExceptionInternal_ResolveUsages();
  if (exceptiono == nullptr)
    travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "ArgumentException", "ExtractStringFromException called with null exception"));
  if (!IsInstanceOf(exceptiono, OrvexEngine_StackTraceUtility_ExtractStringFromExceptionInternal_use_exceptionClass))
    travik::vm::Exception::Raise(
        travik::vm::Exception::Get("System", "ArgumentException", "ExtractStringFromException called with an exception that was not of type Exception"));
  auto* outer = reinterpret_cast<System_Exception_o*>(exceptiono);
  const Text outerTrace = FormattedStackTrace(ExceptionFrames(outer));
  Text builder;
  builder.reserve(outerTrace.empty() ? 512 : outerTrace.size() * 2);
  Text messageText;
  Text trace;
  for (System_Exception_o* e = outer; e != nullptr; e = e->innerException) {
    const Text own = FormattedStackTrace(ExceptionFrames(e));
    trace = trace.empty() ? own : own + kLineTerminator + trace;
    const Text part = MessagePart(e);
    messageText = part;
    if (e->innerException != nullptr) trace = kRethrowPrefix + part + kLineTerminator + trace;
  }
  builder += trace + kLineTerminator + FormattedStackTrace(CurrentFrames());
  *message = ToString(messageText);
  *stackTrace = ToString(builder);
}

bool OrvexEngine_StackTraceUtility_IsSystemStacktraceType(TravikObject*, TravikObject* name, const MethodInfo*) {
  OrvexEngine_StackTraceUtility_IsSystemStacktraceType_ResolveUsages();
  if (name == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (name->klass != OrvexEngine_StackTraceUtility_IsSystemStacktraceType_use_stringClass)
    travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "InvalidCastException", "Specified cast is not valid."));
  return IsSystemLine(FromString(reinterpret_cast<TravikString*>(name)));
}

TravikString* OrvexEngine_StackTraceUtility_PostprocessStacktrace(TravikObject*, TravikString* oldString,
                                                                 bool stripEngineInternalInformation, const MethodInfo*) {
  OrvexEngine_StackTraceUtility_PostprocessStacktrace_ResolveUsages();
  if (oldString == nullptr) return ToString(Text());
  TravikClass* utility = OrvexEngine_StackTraceUtility_PostprocessStacktrace_use_utilityClass;
  travik::vm::Runtime::RunStaticConstructor(utility);
  const Text folder = FromString(static_cast<OrvexEngine_StackTraceUtility_StaticFields*>(utility->staticFields)->projectFolder);
  // The class library refuses to replace an empty text: the engine sets the folder first.
  if (folder.empty())
    travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "ArgumentException", "String cannot be of zero length.\nParameter name: oldValue"));
  const Text source = FromString(oldString);
  std::vector<Text> lines;
  for (size_t at = 0;;) {
    const size_t end = source.find(u'\n', at);
    lines.push_back(Trimmed(source.substr(at, end == Text::npos ? Text::npos : end - at)));
    if (end == Text::npos) break;
    at = end + 1;
  }
  Text out;
  out.reserve(source.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    Text line = lines[i];
    if (line.empty() || line[0] == u'\n' || StartsWith(line, kUnmanagedFrameMarker)) continue;
    if (stripEngineInternalInformation && StartsWith(line, kCoroutineStartFrame)) break;
    if (stripEngineInternalInformation && i + 1 < lines.size() && IsSystemLine(line)) {
      if (IsSystemLine(lines[i + 1])) continue;
      const size_t marker = line.find(kLocationMarker);
      if (marker != Text::npos) line = line.substr(0, marker);
    }
    bool wrapper = false;
    for (const char16_t* marker : kWrapperMarkers) wrapper = wrapper || line.find(marker) != Text::npos;
    if (wrapper) continue;
    if (stripEngineInternalInformation && StartsWith(line, kOpeningBracket) && EndsWith(line, kClosingBracket)) continue;
    if (StartsWith(line, kCallPrefix)) line = line.substr(std::char_traits<char16_t>::length(kCallPrefix));
    const size_t opener = line.find(kOffsetOpener);
    if (opener != Text::npos) {
      const size_t closer = line.find(kClosingBracket, opener);
      if (closer != Text::npos && closer > opener) line.erase(opener, closer - opener + 1);
    }
    ReplaceAll(line, kUnknownFileSuffix, Text());
    ReplaceAll(line, folder, Text());
    ReplaceAll(line, u"\\", u"/");
    const size_t file = line.rfind(kFileMarker);
    if (file != Text::npos) {
      line.replace(file, std::char_traits<char16_t>::length(kFileMarker), kLocationOpener);
      line += u")";
    }
    out += line + kLineTerminator;
  }
  return ToString(out);
}
