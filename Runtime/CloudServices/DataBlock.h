#pragma once
// A block of events that share one session header, and its folder in the archive: "e" holds one line
// per event ("(flags)" before the text of an event with flags), "s" the header as it is, and "d" marks a
// block that was sent but whose folder could not be deleted. The folder's name is the block's time ID
// and a hash of its header.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CloudServices/CloudTypes.h"

namespace OrvexEngine::CloudWebService {

class DataProducer;

struct DeleteDiagnostics {
  bool folderLocked = false;
  bool eventsDeleted = false;
  bool eventsLocked = false;
  bool sessionDeleted = false;
  bool sessionLocked = false;
};

class DataBlock {
 public:
  DataBlock() = default;
  ~DataBlock() { Reset(); }
  DataBlock(const DataBlock&) = delete;
  DataBlock& operator=(const DataBlock&) = delete;

  // Folder name, header and events cleared (dropping the events' references), flags and times cleared.
  void Reset();
  // Appends with a reference; marks the block dirty.
  void AppendEvent(CloudEvent* event);
  // Drops the first count events; dirty when there were any.
  void RemoveFirstEvents(size_t count);
  // The time ID from the wall clock and the process-wide counter, when it is still 0.
  void StampTimeID();

  // Writes "e" and "s"; clears dirty on success.
  bool WriteToDisk();
  // Replaces the events (and the header, when "s" has content) with the folder's; buffer is the chunk
  // buffer of the reads.
  bool LoadFromDisk(const std::string& folderName, char* buffer, size_t bufferSize);
  // True when the folder is gone afterwards; the diagnostics say what failed otherwise.
  bool DeleteFolder(const std::string& folderName);
  void MarkDispatched(const std::string& folderName);
  bool IsMarkedDispatched(const std::string& folderName) const;
  std::string FolderPath(const std::string& folderName) const;

  // "%llu.%08x" of the time ID and the header's hash.
  static std::string MakeFolderName(uint64_t timeID, const std::string& header);
  // One line of "e", with its "\n".
  static void AppendEventLine(const CloudEvent& event, std::string& out);
  // The events of a line; false for an empty line.
  static CloudEvent* ParseEventLine(const char* line, size_t length);

  std::string baseFolder;
  std::string folderName;
  DataProducer* owner = nullptr;
  std::string header;
  std::vector<CloudEvent*> events;
  bool inUse = false;
  bool dirty = false;
  bool held = false;
  // Set by the main thread's flush timer, read by the worker.
  std::atomic<bool> timerArmed{false};
  std::atomic<bool> timerFired{false};
  uint64_t timeID = 0;
  uint16_t index = 0;
  uint32_t creationSecond = 0;
  uint16_t creationCounter = 0;
  DeleteDiagnostics deleteDiagnostics;
};

// The wall-clock second and the process-wide 16-bit counter a new block is stamped with; a test may
// fix the second.
uint32_t CloudWallClockSecond();
void SetCloudWallClockForTests(int64_t second);  // negative: the real clock

}  // namespace OrvexEngine::CloudWebService
