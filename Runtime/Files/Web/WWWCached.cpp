/*
 * Obtains an asset bundle either from the cache or from an inner download, as a state machine that
 * Update moves on. Nothing advances by itself: IsDone reaches Update through IsDownloadingDone, so
 * the request must be polled or waited for. At most one of m_Inner and m_CacheLoad is set at a
 * time, and which one it is tells Update the current stage. The finished bundle is fetched through
 * GetAssetBundleFromWWW, which hands over to TakeAssetBundle.
 */
#include "Runtime/Files/Web/WWWCached.h"

#include <chrono>
#include <thread>

#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromWWW.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/AssetCache.h"
#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Jobs/BackgroundWorkers.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace {

constexpr const char* kCachedDataMessage = "WWWCached data can only be accessed using the assetBundle property!";

// The cache loads finish on the main thread: a main thread that waits must run them itself.
void StepAndWait() {
  GetBackgroundWorkers().RunMainThreadCallbacks();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

bool IsCompatible(const AssetBundle& bundle) { return bundle.m_RuntimeCompatibility != 0; }

}  // namespace

// The base is told not to cache; the choice to store is passed to the inner request by
// StartDownload instead.
WWWCached::WWWCached(const char* url, const Hash128& hash, uint32_t crc)
    : WWW(false, hash, crc), m_URL(url != nullptr ? url : "") {
  if (GetCachingManager().GetCurrentCache() != nullptr) StartCacheLoad();
  else StartDownload(false);
}

WWWCached::~WWWCached() {
  if (m_CacheLoad != nullptr) m_CacheLoad->Release();
  if (m_Inner != nullptr) m_Inner->Release();
}

// This getter and the three after it log an error and return null or 0, so callers must cope with
// having no bytes.
const uint8_t* WWWCached::GetData() {
  ORVEX_LOG_ERROR(kCachedDataMessage);
  return nullptr;
}

const uint8_t* WWWCached::GetPartialData() {
  ORVEX_LOG_ERROR(kCachedDataMessage);
  return nullptr;
}

size_t WWWCached::GetSize() {
  ORVEX_LOG_ERROR(kCachedDataMessage);
  return 0;
}

size_t WWWCached::GetPartialSize() {
  ORVEX_LOG_ERROR(kCachedDataMessage);
  return 0;
}

bool WWWCached::CacheLoadHasBundle() const {
  return m_CacheLoad != nullptr && m_CacheLoad->IsDone() && m_CacheLoad->GetResult() == kAssetBundleLoadSuccess &&
         m_CacheLoad->GetAssetBundleInstanceID() != 0;
}

double WWWCached::GetETA() {
  // Reloading starts only after a download has succeeded, so no time remains even though the cache
  // load may still be running.
  if (m_Reloading || CacheLoadHasBundle()) return 0.0;
  return m_Inner != nullptr ? m_Inner->GetETA() : 0.0;
}

float WWWCached::GetProgress() {
  if (m_Reloading || CacheLoadHasBundle()) return 1.0f;
  return m_Inner != nullptr ? m_Inner->GetProgress() : 0.0f;
}

void WWWCached::SetError(const std::string& error) {
  WWW::SetError(error);
  m_Error = GetErrorOverride();
}

const char* WWWCached::GetError() {
  // The member keeps the text alive for the returned pointer, which is good only until the next
  // GetError or SetError. An override hides the inner request's error, and an empty one counts as
  // none.
  m_Error = GetErrorOverride();
  if (!m_Error.empty()) return m_Error.c_str();
  return m_Inner != nullptr ? m_Inner->GetError() : nullptr;
}

bool WWWCached::IsDataReady() {
  if (const char* error = GetError()) {
    ORVEX_LOG_ERROR((std::string("You are trying to load data from a www stream which had the following error when "
                                 "downloading.\n") +
                     error)
                        .c_str());
    return false;
  }
  // On the cache path this is true even while the load is pending; GetAssetBundleFromWWW relies on
  // that and waits afterwards.
  return m_Inner != nullptr ? m_Inner->IsDataReady() : true;
}

void WWWCached::BlockUntilDone() {
  // IsDone may replace the download with a cache load or the reverse, so both pointers are tested
  // anew in each round.
  while (!IsDone()) {
    if (m_Inner != nullptr) m_Inner->BlockUntilDone();
    if (m_CacheLoad != nullptr) GetBackgroundWorkers().RunMainThreadCallbacks();
    // Asked again before sleeping, so a request that has just finished does not cost another 50
    // ms.
    if (IsDone()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void WWWCached::SetThreadPriority(int priority) {
  if (m_Inner != nullptr) m_Inner->SetThreadPriority(priority);
}

void WWWCached::StartDownload(bool cache) {
  if (m_Inner != nullptr) m_Inner->Release();
  ConsolePrintf("starting www download: %s\n", m_URL.c_str());
  m_Inner = WWW::Create(m_URL.c_str(), nullptr, -1, {}, cache, GetHash(), GetCRC());
  if (m_Inner != nullptr) m_Inner->SetThreadPriority(GetThreadPriority());
}

void WWWCached::StartCacheLoad() {
  m_CacheLoad = new AssetBundleLoadFromCacheAsyncOperation(m_URL.c_str(), GetHash());
  m_CacheLoad->SetExpectedCRC(GetCRC());
  m_CacheLoad->Start();
}

// Records the end, but callers in Update still return false; the next poll sees m_Done and reports
// true.
void WWWCached::Fail(const char* error) {
  SetError(error != nullptr ? error : "");
  m_Done = true;
}

bool WWWCached::Update() {
  if (m_Done) return true;
  if (m_Inner != nullptr) {
    if (!m_Inner->IsDone()) return false;
    const char* error = m_Inner->GetError();
    if (!m_Inner->IsCachingData()) {
      // The inner request is kept because it holds the bundle. m_Done stays unset, and later polls
      // come back to this answer.
      if (error == nullptr) return true;
      // The text may belong to the inner request, so it is copied here before the release below.
      Fail(error);
      m_Inner->Release();
      m_Inner = nullptr;
      return false;
    }
    if (error == nullptr) {
      // Remembers that a download has already gone through the cache, so a miss in the coming load
      // will not store again.
      m_Reloading = true;
      ConsolePrintf("loading from cache: %s\n", m_URL.c_str());
      m_Inner->Release();
      m_Inner = nullptr;
      StartCacheLoad();
      return false;
    }
    // Tells an error of the bundle load from one of the transfer: the first leads to another
    // download, the second ends the request.
    AssetBundleLoadFromWWW* load = m_Inner->GetAssetBundleLoad();
    if (load != nullptr && !load->GetError().empty()) {
      // Writing the cache is what failed: the next download keeps the bundle in memory.
      StartDownload(false);
      return false;
    }
    Fail(error);
    m_Inner->Release();
    m_Inner = nullptr;
    return false;
  }
  if (m_CacheLoad != nullptr) {
    if (!m_CacheLoad->IsDone()) return false;
    const int32_t result = m_CacheLoad->GetResult();
    if (result == kAssetBundleLoadSuccess && m_CacheLoad->GetAssetBundleInstanceID() != 0) {
      AssetBundle* bundle = m_CacheLoad->GetAssetBundle();
      // An ID that no longer resolves to a bundle still counts as finished; TakeAssetBundle then
      // returns null.
      if (bundle == nullptr || IsCompatible(*bundle)) return true;
      Fail(("The AssetBundle '" + m_URL +
            "' could not be loaded because it is not compatible with this newer version of the Orvex runtime. "
            "Rebuild the AssetBundle to fix this error.")
               .c_str());
      return false;
    }
    // These two results end the request with the load's own message instead of falling through to
    // a download.
    if (result == kAssetBundleLoadIncompatible || result == kAssetBundleLoadAlreadyLoaded) {
      Fail(m_CacheLoad->GetErrorString().c_str());
      m_CacheLoad->Release();
      m_CacheLoad = nullptr;
      return false;
    }
    // Not in the cache: downloaded, and stored only when the cache knows all it holds.
    Cache* cache = GetCachingManager().GetCurrentCache();
    // On a first miss with the index ready, the download is stored and then reloaded. If that
    // reload misses too, m_Reloading is set, so the next download is not stored and the cycle
    // ends.
    const bool store = !m_Reloading && cache != nullptr && cache->IsIndexReady();
    m_CacheLoad->Release();
    m_CacheLoad = nullptr;
    StartDownload(store);
    return false;
  }
  return false;
}

void WWWCached::Cancel() {
  if (m_Inner != nullptr) m_Inner->Cancel();
  // A running load cannot simply be dropped, as it may still produce a bundle nobody would unload.
  // It is waited for, and m_BundleTaken keeps a second Cancel from unloading again.
  if (m_CacheLoad != nullptr && !m_BundleTaken) {
    while (!m_CacheLoad->IsDone()) StepAndWait();
    if (CacheLoadHasBundle()) {
      m_BundleTaken = true;
      UnloadAssetBundle(m_CacheLoad->GetAssetBundle(), true);
    }
  }
  m_Done = true;
}

AssetBundle* WWWCached::TakeAssetBundle() {
  BlockUntilDone();
  // The inner request holds its own bundle, so m_BundleTaken concerns only the cache's.
  if (m_Inner != nullptr) return GetAssetBundleFromWWW(*m_Inner);
  if (m_CacheLoad != nullptr) {
    m_BundleTaken = true;
    return m_CacheLoad->GetAssetBundle();
  }
  return nullptr;
}

AssetBundle* GetAssetBundleFromWWW(WWW& request) {
  // Asked before waiting, so a request with an error, or a plain one without data yet, gives null
  // without blocking.
  if (!request.IsDataReady()) return nullptr;
  request.BlockUntilDone();
  // The cast relies on the type number alone, so no other request class may return kType.
  if (request.GetType() == WWWCached::kType) return static_cast<WWWCached&>(request).TakeAssetBundle();
  AssetBundleLoadFromWWW* load = request.GetAssetBundleLoad();
  if (load == nullptr) return nullptr;
  const int32_t id = load->GetResult();
  // 0 stands for no bundle; the dynamic_cast gives null if the ID belongs to another kind of
  // object.
  return id != 0 ? dynamic_cast<AssetBundle*>(PPtr<Object>(id).Resolve()) : nullptr;
}
