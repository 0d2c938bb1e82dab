/*
 * Keeps two logs, full call text and bare names, in step under one mutex, so an index means the
 * same call in both.
 */
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

void RecordingGfxDevice::Record(const char* name, std::string arguments) const {
  Mutex::AutoLock lock(m_Mutex);
  m_Names.emplace_back(name);
  m_Calls.push_back(std::string(name) + "(" + arguments + ")");
}

std::vector<std::string> RecordingGfxDevice::GetCalls() const {
  Mutex::AutoLock lock(m_Mutex);
  // The copy is made before the lock is released, so later recording cannot disturb it.
  return m_Calls;
}

std::vector<std::string> RecordingGfxDevice::GetCallNames() const {
  Mutex::AutoLock lock(m_Mutex);
  return m_Names;
}

void RecordingGfxDevice::ClearCalls() {
  Mutex::AutoLock lock(m_Mutex);
  m_Calls.clear();
  m_Names.clear();
}
