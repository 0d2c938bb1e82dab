#include "Runtime/CloudServices/DataBlock.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Runtime/Foundation/Base/SpookyHash.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileOperations.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace OrvexEngine::CloudWebService {

namespace {

// Bit 8 of the flags keeps the archive out of the device backup.
constexpr uint32_t kArchiveFileFlags = 10;

std::atomic<int64_t> gFixedSecond{-1};
std::atomic<uint16_t> gCreationCounter{0};

// Created when missing, flagged, opened for reading and writing.
bool OpenForRewrite(const std::string& path, FileAccessor& file) {
  CreateFileAtPath(path.c_str());
  FileEntry(path.c_str()).SetFileFlags(kArchiveFileFlags, kArchiveFileFlags);
  return file.OpenPath(path.c_str(), kFileOpenReadWrite, 1);
}

// Replaces the file's content with the bytes; false when it cannot be opened or written.
bool RewriteFile(const std::string& path, const std::string& bytes) {
  FileAccessor file;
  if (!OpenForRewrite(path, file)) return false;
  uint64_t written = 0;
  bool ok = bytes.empty() || (file.Write(bytes.size(), bytes.data(), written) && written == bytes.size());
  // Reading and writing keeps the old content: a shorter rewrite must not leave its tail behind.
  ok = file.SetFileLength(bytes.size()) && ok;
  file.Close();
  return ok;
}

bool DeleteFileEntry(const std::string& path, bool& locked) {
  FileEntry entry(path.c_str());
  if (!entry.Exists() || entry.Delete(false)) return true;
  locked = entry.IsLocked();
  FileAccessor file;
  if (file.OpenPath(path.c_str(), kFileOpenReadWrite, 1)) {
    uint64_t written = 0;
    file.WriteAt(0, 1, "\n", written);
    file.Close();
  }
  return entry.Delete(false);
}

}  // namespace

uint32_t CloudWallClockSecond() {
  const int64_t fixed = gFixedSecond.load(std::memory_order_relaxed);
  return fixed >= 0 ? uint32_t(fixed) : uint32_t(std::time(nullptr));
}

void SetCloudWallClockForTests(int64_t second) { gFixedSecond.store(second, std::memory_order_relaxed); }

void DataBlock::Reset() {
  folderName.clear();
  header.clear();
  for (CloudEvent* event : events) event->Release();
  events.clear();
  inUse = dirty = held = false;
  timerArmed.store(false);
  timerFired.store(false);
  timeID = 0;
  creationSecond = 0;
  creationCounter = 0;
  deleteDiagnostics = DeleteDiagnostics{};
}

void DataBlock::AppendEvent(CloudEvent* event) {
  event->Retain();
  events.push_back(event);
  dirty = true;
}

void DataBlock::RemoveFirstEvents(size_t count) {
  count = std::min(count, events.size());
  if (events.empty()) return;
  for (size_t i = 0; i < count; ++i) events[i]->Release();
  events.erase(events.begin(), events.begin() + ptrdiff_t(count));
  dirty = true;
}

void DataBlock::StampTimeID() {
  if (timeID != 0) return;
  creationSecond = CloudWallClockSecond();
  creationCounter = gCreationCounter.fetch_add(1, std::memory_order_relaxed);
  timeID = uint64_t(creationSecond) * 100000u + creationCounter;
}

std::string DataBlock::MakeFolderName(uint64_t timeID, const std::string& header) {
  uint64_t hash1 = 0x12345678, hash2 = 0x12345678;
  SpookyHash::Hash128(header.data(), header.size(), &hash1, &hash2);
  char name[48];
  std::snprintf(name, sizeof(name), "%llu.%08x", static_cast<unsigned long long>(timeID), uint32_t(hash1));
  return name;
}

std::string DataBlock::FolderPath(const std::string& name) const {
  return std::string(JoinPath(baseFolder, name).c_str());
}

void DataBlock::AppendEventLine(const CloudEvent& event, std::string& out) {
  if (event.flags != 0) {
    char prefix[16];
    std::snprintf(prefix, sizeof(prefix), "(%u)", event.flags);
    out += prefix;
  }
  // Up to the first NUL, as the line format has no way to carry one.
  out.append(event.text.c_str());
  out += '\n';
}

CloudEvent* DataBlock::ParseEventLine(const char* line, size_t length) {
  if (length == 0) return nullptr;
  std::string text(line, length);
  uint32_t flags = 0;
  const size_t close = text.find(')');
  if (text[0] == '(' && close != std::string::npos) {
    unsigned parsed = 0;
    if (std::sscanf(text.c_str(), "(%u)", &parsed) == 1) {
      flags = parsed;
      text.erase(0, close + 1);
    }
  }
  return CloudEvent::Create(std::move(text), flags);
}

bool DataBlock::WriteToDisk() {
  if (folderName.empty()) {
    StampTimeID();
    folderName = MakeFolderName(timeID, header);
  }
  const std::string folder = FolderPath(folderName);
  // One level: the archive folder itself must exist.
  if (!CreateDirectoryAtPath(folder.c_str(), false)) return false;
  std::string lines;
  for (const CloudEvent* event : events) AppendEventLine(*event, lines);
  const bool eventsWritten = RewriteFile(std::string(JoinPath(folder, "e").c_str()), lines) && !events.empty();
  const bool sessionWritten = RewriteFile(std::string(JoinPath(folder, "s").c_str()), header);
  if (!eventsWritten && !sessionWritten) return false;
  dirty = false;
  return true;
}

bool DataBlock::LoadFromDisk(const std::string& name, char* buffer, size_t bufferSize) {
  folderName = name;
  const std::string folder = FolderPath(name);
  bool eventsLoaded = false;
  {
    FileAccessor file;
    if (file.OpenPath(JoinPath(folder, "e").c_str(), kFileOpenRead, 1)) {
      for (CloudEvent* event : events) event->Release();
      events.clear();
      const uint64_t size = file.Size();
      if (buffer != nullptr && bufferSize != 0 && size != 0) {
        std::string carried;
        uint64_t total = 0;
        eventsLoaded = true;
        while (total < size) {
          uint64_t got = 0;
          const uint64_t want = std::min<uint64_t>(bufferSize, size - total);
          if (!file.Read(want, buffer, got) || got == 0) {
            eventsLoaded = false;
            break;
          }
          total += got;
          size_t start = 0;
          for (size_t i = 0; i < got; ++i) {
            if (buffer[i] != '\n') continue;
            carried.append(buffer + start, i - start);
            if (CloudEvent* event = ParseEventLine(carried.data(), carried.size())) {
              events.push_back(event);
            }
            carried.clear();
            start = i + 1;
          }
          // A line that goes on in the next chunk; what follows the last "\n" of the file is dropped.
          carried.append(buffer + start, got - start);
        }
      }
      file.Close();
    }
  }
  bool headerLoaded = false;
  {
    FileAccessor file;
    if (file.OpenPath(JoinPath(folder, "s").c_str(), kFileOpenRead, 1)) {
      const uint64_t size = file.Size();
      if (size != 0) {
        std::string text(size, '\0');
        uint64_t got = 0;
        headerLoaded = file.Read(size, text.data(), got) && got == size;
        if (headerLoaded) header = std::move(text);
      }
      file.Close();
    }
  }
  if (eventsLoaded || headerLoaded) dirty = false;
  return eventsLoaded || headerLoaded;
}

bool DataBlock::DeleteFolder(const std::string& name) {
  deleteDiagnostics = DeleteDiagnostics{};
  const std::string folder = FolderPath(name);
  // A sent block's folder holds its two files: they go by name and the folder after them, which spares
  // every sent block the listing and the probes of a recursive delete. A folder holding anything else
  // takes the general way below.
  FileEntry(JoinPath(folder, "e").c_str()).Delete(false);
  FileEntry(JoinPath(folder, "s").c_str()).Delete(false);
  FileEntry entry(folder.c_str());
  if (entry.Delete(false)) return true;
  if (entry.Exists()) entry.Delete(true);
  if (!entry.IsExistingDirectory()) return true;
  if (entry.Delete(true) || !entry.IsExistingDirectory()) return true;
  if (entry.Exists()) {
    deleteDiagnostics.folderLocked = entry.IsLocked();
    deleteDiagnostics.eventsDeleted =
        DeleteFileEntry(std::string(JoinPath(folder, "e").c_str()), deleteDiagnostics.eventsLocked);
    deleteDiagnostics.sessionDeleted =
        DeleteFileEntry(std::string(JoinPath(folder, "s").c_str()), deleteDiagnostics.sessionLocked);
  }
  return entry.Delete(true);
}

void DataBlock::MarkDispatched(const std::string& name) {
  FileAccessor file;
  if (OpenForRewrite(std::string(JoinPath(FolderPath(name), "d").c_str()), file)) file.Close();
}

bool DataBlock::IsMarkedDispatched(const std::string& name) const {
  return FileEntry(JoinPath(FolderPath(name), "d").c_str()).Exists();
}

}  // namespace OrvexEngine::CloudWebService
