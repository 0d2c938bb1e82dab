#include "Runtime/Foundation/Logging/LogAssert.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <new>
#include <set>

#include "Runtime/Foundation/Base/RuntimeStatic.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace {
// The hook and the stack-trace type are set during start-up and read by every thread that reports;
// atomics keep those reads defined without a lock on the report path.
std::atomic<LogPreprocessHook> gPreprocessHook{nullptr};
std::atomic<int> gStackTraceLogType{kStackTraceLogScriptOnly};
// constinit: zero-initialised with the image, so it exists before any static initialiser reports.
constinit thread_local bool tReporting = false;

// Set while a report runs on this thread; the flag is cleared on every path out.
class ReportingScope {
 public:
  ReportingScope() { tReporting = true; }
  ~ReportingScope() { tReporting = false; }
  ReportingScope(const ReportingScope&) = delete;
  ReportingScope& operator=(const ReportingScope&) = delete;
};

// The console's memory of what it printed: a message printed kRepeatsPrinted times (the same text from the
// same file and line) is counted rather than printed, with a line at its 10,000th, 100,000th, ... copy, so a
// fault that reports every frame cannot fill the disk. The log callbacks still get every copy. Keys share
// 256 slots by their hash; a message that takes another's slot starts its count again.
constexpr uint64_t kRepeatsPrinted = 1000;
constexpr int kRepeatSlots = 256;
struct RepeatSlot {
  uint64_t key;
  uint64_t count;
};
constinit RepeatSlot gRepeatSlots[kRepeatSlots] = {};

Mutex& RepeatMutex() {
  alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
  static Mutex* mutex = new (storage) Mutex();
  return *mutex;
}

uint64_t RepeatKey(const char* message, const char* file, int line) {
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const char* text) {
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) h = (h ^ *c) * 1099511628211ull;
    h = (h ^ 0xffu) * 1099511628211ull;
  };
  mix(message);
  mix(file);
  h = (h ^ static_cast<uint32_t>(line)) * 1099511628211ull;
  return h | 1;  // 0 marks a free slot
}

// How many times this message reached the console, this one included.
uint64_t CountPrinted(const char* message, const char* file, int line) {
  const uint64_t key = RepeatKey(message, file, line);
  Mutex::AutoLock lock(RepeatMutex());
  RepeatSlot& slot = gRepeatSlots[key % kRepeatSlots];
  if (slot.key != key) slot = RepeatSlot{key, 0};
  return ++slot.count;
}

bool IsPowerOfTenTimesRepeats(uint64_t count) {
  if (count % kRepeatsPrinted != 0) return false;
  for (count /= kRepeatsPrinted; count % 10 == 0; count /= 10) {
  }
  return count == 1;
}

void ConsoleLevelPrintf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ConsoleLevelPrintf(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ConsoleVPrintf(level, format, args);
  va_end(args);
}

// The message with its printed stack trace, built without touching the heap for ordinary reports: the
// report runs when the memory manager itself has failed, and a heap failure here would only be
// dropped as a re-entered report.
class PrintedText {
 public:
  PrintedText(const char* message, const char* strippedStackTrace) {
    if (strippedStackTrace == nullptr) {
      m_Text = message;
      return;
    }
    const size_t messageLength = std::strlen(message);
    const size_t traceLength = std::strlen(strippedStackTrace);
    const size_t total = messageLength + 1 + traceLength;
    char* buffer = m_Local;
    size_t capacity = sizeof(m_Local) - 1;
    if (total > capacity) {
      m_Heap = static_cast<char*>(AllocateWithLabel(total + 1, 16, kMemLog, 0, __FILE__, __LINE__));
      if (m_Heap != nullptr) {
        buffer = m_Heap;
        capacity = total;
      }
    }
    // Without a heap block the text is cut to the local buffer rather than lost.
    size_t used = messageLength < capacity ? messageLength : capacity;
    std::memcpy(buffer, message, used);
    if (used < capacity) buffer[used++] = '\n';
    const size_t traceUsed = traceLength < capacity - used ? traceLength : capacity - used;
    std::memcpy(buffer + used, strippedStackTrace, traceUsed);
    buffer[used + traceUsed] = '\0';
    m_Text = buffer;
  }
  ~PrintedText() {
    if (m_Heap != nullptr) FreeWithLabel(m_Heap, kMemLog);
  }
  PrintedText(const PrintedText&) = delete;
  PrintedText& operator=(const PrintedText&) = delete;

  const char* c_str() const { return m_Text; }

 private:
  const char* m_Text = "";
  char* m_Heap = nullptr;
  char m_Local[1024];
};

void DispatchWhileReporting(const char* message, const char* stackTrace, const char* strippedStackTrace, int errorNum,
                            const char* file, int line, int mode) {
  assert(tReporting);
  if (message == nullptr) message = "";
  if (file == nullptr) file = "";

  GetGlobalCallbacks().LogMessageCallbacks.Invoke(message, stackTrace != nullptr ? stackTrace : "",
                                                  static_cast<int>(LogTypeForMode(mode)),
                                                  Thread::CurrentThreadIsMainThread());

  const int level = ConsoleLevelForMode(mode);
  const uint64_t copies = CountPrinted(message, file, line);
  if (copies > kRepeatsPrinted) {
    if (IsPowerOfTenTimesRepeats(copies))
      ConsoleLevelPrintf(level, "(reported %llu times, the last %llu not printed: %.200s)\n", static_cast<unsigned long long>(copies),
                         static_cast<unsigned long long>(copies - kRepeatsPrinted), message);
    return;
  }
  const PrintedText printed(message, strippedStackTrace);
  const bool multiLine = std::strchr(printed.c_str(), '\n') != nullptr;
  if (errorNum != 0) {
    if (multiLine)
      ConsoleLevelPrintf(level, "%s \n(Error: %i Filename: %s Line: %i)\n\n", printed.c_str(), errorNum, file, line);
    else
      ConsoleLevelPrintf(level, "%s (Error: %i Filename: %s Line: %i)\n", printed.c_str(), errorNum, file, line);
  } else if (GetStackTraceLogType() != kStackTraceLogNone || (mode & 0x300) != 0) {
    if (multiLine)
      ConsoleLevelPrintf(level, "%s \n(Filename: %s Line: %i)\n\n", printed.c_str(), file, line);
    else
      ConsoleLevelPrintf(level, "%s (Filename: %s Line: %i)\n", printed.c_str(), file, line);
  } else {
    ConsoleLevelPrintf(level, "%s\n", message);
  }
  if (copies == kRepeatsPrinted)
    ConsoleLevelPrintf(level, "(reported %llu times: its further copies are counted, not printed)\n",
                       static_cast<unsigned long long>(kRepeatsPrinted));
}

// LogMessageOnce keys: ordered by instance ID, then mode, then the text bytewise.
struct LogMessageOnceKey {
  EngineString message;
  int mode;
  int instanceID;

  friend bool operator<(const LogMessageOnceKey& a, const LogMessageOnceKey& b) {
    if (a.instanceID != b.instanceID) return a.instanceID < b.instanceID;
    if (a.mode != b.mode) return a.mode < b.mode;
    return a.message.view() < b.message.view();
  }
};
using LogMessageOnceSet =
    std::set<LogMessageOnceKey, std::less<LogMessageOnceKey>, LabelledStlAllocator<LogMessageOnceKey, kMemUtility>>;

// Any thread may report once, so the set is guarded. The lock lives in static storage that is never
// destroyed: reports can arrive from static destructors after this unit's own statics are gone.
Mutex& LogMessageOnceMutex() {
  alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
  static Mutex* mutex = new (storage) Mutex();
  return *mutex;
}
// Created when the static initialisers run and destroyed with their clean-ups; until it exists every
// message is reported. Its contents are guarded by LogMessageOnceMutex.
constinit RuntimeStatic<LogMessageOnceSet> gLogMessages(kMemUtility, 16);
struct RegisterLogMessages {
  RegisterLogMessages() { gLogMessages.Initialize("Logging", "LogMessages", kRuntimeStaticCreateAtStartup, 0); }
} gRegisterLogMessages;

// The floor below hands this report its reports (the memory system's among them) from the moment the
// program loads; the player and every test program link this unit, so all of them have it.
struct InstallReportSink {
  InstallReportSink() { SetReportSink(&ReportLogMessage); }
} gInstallReportSink;
}  // namespace

LogType LogTypeForMode(int mode) {
  if (mode & 0x20000) return kLogTypeException;
  if (mode & 0x102951) return kLogTypeError;
  if (mode & 0x200002) return kLogTypeAssert;
  if (mode & 0x1280) return kLogTypeWarning;
  return kLogTypeLog;
}

int ConsoleLevelForMode(int mode) {
  if (mode & 0x404) return kConsoleLevelLog;
  if (mode & 0x280) return kConsoleLevelWarning;
  if (mode & 0x200002) return kConsoleLevelAssert;
  return kConsoleLevelError;
}

void SetLogPreprocessHook(LogPreprocessHook hook) { gPreprocessHook.store(hook, std::memory_order_release); }

void ConsolePrintLongText(const char* text, int maxLength) {
  if (text == nullptr) return;
  // -1 asks for the console's line limit; other non-positive lengths would never advance.
  const size_t pieceLength = maxLength > 0 ? static_cast<size_t>(maxLength) : 1023;
  char local[1024];
  char* piece = local;
  if (pieceLength >= sizeof(local)) {
    piece = static_cast<char*>(AllocateWithLabel(pieceLength + 1, 16, kMemLog, 0, __FILE__, __LINE__));
    if (piece == nullptr) return;  // the manager has reported the failure
  }
  const char* p = text;
  while (*p == '\r' || *p == '\n') ++p;
  while (*p != '\0') {
    const size_t lineLength = std::strcspn(p, "\r\n");
    for (size_t done = 0; done < lineLength; done += pieceLength) {
      const size_t n = lineLength - done < pieceLength ? lineLength - done : pieceLength;
      std::memcpy(piece, p + done, n);
      piece[n] = '\0';
      ConsolePrintf("%s\n", piece);
    }
    p += lineLength;
    while (*p == '\r' || *p == '\n') ++p;
  }
  if (piece != local) FreeWithLabel(piece, kMemLog);
}

void SetStackTraceLogType(int type) {
  assert(type >= kStackTraceLogNone && type <= kStackTraceLogFull);
  gStackTraceLogType.store(type, std::memory_order_relaxed);
}
int GetStackTraceLogType() { return gStackTraceLogType.load(std::memory_order_relaxed); }

void FormatAndDispatchLogMessage(const char* message, const char* stackTrace, const char* strippedStackTrace,
                                 int errorNum, const char* file, int line, int mode, int /*instanceID*/,
                                 int /*identifier*/, void* /*extra*/) {
  // A report raised while this thread is reporting (by a log callback, or an allocation failing inside
  // the report) is dropped rather than recursing.
  if (tReporting) return;
  const ReportingScope scope;
  DispatchWhileReporting(message, stackTrace, strippedStackTrace, errorNum, file, line, mode);
}

void ReportLogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID,
                      int /*identifier*/, void* /*extra*/) {
  // The guard already covers the pre-processing hook: copying the texts for it may fail to allocate,
  // and that failure's report would otherwise call the hook again, without end.
  if (tReporting) return;
  const ReportingScope scope;
  if (message == nullptr) message = "";
  if (file == nullptr) file = "";

  const LogPreprocessHook hook = gPreprocessHook.load(std::memory_order_acquire);
  if (hook == nullptr) {
    // Both stack traces are given and empty, so the printed text always ends in a newline.
    DispatchWhileReporting(message, "", "", errorNum, file, line, mode);
    return;
  }
  EngineString stackTrace;
  EngineString strippedStackTrace;
  EngineString fileCopy;
  int hookLine = line;
  bool preprocessed = false;
  try {
    const EngineString messageCopy(message);
    fileCopy = file;
    hook(messageCopy, stackTrace, strippedStackTrace, errorNum, fileCopy, hookLine, mode, instanceID);
    preprocessed = true;
  } catch (const std::bad_alloc&) {
    // A report must not throw into its caller, which may be the memory manager itself: the message
    // goes out without what the hook would have attached.
  }
  if (!preprocessed) {
    DispatchWhileReporting(message, "", "", errorNum, file, line, mode);
    return;
  }
  if (GetStackTraceLogType() == kStackTraceLogNone) {
    stackTrace.clear();
    strippedStackTrace.clear();
  }
  DispatchWhileReporting(message, stackTrace.c_str(), strippedStackTrace.c_str(), errorNum, fileCopy.c_str(), hookLine,
                         mode);
}

void LogMessageOnce(const EngineString& message, int mode, int instanceID) {
  // The report would be dropped as re-entered; recording the key now would silence it for good.
  if (tReporting) return;
  {
    Mutex::AutoLock lock(LogMessageOnceMutex());
    try {
      LogMessageOnceSet* set = gLogMessages.GetIfCreated();
      if (set != nullptr && !set->insert({message, mode, instanceID}).second) return;
    } catch (const std::bad_alloc&) {
      // The key could not be stored; reporting it again later beats losing this report.
    }
  }
  // Reported outside the lock: the console and the log callbacks may be slow or log once themselves.
  ReportLogMessage(message.c_str(), 0, "", 0, mode, instanceID, 0, nullptr);
}

void ClearLogMessageOnceSet() {
  Mutex::AutoLock lock(LogMessageOnceMutex());
  if (LogMessageOnceSet* set = gLogMessages.GetIfCreated()) set->clear();
}

void ClearConsoleRepeatCounts() {
  Mutex::AutoLock lock(RepeatMutex());
  for (RepeatSlot& slot : gRepeatSlots) slot = RepeatSlot{0, 0};
}
