/*
 * Installs a console hook that formats each message and appends it to the live capture, which the
 * static hook finds through a shared atomic pointer. Hook and readers lock the same mutex, so
 * other threads may print meanwhile. Captures must not overlap: a second one takes over the
 * pointer, and the end of either clears pointer and hook for both.
 */
#pragma once
// Captures console output with its levels while in scope, so tests can pin what a report printed.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"

class LogCapture {
 public:
  struct Entry {
    int level;
    std::string text;
  };

  LogCapture() {
    // A message already repeated past the console's print limit would otherwise not reach the
    // hook.
    ClearConsoleRepeatCounts();
    s_Current = this;
    SetConsoleHook(&Hook);
  }
  ~LogCapture() {
    SetConsoleHook(nullptr);
    s_Current = nullptr;
  }

  std::vector<Entry> Entries() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Entries;
  }
  std::string All() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::string all;
    for (const Entry& e : m_Entries) all += e.text;
    return all;
  }
  // All takes the lock, and the mutex is not recursive, so none is taken here. The texts are
  // searched joined together, so a match may span two entries, unlike in LevelOf.
  bool Contains(const std::string& text) const { return All().find(text) != std::string::npos; }
  // The level of the first entry that contains text, or -1.
  int LevelOf(const std::string& text) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const Entry& e : m_Entries)
      if (e.text.find(text) != std::string::npos) return e.level;
    return -1;
  }

 private:
  static int Hook(int level, const char* format, va_list args) {
    char buffer[65536];
    // Longer output is cut to 65535 characters.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (LogCapture* current = s_Current) {
      std::lock_guard<std::mutex> lock(current->m_Mutex);
      current->m_Entries.push_back({level, buffer});
    }
    return 0;
  }

  static inline std::atomic<LogCapture*> s_Current{nullptr};
  mutable std::mutex m_Mutex;
  std::vector<Entry> m_Entries;
};
