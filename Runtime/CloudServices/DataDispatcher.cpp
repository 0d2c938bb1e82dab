#include "Runtime/CloudServices/DataDispatcher.h"

#include <cinttypes>
#include <cstdio>

#include "Runtime/CloudServices/BatchTexts.h"
#include "Runtime/Foundation/Base/SpookyHash.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Threads/Clock.h"

namespace OrvexEngine::CloudWebService {

namespace {

std::string Decimal(int64_t value) {
  char text[24];
  std::snprintf(text, sizeof(text), "%d", int32_t(value));
  return text;
}

std::string BodyHash(const std::string& body) {
  uint64_t words[2] = {0, 0};
  SpookyHash::Hash128(body.data(), body.size(), &words[0], &words[1]);
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint64_t word : words) {
    for (int i = 0; i < 8; ++i) {
      const uint8_t byte = uint8_t(word >> (8 * i));
      text += kDigits[byte >> 4];
      text += kDigits[byte & 15];
    }
  }
  return text;
}

std::string LastComponent(const char* path) {
  std::string text(path);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

}  // namespace

DataDispatcher::DataDispatcher() { m_Receiver.SetListener(this); }

bool DataDispatcher::Initialize(const std::string& archiveFolder, char* buffer, size_t bufferSize,
                                ICloudJobScheduler* scheduler, IRestClient* client) {
  if (m_State.load() != kCloudUninitialized) return false;
  m_Buffer = buffer;
  m_BufferSize = bufferSize;
  m_Scheduler = scheduler;
  m_BlockInFlight.store(nullptr);
  m_LoadingBlock.Reset();
  m_LoadingBlock.baseFolder = archiveFolder;
  m_ProducingBlockName.clear();
  m_ArchiveFolder = archiveFolder;
  m_Client = client;
  m_Client->SetDownloader(&m_Receiver);
  m_Idle.store(true);
  m_State.store(kCloudStopped);
  return true;
}

bool DataDispatcher::Uninitialize() {
  if (m_State.load() == kCloudUninitialized) return false;
  m_State.store(kCloudUninitialized);
  return true;
}

bool DataDispatcher::Start(const CloudServiceConfig* config) {
  const int32_t state = m_State.load();
  if (state == kCloudUninitialized) return false;
  if (state == kCloudStarted) return true;
  m_Config.store(config);
  m_Client->SetUrl(config->eventUrl);
  m_Client->SetHeader("Accept", "*/*");
  m_Client->SetHeader("Content-Type", "application/json");
  m_State.store(kCloudStarted);
  if (m_BlockInFlight.load() == nullptr) m_Scheduler->ScheduleJob(&DispatchPendingJob, this);
  return true;
}

bool DataDispatcher::Pause() {
  int32_t expected = kCloudStarted;
  return m_State.compare_exchange_strong(expected, kCloudPaused);
}

bool DataDispatcher::Stop() {
  if (!IsRunning()) return false;
  m_State.store(kCloudStopped);
  return true;
}

int32_t DataDispatcher::RetryWait(uint64_t index) const {
  const CloudServiceConfig* config = m_Config.load();
  if (config == nullptr || config->retryIntervals.empty()) return 60;
  return config->retryIntervals[std::min<size_t>(index, config->retryIntervals.size() - 1)];
}

void DataDispatcher::ResetNetworkRetryIndex() {
  m_RetryIndex.store(0);
  if (m_WaitSeconds.load() != 0) m_WaitSeconds.store(RetryWait(0));
}

void DataDispatcher::Update() {
  if (m_State.load() != kCloudStarted) return;
  m_Client->Poll();
  const int32_t wait = m_WaitSeconds.load();
  if (wait != 0 && int64_t(GetMonotonicTimeSeconds() - m_WaitStart.load()) >= wait) {
    m_WaitSeconds.store(0);
    m_Scheduler->ScheduleJob(&SendJob, this);
  }
}

void DataDispatcher::OnDownloaderDone(RestDownloader& downloader) {
  if (!IsRunning()) return;
  if (!downloader.HasFailed()) {
    m_WaitSeconds.store(0);
    m_RetryIndex.store(0);
    m_Scheduler->ScheduleJob(&RequestSucceededJob, this);
    return;
  }
  const CloudServiceConfig* config = m_Config.load();
  const size_t intervals = config != nullptr ? config->retryIntervals.size() : 0;
  uint64_t index = m_RetryIndex.load();
  if (index + 1 < intervals) m_RetryIndex.store(++index);
  m_WaitStart.store(GetMonotonicTimeSeconds());
  m_WaitSeconds.store(RetryWait(index));
}

void DataDispatcher::OnDataBlockStarted(DataBlock& block) { m_ProducingBlockName = block.folderName; }

void DataDispatcher::OnDataBlockReady(DataBlock& block) {
  m_ProducingBlockName.clear();
  if (m_Idle.load()) SendBlock(block);
}

void DataDispatcher::DispatchPendingJob(void* self) { static_cast<DataDispatcher*>(self)->DispatchPending(); }
void DataDispatcher::SendJob(void* self) { static_cast<DataDispatcher*>(self)->Send(); }
void DataDispatcher::RequestSucceededJob(void* self) { static_cast<DataDispatcher*>(self)->OnRequestSucceeded(); }

void DataDispatcher::DispatchPending() {
  while (m_BlockInFlight.load() == nullptr && IsRunning()) {
    DataBlock* block = FindNextArchivedBlock();
    if (block == nullptr) break;
    SendBlock(*block);
  }
  if (m_BlockInFlight.load() == nullptr) {
    m_Idle.store(true);
    m_ContinuousRequests = 0;
  }
}

void DataDispatcher::DeleteStep(const std::string& name) {
  if (!m_LoadingBlock.DeleteFolder(name)) {
    m_Undeletable.insert(name);
  } else {
    m_Undeletable.erase(name);
  }
}

bool DataDispatcher::ListArchive() {
  m_Listing.clear();
  m_ListingPosition = 0;
  dynamic_array<FileEnumerationItem> items(kMemCloudService);
  if (!GetFileSystem().Enumerate(m_ArchiveFolder.c_str(), items, false,
                                 kEnumerateSkipVisibleFiles | kEnumerateSkipHiddenFiles)) {
    return false;
  }
  for (const FileEnumerationItem& item : items) {
    if (item.isDirectory) m_Listing.push_back(ArchiveEntry{LastComponent(item.path), item.modificationTime.ToUnixSeconds()});
  }
  return !m_Listing.empty();
}

DataBlock* DataDispatcher::FindNextArchivedBlock() {
  // The rest of the previous listing first (a folder gone since only fails to load and is passed
  // over), then at most two fresh listings.
  int listings = m_ListingPosition < m_Listing.size() ? -1 : 0;
  for (;;) {
    if (m_ListingPosition >= m_Listing.size()) {
      if (++listings > 2 || !ListArchive()) return nullptr;
    }
    while (m_ListingPosition < m_Listing.size()) {
      if (!IsRunning()) return nullptr;
      const ArchiveEntry entry = m_Listing[m_ListingPosition];
      // The block the producer is filling: nothing more this scan, and it is met again next time.
      if (entry.name == m_ProducingBlockName) return nullptr;
      ++m_ListingPosition;
      const std::string& name = entry.name;
      bool drop = m_Undeletable.count(name) != 0;
      if (!drop) {
        const CloudServiceConfig* config = m_Config.load();
        const int64_t now = int64_t(CloudWallClockSecond());
        if (entry.modified != 0 && entry.modified < now && config != nullptr && config->archiveMaxAgeSeconds != 0 &&
            now - entry.modified > config->archiveMaxAgeSeconds) {
          ++m_ExpiredDropped;
          drop = true;
        }
      }
      if (!drop) drop = m_LoadingBlock.IsMarkedDispatched(name);
      if (!drop) {
        if (m_LoadingBlock.LoadFromDisk(name, m_Buffer, m_BufferSize)) return &m_LoadingBlock;
      }
      DeleteStep(name);
    }
    if (listings < 0) listings = 0;
  }
}

bool DataDispatcher::SendBlock(DataBlock& block) {
  if (!IsRunning()) return false;
  m_Idle.store(false);
  block.inUse = true;
  block.held = true;
  m_BlockInFlight.store(&block);
  if (PrepareRequest(block) != 0) return true;
  block.DeleteFolder(block.folderName);
  ReleaseBlock(block);
  return false;
}

void DataDispatcher::ReleaseBlock(DataBlock& block) {
  block.Reset();
  m_BlockInFlight.store(nullptr);
  m_Idle.store(true);
}

uint64_t DataDispatcher::PrepareRequest(DataBlock& block) {
  const CloudServiceConfig& config = *m_Config.load();
  m_EventsInRequest = block.events.size();
  if (config.maxEventsPerRequest != 0) m_EventsInRequest = std::min<uint64_t>(m_EventsInRequest, uint32_t(config.maxEventsPerRequest));
  if (m_EventsInRequest == 0) return 0;
  if (config.eventsKey.empty()) {
    m_Client->SetUrl(config.eventUrl);
    m_RequestBody = block.events[0]->text;
    m_EventsInRequest = 1;
  } else {
    size_t written = 0;
    m_RequestBody = WriteBatchBody(block, m_EventsInRequest, config.headerKey, config.eventsKey, &written);
    m_FlaggedEvents = written;
  }
  SetBodyHeaders();
  ++m_ContinuousRequests;
  if (config.maxContinuousRequests != 0 && m_ContinuousRequests > uint32_t(config.maxContinuousRequests) &&
      config.continuousRequestPauseSeconds != 0) {
    m_ContinuousRequests = 1;
    m_WaitStart.store(GetMonotonicTimeSeconds());
    m_WaitSeconds.store(config.continuousRequestPauseSeconds);
  } else {
    Send();
  }
  return m_EventsInRequest;
}

void DataDispatcher::SetBodyHeaders() {
  m_RetryCount = 0;
  m_Client->SetHeader("event_count", Decimal(int64_t(m_EventsInRequest)));
  m_Client->SetBody(m_RequestBody.data(), uint32_t(m_RequestBody.size()));
  m_Client->SetHeader("data_block_id", BodyHash(m_RequestBody));
  m_Client->SetHeader("expired_session_dropped", Decimal(m_ExpiredDropped));
  m_ExpiredDropped = 0;
}

void DataDispatcher::Send() {
  ++m_RetryCount;
  m_Client->SetHeader("data_retry_count", Decimal(int64_t(m_RetryCount)));
  m_Client->SetHeader("continuous_request", Decimal(m_ContinuousRequests));
  m_Client->Post();
}

void DataDispatcher::OnRequestSucceeded() {
  if (DataBlock* block = m_BlockInFlight.load()) {
    block->RemoveFirstEvents(m_EventsInRequest);
    if (!IsRunning()) {
      // Stopped while the success was on its way: the rest goes back to the archive.
      if (block->dirty) {
        if (block->events.empty()) {
          block->DeleteFolder(block->folderName);
        } else {
          block->WriteToDisk();
        }
      }
      ReleaseBlock(*block);
      return;
    }
    if (PrepareRequest(*block) != 0) return;
    if (!FinishSentBlock(*block)) return;
  }
  DispatchPending();
}

bool DataDispatcher::FinishSentBlock(DataBlock& block) {
  if (!block.DeleteFolder(block.folderName)) {
    block.MarkDispatched(block.folderName);
    ReportDeleteFailure(block);
    return false;
  }
  ReleaseBlock(block);
  return true;
}

void DataDispatcher::ReportDeleteFailure(DataBlock& block) {
  const CloudServiceConfig& config = *m_Config.load();
  m_Undeletable.insert(block.folderName);
  m_RequestBody = WriteDeleteFailedReport(block, config.headerKey, config.eventsKey);
  m_EventsInRequest = 1;
  ReleaseBlock(block);
  SetBodyHeaders();
  Send();
}

}  // namespace OrvexEngine::CloudWebService
