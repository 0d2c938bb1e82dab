#include "os/Environment.h"

#include <link.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "os/NativeMutex.h"
#include "utils/StringUtils.h"

namespace travik {
namespace os {

namespace {

struct HomeCache {
  NativeMutex mutex;
  std::string folder;
};

HomeCache& Home() {
  static HomeCache cache;
  return cache;
}

struct SlideSearch {
  const std::string* executablePath;
  bool first;
  bool foundPreferred;
  bool foundExecutable;
  intptr_t preferredSlide;
  intptr_t executableSlide;
};

int VisitImage(dl_phdr_info* info, size_t, void* context) {
  SlideSearch* search = static_cast<SlideSearch*>(context);
  const char* name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  const intptr_t slide = static_cast<intptr_t>(info->dlpi_addr);
  if (strstr(name, "VaveDadovadi.dylib") != nullptr) {
    search->foundPreferred = true;
    search->preferredSlide = slide;
  }
  // The loader lists the main program first and with an empty name.
  if (*search->executablePath == name || (search->first && *name == 0)) {
    search->foundExecutable = true;
    search->executableSlide = slide;
  }
  search->first = false;
  return 0;
}

}  // namespace

int32_t Environment::ProcessorCount() { return static_cast<int32_t>(sysconf(_SC_NPROCESSORS_ONLN)); }

std::string Environment::OsVersionText() {
  utsname name;
  if (uname(&name) != 0) return "0.0.0.0";
  return name.release;
}

std::string Environment::GetVariable(const std::string& name) {
  const char* value = getenv(name.c_str());
  if (value == nullptr || !utils::StringUtils::IsValidUtf8(value, strlen(value))) return std::string();
  return value;
}

void Environment::SetVariable(const std::string& name, const std::string& value) {
  if (value.empty())
    unsetenv(name.c_str());
  else
    setenv(name.c_str(), value.c_str(), 1);
}

// The cache is locked: a text written by one thread while another reads it would be torn.
std::string Environment::HomeFolder() {
  HomeCache& cache = Home();
  NativeMutexLock lock(cache.mutex);
  if (cache.folder.empty()) {
    const char* home = getenv("HOME");
    if (home != nullptr) cache.folder = home;
  }
  return cache.folder.empty() ? std::string("/") : cache.folder;
}

std::string Environment::WindowsFolderPath() { return std::string(); }

std::string Path::GetExecutablePath() {
  // readlink does not report the length it needed: a filled buffer means it may have been cut short.
  std::vector<char> buffer(1024);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

intptr_t Image::GetSlide() {
  const std::string executable = Path::GetExecutablePath();
  if (executable.empty()) return 0;
  SlideSearch search = {&executable, true, false, false, 0, 0};
  dl_iterate_phdr(VisitImage, &search);
  if (search.foundPreferred) return search.preferredSlide;
  if (search.foundExecutable) return search.executableSlide;
  return 0;
}

}  // namespace os
}  // namespace travik
