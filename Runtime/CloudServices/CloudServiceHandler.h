/*
 * Gives callers an interface to a cloud session and the class that carries it out. Set the service
 * type first, then call Initialize, then start the event handler and the dispatcher; Update has to
 * run each frame for downloads and timers to advance. An event goes from QueueEvent to the
 * producer, which gathers blocks in the archive folder, and from there to the dispatcher, which
 * posts them. Results of file transfers come back through the listener or, for downloads, through
 * the managed callback.
 */
#pragma once
// One cloud service session: its folders under the persistent data folder, its worker thread, the event
// producer and dispatcher, the REST client the dispatcher posts through, and the queue of server
// downloads into the service folder. Reference counted: the manager holds one reference and every
// managed CloudService object one more.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CloudServices/CloudJobScheduler.h"
#include "Runtime/CloudServices/DataDispatcher.h"
#include "Runtime/CloudServices/DataProducer.h"
#include "Runtime/CloudServices/RestClient.h"

namespace OrvexEngine::CloudWebService {

// Optional receiver of download and restore results.
class CloudServiceListener {
 public:
  // Called from Update once a download has finished, whatever its status, and after the managed
  // callback if there is one.
  virtual void OnFileDownloaded(const std::string& fileName, const std::string& etag, bool changed, int32_t status) = 0;
  // Called on the worker thread, or on the thread that stops the scheduler if the job was still
  // left over then. The text counts only when result is true.
  virtual void OnFileRestored(const std::string& fileName, const std::string& text, bool result) = 0;
  virtual ~CloudServiceListener() = default;
};

// Has no Retain or Release: whoever holds only this interface relies on someone else's reference
// to keep the handler alive.
class ICloudServiceHandler {
 public:
  virtual void SetServiceType(int32_t type) = 0;
  virtual void SetListener(CloudServiceListener* listener) = 0;
  virtual bool Initialize(const std::string& projectId) = 0;
  // False when the handler was not initialized, so calling it again does no harm.
  virtual bool Uninitialize() = 0;
  virtual bool StartEventHandler(const std::string& sessionHeader, int32_t maxEventsPerBlock, int32_t flushIntervalSeconds) = 0;
  virtual bool PauseEventHandler(bool flush) = 0;
  virtual bool StopEventHandler() = 0;
  virtual bool StartEventDispatcher(const CloudServiceConfig& config, const WWWRestHeaderMap& headers) = 0;
  // The managed form's header array as name, value, name, value... pairs.
  virtual bool StartEventDispatcher(const CloudServiceConfig& config, const std::vector<std::string>& headerPairs) = 0;
  virtual bool PauseEventDispatcher() = 0;
  virtual bool StopEventDispatcher() = 0;
  virtual void ResetNetworkRetryIndex() = 0;
  virtual bool QueueEvent(CloudEvent* event) = 0;
  // Takes over callbackHandle in every case, also when it returns false. Zero means no callback;
  // an empty method name means no call, though the handle is still freed.
  virtual bool SaveFileFromServer(const std::string& fileName, const std::string& url,
                                  const std::vector<std::string>& headerPairs, uint32_t callbackHandle,
                                  const std::string& callbackMethod) = 0;
  virtual bool SaveFileFromServer(const std::string& fileName, const std::string& url, const WWWRestHeaderMap& headers) = 0;
  virtual bool SaveFile(const std::string& fileName, const std::string& text) = 0;
  virtual bool SaveFile(const std::string& fileName, const void* bytes, uint64_t length) = 0;
  // Reads the whole file in one go; false for a missing file, an empty one or a short read.
  virtual bool RestoreFile(const std::string& fileName, std::string& text) = 0;
  virtual bool RestoreFileAsync(const std::string& fileName) = 0;
  virtual ~ICloudServiceHandler() = default;
};

class CloudServiceHandler final : public ICloudServiceHandler {
 public:
  // Size in bytes of the buffer that Initialize allocates and lends to the dispatcher.
  static constexpr size_t kReadBufferSize = 2048;
  // Calls the managed download callback (file name, ETag, changed, status) on the handle's target;
  // installed by the bindings, which own the managed side.
  using ManagedDownloadCallback = void (*)(uint32_t handle, const std::string& method, const std::string& fileName,
                                           const std::string& etag, bool changed, int32_t status);
  using ManagedHandleFree = void (*)(uint32_t handle);
  static void SetManagedCallbacks(ManagedDownloadCallback call, ManagedHandleFree free);

  // Reference count 1, under the cloud label.
  static CloudServiceHandler* Create();
  // Relaxed order is enough, because the caller must already hold a reference; the ordering needed
  // for deletion is in Release.
  void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
  void Release();
  int32_t GetRefCount() const { return m_RefCount.load(); }

  void SetServiceType(int32_t type) override;
  // The listener is not owned. Restore jobs read the pointer on the worker, so set it before the
  // first one is queued and keep the object alive until they have run.
  void SetListener(CloudServiceListener* listener) override { m_Listener = listener; }
  bool Initialize(const std::string& projectId) override;
  bool Uninitialize() override;
  bool StartEventHandler(const std::string& sessionHeader, int32_t maxEventsPerBlock, int32_t flushIntervalSeconds) override;
  bool PauseEventHandler(bool flush) override;
  bool StopEventHandler() override;
  bool StartEventDispatcher(const CloudServiceConfig& config, const WWWRestHeaderMap& headers) override;
  bool StartEventDispatcher(const CloudServiceConfig& config, const std::vector<std::string>& headerPairs) override;
  bool PauseEventDispatcher() override;
  bool StopEventDispatcher() override;
  void ResetNetworkRetryIndex() override;
  bool QueueEvent(CloudEvent* event) override;
  bool SaveFileFromServer(const std::string& fileName, const std::string& url, const std::vector<std::string>& headerPairs,
                          uint32_t callbackHandle, const std::string& callbackMethod) override;
  bool SaveFileFromServer(const std::string& fileName, const std::string& url, const WWWRestHeaderMap& headers) override;
  bool SaveFile(const std::string& fileName, const std::string& text) override;
  bool SaveFile(const std::string& fileName, const void* bytes, uint64_t length) override;
  bool RestoreFile(const std::string& fileName, std::string& text) override;
  bool RestoreFileAsync(const std::string& fileName) override;
  ~CloudServiceHandler() override;

  // Per frame on the main thread; true when the handler leaves the update list.
  bool Update();
  int32_t GetServiceType() const { return m_ServiceType; }
  bool IsInitialized() const { return m_Initialized != 0; }
  // Stays empty until Initialize builds the path, and keeps its value after Uninitialize.
  const std::string& GetServiceFolder() const { return m_ServiceFolder; }
  const std::string& GetArchiveFolder() const { return m_ArchiveFolder; }
  DataProducer& GetProducer() { return m_Producer; }
  DataDispatcher& GetDispatcher() { return m_Dispatcher; }
  WWWRestClient& GetRestClient() { return m_RestClient; }
  // Counts the download in progress along with those waiting.
  size_t GetDownloadCount() const { return m_Downloads.size(); }

 private:
  CloudServiceHandler() = default;
  friend struct HandlerAccess;
  void BuildFolders();
  void UpdateDownloads();
  void DestroyDownload(WebFileDownloader* downloader);
  bool QueueDownload(WebFileDownloader* downloader);
  static void FillHeaders(WWWRestHeaderMap& map, const std::vector<std::string>& pairs);
  static void RestoreJob(void* record);

  int32_t m_ServiceType = kCloudUnknownType;
  std::string m_ProjectId;
  std::string m_ServiceName;
  std::string m_ServiceFolder;
  std::string m_ArchiveFolder;
  // The dispatcher is started with the address of this copy; it is overwritten only while the
  // dispatcher is not started.
  CloudServiceConfig m_Config;
  CloudJobScheduler m_Scheduler;
  DataProducer m_Producer;
  DataDispatcher m_Dispatcher;
  WWWRestClient m_RestClient;
  // Owned here: allocated by Initialize, freed by Uninitialize once the worker has exited.
  char* m_ReadBuffer = nullptr;
  // Nonzero from the end of Initialize to the start of Uninitialize; the file calls refuse to work
  // outside that span.
  int32_t m_Initialized = 0;
  // The initial 1 is the reference that Create hands to its caller.
  std::atomic<int32_t> m_RefCount{1};
  // Owned, oldest first. The first has been sent and is polled by Update; the others wait their
  // turn.
  std::vector<WebFileDownloader*> m_Downloads;
  CloudServiceListener* m_Listener = nullptr;
};

}  // namespace OrvexEngine::CloudWebService
