#pragma once
// A fresh folder under /tmp for one test, removed with everything in it afterwards, and helpers to put
// files there and to see which of them the process holds open.
#include <dirent.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

class TemporaryFolder {
 public:
  // A threadsafe death test runs the test again in a child process up to the statement that ends it, and
  // that child dies past every destructor: its folders carry its parent's process ID in their names, and
  // the parent removes them with its own.
  explicit TemporaryFolder(const char* prefix = "orvex_files_") {
    const bool deathTestChild = !GTEST_FLAG_GET(internal_run_death_test).empty();
    m_ChildPrefix = prefix + std::to_string(deathTestChild ? getppid() : getpid()) + "_";
    std::string pattern = "/tmp/" + (deathTestChild ? m_ChildPrefix : std::string(prefix)) + "XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) m_Path = pattern;
  }
  ~TemporaryFolder() {
    if (!m_Path.empty()) nftw(m_Path.c_str(), &Remove, 16, FTW_DEPTH | FTW_PHYS);
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return;
    if (DIR* folders = opendir("/tmp")) {
      std::set<std::string> children;
      while (dirent* entry = readdir(folders))
        if (std::string(entry->d_name).compare(0, m_ChildPrefix.size(), m_ChildPrefix) == 0)
          children.insert(std::string("/tmp/") + entry->d_name);
      closedir(folders);
      for (const std::string& child : children) nftw(child.c_str(), &Remove, 16, FTW_DEPTH | FTW_PHYS);
    }
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  bool IsValid() const { return !m_Path.empty(); }
  const std::string& Path() const { return m_Path; }
  std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

  // The names (relative to the folder) of the files this process has open inside it.
  std::set<std::string> OpenFiles() const {
    std::set<std::string> names;
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return names;
    const std::string prefix = m_Path + "/";
    while (dirent* entry = readdir(fds)) {
      char target[4096];
      const std::string link = std::string("/proc/self/fd/") + entry->d_name;
      const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
      if (n <= 0) continue;
      target[n] = '\0';
      const std::string text(target);
      if (text.compare(0, prefix.size(), prefix) == 0) names.insert(text.substr(prefix.size()));
    }
    closedir(fds);
    return names;
  }

 private:
  static int Remove(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

  std::string m_Path;
  std::string m_ChildPrefix;
};

inline bool WriteWholeFile(const std::string& path, const std::string& contents) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  return std::fclose(file) == 0 && ok;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::string contents;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "<missing>";
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) contents.append(buffer, n);
  std::fclose(file);
  return contents;
}
