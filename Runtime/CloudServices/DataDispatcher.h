#pragma once
// Sends a handler's event blocks to the configured service: blocks the producer finishes while the
// dispatcher is idle, then every block waiting in the archive. Each request posts one JSON batch with
// headers that count its events, hash its body and count the attempts; a failed post is sent again
// after the configured waits, for as long as it takes. Runs on the handler's worker, except the frame's
// Update and the request's completion, which run on the main thread.
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/CloudServices/DataProducer.h"
#include "Runtime/CloudServices/RestClient.h"

namespace OrvexEngine::CloudWebService {

class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener {
 public:
  DataDispatcher();
  ~DataDispatcher() override = default;

  void OnDataBlockStarted(DataBlock& block) override;
  void OnDataBlockReady(DataBlock& block) override;
  void OnDownloaderDone(RestDownloader& downloader) override;

  bool Initialize(const std::string& archiveFolder, char* buffer, size_t bufferSize, ICloudJobScheduler* scheduler,
                  IRestClient* client);
  bool Uninitialize();
  bool Start(const CloudServiceConfig* config);
  bool Pause();
  bool Stop();
  void ResetNetworkRetryIndex();
  // Main thread, each frame.
  void Update();

  int32_t GetState() const { return m_State.load(); }
  bool IsIdle() const { return m_Idle.load(); }
  int32_t GetWaitSeconds() const { return m_WaitSeconds.load(); }
  uint64_t GetRetryIndex() const { return m_RetryIndex.load(); }

 private:
  static void DispatchPendingJob(void* self);
  static void SendJob(void* self);
  static void RequestSucceededJob(void* self);
  void DispatchPending();
  DataBlock* FindNextArchivedBlock();
  bool ListArchive();
  bool SendBlock(DataBlock& block);
  uint64_t PrepareRequest(DataBlock& block);
  void SetBodyHeaders();
  void Send();
  void OnRequestSucceeded();
  bool FinishSentBlock(DataBlock& block);
  void ReportDeleteFailure(DataBlock& block);
  void ReleaseBlock(DataBlock& block);
  void DeleteStep(const std::string& name);
  bool IsRunning() const {
    const int32_t state = m_State.load();
    return state == kCloudStarted || state == kCloudPaused;
  }
  int32_t RetryWait(uint64_t index) const;

  std::atomic<int32_t> m_State{kCloudUninitialized};
  std::atomic<const CloudServiceConfig*> m_Config{nullptr};
  std::string m_ArchiveFolder;
  ICloudJobScheduler* m_Scheduler = nullptr;
  std::string m_ProducingBlockName;  // worker only
  std::atomic<bool> m_Idle{true};
  char* m_Buffer = nullptr;
  size_t m_BufferSize = 0;
  uint64_t m_EventsInRequest = 0;
  uint64_t m_FlaggedEvents = 0;
  uint64_t m_RetryCount = 0;
  std::atomic<uint64_t> m_RetryIndex{0};
  std::atomic<double> m_WaitStart{0.0};
  std::atomic<int32_t> m_WaitSeconds{0};
  uint32_t m_ContinuousRequests = 0;
  uint32_t m_ExpiredDropped = 0;
  IRestClient* m_Client = nullptr;
  RestDownloader m_Receiver;
  std::string m_RequestBody;
  std::atomic<DataBlock*> m_BlockInFlight{nullptr};
  DataBlock m_LoadingBlock;
  std::set<std::string> m_Undeletable;
  // What is left of the last listing of the archive (worker only): each scan walks it before listing
  // the folder again, so that sending n archived blocks lists the folder about once, not n times.
  struct ArchiveEntry {
    std::string name;
    int64_t modified;
  };
  std::vector<ArchiveEntry> m_Listing;
  size_t m_ListingPosition = 0;
};

}  // namespace OrvexEngine::CloudWebService
