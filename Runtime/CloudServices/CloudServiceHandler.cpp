/*
 * Runs a cloud session from its folders to its shutdown. Initialize builds the folders, starts the
 * worker and gives the producer and the dispatcher the same archive folder and scheduler, with the
 * dispatcher listening to the producer; Uninitialize takes this down in an order that saves
 * pending events. Update drives the frame work: the download at the head of the queue, the
 * producer's flush timer and the dispatcher. Files are saved and restored directly in the service
 * folder, or restored through a worker job that holds a reference to the handler.
 */
#include "Runtime/CloudServices/CloudServiceHandler.h"

#include <cstdio>

#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileOperations.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace OrvexEngine::CloudWebService {

namespace {

// Shared by all handlers and null until installed; each use tests for null, so the handler also
// works without a managed side.
CloudServiceHandler::ManagedDownloadCallback gManagedCall = nullptr;
CloudServiceHandler::ManagedHandleFree gManagedFree = nullptr;

// What a queued restore needs on the worker. The name is a copy, since the caller's string may be
// gone by then, and the handler pointer is backed by a reference that RestoreFileAsync takes and
// RestoreJob gives back.
struct RestoreRecord {
  CloudServiceHandler* handler;
  std::string fileName;
};

}  // namespace

void CloudServiceHandler::SetManagedCallbacks(ManagedDownloadCallback call, ManagedHandleFree free) {
  gManagedCall = call;
  gManagedFree = free;
}

CloudServiceHandler* CloudServiceHandler::Create() {
  // The constructor is private, so the object is built here in labelled memory; Release frees it
  // under the same label.
  void* memory = NewWithLabel(sizeof(CloudServiceHandler), kMemCloudService, alignof(CloudServiceHandler), __FILE__, __LINE__);
  return new (memory) CloudServiceHandler();
}

void CloudServiceHandler::Release() {
  // fetch_sub returns the count before the decrement, so 1 marks the last holder. The acquire and
  // release ordering makes the other holders' earlier writes visible to the thread that deletes.
  if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  Uninitialize();
  DeleteObjectWithLabel(this, kMemCloudService);
}

CloudServiceHandler::~CloudServiceHandler() {
  // Returns at once after Release, which has already uninitialized; it does its work for a handler
  // destroyed in another way.
  Uninitialize();
  if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr()) manager->RemoveHandler(this);
}

// The name becomes the last folder of the service path, so the type has to be set before
// Initialize. A type without a name gives an empty one.
void CloudServiceHandler::SetServiceType(int32_t type) {
  m_ServiceType = type;
  const char* name = CloudServiceTypeName(type);
  m_ServiceName = name != nullptr ? name : "";
}

// For project "p1" and a service named "svc" this gives Orvex/p1/svc under the persistent data
// folder, with ArchivedEvents inside it.
void CloudServiceHandler::BuildFolders() {
  const std::string base(GetPersistentDataFolder().c_str());
  char path[4096];
  std::snprintf(path, sizeof(path), "%s%c%s%c%s%c%s", base.c_str(), '/', "Orvex", '/', m_ProjectId.c_str(), '/',
                m_ServiceName.c_str());
  m_ServiceFolder = path;
  m_ArchiveFolder = std::string(JoinPath(m_ServiceFolder, "ArchivedEvents").c_str());
  if (DirectoryExists(m_ArchiveFolder.c_str())) return;
  // Folders of earlier versions kept "Cloud" between the project and the service.
  std::snprintf(path, sizeof(path), "%s%c%s%c%s%c%s%c%s", base.c_str(), '/', "Orvex", '/', m_ProjectId.c_str(), '/',
                "Cloud", '/', m_ServiceName.c_str());
  // Moved only when the new folder does not exist yet, so newer data is not replaced. The parent
  // is created first because the move needs a place to put the folder.
  if (DirectoryExists(path) && !DirectoryExists(m_ServiceFolder.c_str())) {
    CreateDirectoryRecursive(EngineString(ParentDirectory(m_ServiceFolder).c_str()));
    MoveFileOrDirectory(path, m_ServiceFolder.c_str());
  }
  CreateDirectoryRecursive(EngineString(m_ArchiveFolder.c_str()));
}

// The order matters: the archive path, the running scheduler and the read buffer must exist before
// they are handed to the producer and the dispatcher. A second call returns false and keeps the
// first project.
bool CloudServiceHandler::Initialize(const std::string& projectId) {
  if (m_Initialized != 0) return false;
  m_ProjectId = projectId;
  BuildFolders();
  m_Scheduler.Start();
  m_ReadBuffer = static_cast<char*>(NewWithLabel(kReadBufferSize, kMemCloudService, 16, __FILE__, __LINE__));
  m_Producer.Initialize(m_ArchiveFolder, &m_Scheduler);
  m_Dispatcher.Initialize(m_ArchiveFolder, m_ReadBuffer, kReadBufferSize, &m_Scheduler, &m_RestClient);
  m_Producer.SetListener(&m_Dispatcher);
  if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr()) manager->AddToUpdateList(this);
  m_Initialized = 1;
  return true;
}

bool CloudServiceHandler::Uninitialize() {
  if (m_Initialized == 0) return false;
  // Cleared first, so a restore job that is still queued runs while the worker drains but reports
  // failure.
  m_Initialized = 0;
  if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr()) manager->RemoveFromUpdateList(this);
  m_Producer.Uninitialize();
  m_Dispatcher.Uninitialize();
  // The queued jobs run now, uninitialised: queued events still reach their block and the last one
  // writes it, and a block the dispatcher held goes back to the archive.
  m_Scheduler.Stop();
  // Events the worker took before the stop sit in a block that no later event finishes: written now,
  // they are sent at the next start instead of being lost.
  m_Producer.SaveCurrentBlock();
  // Freed only after the worker has exited, as the dispatcher was given this buffer to work with.
  FreeWithLabel(m_ReadBuffer, kMemCloudService);
  m_ReadBuffer = nullptr;
  // Downloads still queued end without a callback, but their managed handles are freed.
  for (WebFileDownloader* downloader : m_Downloads) DestroyDownload(downloader);
  m_Downloads.clear();
  return true;
}

bool CloudServiceHandler::StartEventHandler(const std::string& sessionHeader, int32_t maxEventsPerBlock,
                                            int32_t flushIntervalSeconds) {
  return m_Producer.Start(sessionHeader, maxEventsPerBlock, flushIntervalSeconds);
}

bool CloudServiceHandler::PauseEventHandler(bool flush) { return m_Producer.Pause(flush); }
bool CloudServiceHandler::StopEventHandler() { return m_Producer.Stop(); }

void CloudServiceHandler::FillHeaders(WWWRestHeaderMap& map, const std::vector<std::string>& pairs) {
  map.clear();
  // An odd last entry is dropped: {"A", "1", "B"} gives only A = 1. A name given twice keeps its
  // later value.
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) map[pairs[i]] = pairs[i + 1];
}

bool CloudServiceHandler::StartEventDispatcher(const CloudServiceConfig& config, const WWWRestHeaderMap& headers) {
  const int32_t state = m_Dispatcher.GetState();
  if (state == kCloudUninitialized) return false;
  // While started the worker reads the settings and the headers: a second start leaves them as they are.
  if (state != kCloudStarted) {
    m_Config = config;
    m_RestClient.GetRequestHeaders() = headers;
  }
  // Gets the address of the member, not of the caller's config, so the settings outlive this call.
  return m_Dispatcher.Start(&m_Config);
}

bool CloudServiceHandler::StartEventDispatcher(const CloudServiceConfig& config, const std::vector<std::string>& headerPairs) {
  WWWRestHeaderMap map;
  FillHeaders(map, headerPairs);
  return StartEventDispatcher(config, map);
}

bool CloudServiceHandler::PauseEventDispatcher() { return m_Dispatcher.Pause(); }
bool CloudServiceHandler::StopEventDispatcher() { return m_Dispatcher.Stop(); }
void CloudServiceHandler::ResetNetworkRetryIndex() { m_Dispatcher.ResetNetworkRetryIndex(); }
bool CloudServiceHandler::QueueEvent(CloudEvent* event) { return m_Producer.QueueEvent(event); }

bool CloudServiceHandler::QueueDownload(WebFileDownloader* downloader) {
  m_Downloads.push_back(downloader);
  // Only the head of the queue is ever in flight. A download that joins others waits until
  // UpdateDownloads sends it.
  if (m_Downloads.size() == 1) downloader->GetClient().Send();
  return true;
}

bool CloudServiceHandler::SaveFileFromServer(const std::string& fileName, const std::string& url,
                                             const std::vector<std::string>& headerPairs, uint32_t callbackHandle,
                                             const std::string& callbackMethod) {
  if (m_Initialized == 0) {
    // The handle was passed over with the call, so it is freed on refusal too; otherwise its
    // target would stay alive.
    if (callbackHandle != 0 && gManagedFree != nullptr) gManagedFree(callbackHandle);
    return false;
  }
  WebFileDownloader* downloader = NewObjectWithLabel<WebFileDownloader>(kMemCloudService, __FILE__, __LINE__);
  downloader->Configure(m_ServiceFolder, fileName, url);
  downloader->callbackHandle = callbackHandle;
  downloader->callbackMethod = callbackMethod;
  FillHeaders(downloader->GetClient().GetRequestHeaders(), headerPairs);
  return QueueDownload(downloader);
}

bool CloudServiceHandler::SaveFileFromServer(const std::string& fileName, const std::string& url,
                                             const WWWRestHeaderMap& headers) {
  if (m_Initialized == 0) return false;
  WebFileDownloader* downloader = NewObjectWithLabel<WebFileDownloader>(kMemCloudService, __FILE__, __LINE__);
  downloader->Configure(m_ServiceFolder, fileName, url);
  downloader->GetClient().GetRequestHeaders() = headers;
  return QueueDownload(downloader);
}

void CloudServiceHandler::DestroyDownload(WebFileDownloader* downloader) {
  if (downloader->callbackHandle != 0 && gManagedFree != nullptr) gManagedFree(downloader->callbackHandle);
  DeleteObjectWithLabel(downloader, kMemCloudService);
}

void CloudServiceHandler::UpdateDownloads() {
  if (m_Downloads.empty()) return;
  WebFileDownloader* downloader = m_Downloads.front();
  downloader->GetClient().Poll();
  if (!downloader->IsDone()) return;
  downloader->CheckETag();
  const int32_t status = downloader->GetClient().GetStatusCode();
  if (downloader->callbackHandle != 0 && !downloader->callbackMethod.empty() && gManagedCall != nullptr) {
    gManagedCall(downloader->callbackHandle, downloader->callbackMethod, downloader->GetFileName(),
                 downloader->GetETag(), downloader->IsChanged(), status);
  }
  if (m_Listener != nullptr) {
    m_Listener->OnFileDownloaded(downloader->GetFileName(), downloader->GetETag(), downloader->IsChanged(), status);
  }
  // The callback may have queued another download: the queue is read again.
  m_Downloads.erase(m_Downloads.begin());
  DestroyDownload(downloader);
  if (!m_Downloads.empty()) m_Downloads.front()->GetClient().Send();
}

bool CloudServiceHandler::SaveFile(const std::string& fileName, const std::string& text) {
  return SaveFile(fileName, text.data(), text.size());
}

bool CloudServiceHandler::SaveFile(const std::string& fileName, const void* bytes, uint64_t length) {
  if (m_Initialized == 0) return false;
  RestFileDownloader file;
  if (!file.SetFilePath(std::string(JoinPath(m_ServiceFolder, fileName).c_str()))) return false;
  // Succeeds only when the writer took every byte.
  return file.OnData(bytes, length) == length;
}

// An empty file counts as failure and leaves text alone. After a short read text has already been
// resized, so its content counts only when the result is true.
bool CloudServiceHandler::RestoreFile(const std::string& fileName, std::string& text) {
  if (m_Initialized == 0) return false;
  FileAccessor file;
  if (!file.OpenPath(JoinPath(m_ServiceFolder, fileName).c_str(), kFileOpenRead, 1)) return false;
  const uint64_t size = file.Size();
  bool result = false;
  if (size != 0) {
    text.resize(size);
    uint64_t got = 0;
    result = file.Read(size, text.data(), got) && got == size;
  }
  file.Close();
  return result;
}

bool CloudServiceHandler::RestoreFileAsync(const std::string& fileName) {
  if (m_Initialized == 0) return false;
  // Keeps the handler alive until the job has run. True means the job was queued; the outcome goes
  // to the listener.
  Retain();
  RestoreRecord* record =
      NewObjectWithLabel<RestoreRecord>(kMemCloudService, __FILE__, __LINE__, RestoreRecord{this, fileName});
  m_Scheduler.ScheduleJob(&RestoreJob, record);
  return true;
}

void CloudServiceHandler::RestoreJob(void* data) {
  RestoreRecord* record = static_cast<RestoreRecord*>(data);
  CloudServiceHandler* handler = record->handler;
  std::string text;
  const bool result = handler->RestoreFile(record->fileName, text);
  if (handler->m_Listener != nullptr) handler->m_Listener->OnFileRestored(record->fileName, text, result);
  DeleteObjectWithLabel(record, kMemCloudService);
  // The last reference cannot go here: Uninitialize joins this thread first, and the manager or the
  // caller holds another while it runs.
  handler->m_RefCount.fetch_sub(1, std::memory_order_acq_rel);
}

bool CloudServiceHandler::Update() {
  // True takes the handler off the update list, so an editor analytics handler gets no downloads,
  // flush timer or dispatcher work from here.
  if (m_Initialized == 0 || m_ServiceType == kCloudEditorAnalytics) return true;
  UpdateDownloads();
  m_Producer.UpdateFlushTimer();
  m_Dispatcher.Update();
  return false;
}

}  // namespace OrvexEngine::CloudWebService
