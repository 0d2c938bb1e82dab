/*
 * Keeps web-request loads in a linked registry until they are ready, released or forgotten at
 * shut-down, and turns their finished data into a bundle on demand. Feed passes bytes to the
 * loader on the transfer thread and records the outcome in atomic flags; the per-frame step turns
 * a complete load into a ready one, and GetResult then builds the bundle and drops the loader. One
 * mutex guards the list, the reference counts and the error text.
 */
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromWWW.h"

#include <mutex>
#include <thread>

#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/AssetCache.h"

namespace {
// The loads whose data are not yet ready, oldest first.
std::recursive_mutex& RegistryMutex() {
  static std::recursive_mutex* mutex = new std::recursive_mutex;
  return *mutex;
}
AssetBundleLoadFromWWW* g_First = nullptr;
AssetBundleLoadFromWWW* g_Last = nullptr;
}  // namespace

AssetBundleLoadFromWWW::AssetBundleLoadFromWWW(const char* url, const Hash128& hash, uint32_t crc, bool cache) {
  m_Loader = new AssetBundleLoadFromStreamAsyncOperation(url);
  // Without an entry name the loader's PrepareCacheOutput returns false and the archive goes to
  // the memory file system.
  if (cache) m_Loader->SetCacheEntryName(Cache::GetEntryName(url, hash).c_str());
  m_Loader->SetExpectedCRC(crc);
  std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
  m_Previous = g_Last;
  if (g_Last != nullptr) g_Last->m_Next = this;
  else g_First = this;
  g_Last = this;
}

AssetBundleLoadFromWWW::~AssetBundleLoadFromWWW() {
  if (m_Loader != nullptr) m_Loader->Release();
}

void AssetBundleLoadFromWWW::Retain() {
  std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
  ++m_RefCount;
}

void AssetBundleLoadFromWWW::Unlink() {
  // Null links on both sides mean either a sole entry or one already taken out, and g_First tells
  // them apart; this lets Release follow MakeReady's unlinking. The caller holds the registry
  // mutex.
  if (m_Previous == nullptr && m_Next == nullptr && g_First != this) return;
  if (m_Previous != nullptr) m_Previous->m_Next = m_Next;
  else g_First = m_Next;
  if (m_Next != nullptr) m_Next->m_Previous = m_Previous;
  else g_Last = m_Previous;
  m_Previous = m_Next = nullptr;
}

void AssetBundleLoadFromWWW::Release() {
  {
    std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    if (--m_RefCount > 0) return;
    // Leaving the list under the same lock as the last decrement keeps the per-frame step from
    // reaching a load about to be deleted.
    Unlink();
  }
  delete this;
}

void AssetBundleLoadFromWWW::SetErrorFromLoader() {
  {
    std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    m_ErrorText = m_Loader->GetErrorString().c_str();
  }
  // Set after the text, so whoever sees the flag finds the message in place.
  m_Error.store(true, std::memory_order_release);
}

void AssetBundleLoadFromWWW::Feed(const void* bytes, uint32_t length, bool final) {
  if (m_Loader == nullptr || m_Complete.load(std::memory_order_acquire)) return;
  m_BytesFed.fetch_add(length, std::memory_order_acq_rel);
  if (!m_Loader->FeedData(bytes, length)) SetErrorFromLoader();
  if (!m_Error.load(std::memory_order_acquire) && final) {
    if (m_Loader->FinishData()) {
      if (m_Loader->IsCached()) m_Cached.store(true, std::memory_order_release);
    } else {
      SetErrorFromLoader();
    }
  }
  // Set on failure too, and last, so BlockUntilComplete ends and then sees the final error and
  // cached flags.
  if (final) m_Complete.store(true, std::memory_order_release);
}

void AssetBundleLoadFromWWW::Cancel() {
  if (m_Complete.load(std::memory_order_acquire)) return;
  {
    std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
    m_ErrorText = "The download was cancelled";
  }
  m_Error.store(true, std::memory_order_release);
  m_Complete.store(true, std::memory_order_release);
}

std::string AssetBundleLoadFromWWW::GetError() const {
  std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
  return m_ErrorText;
}

uint64_t AssetBundleLoadFromWWW::GetExpectedSize() const {
  return m_Loader != nullptr ? m_Loader->GetExpectedSize() : 0;
}

void AssetBundleLoadFromWWW::SetThreadPriority(int) {}

bool AssetBundleLoadFromWWW::IsDone() const {
  return m_Error.load(std::memory_order_acquire) ||
         (m_Complete.load(std::memory_order_acquire) && m_Ready.load(std::memory_order_acquire));
}

void AssetBundleLoadFromWWW::MakeReady() {
  if (m_Error.load(std::memory_order_acquire) || m_Loader == nullptr || !m_Complete.load(std::memory_order_acquire))
    return;
  m_Ready.store(true, std::memory_order_release);
  Unlink();
}

void AssetBundleLoadFromWWW::BlockUntilComplete() {
  // The final feed runs on the transfer thread, which has no condition to signal.
  while (!m_Complete.load(std::memory_order_acquire)) std::this_thread::yield();
  // Taken only after the wait: a failing Feed needs this mutex to store its error text before it
  // can set m_Complete.
  std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
  MakeReady();
}

int32_t AssetBundleLoadFromWWW::GetResult() {
  if (m_Result != 0 || m_Error.load(std::memory_order_acquire)) return m_Error.load() ? 0 : m_Result;
  if (m_Loader == nullptr) return 0;
  if (!m_Ready.load(std::memory_order_acquire)) return 0;
  m_Loader->IntegrateMainThread();
  m_Result = m_Loader->GetAssetBundleInstanceID();
  // The loader goes even if no bundle came of it; later calls then return the stored ID or 0.
  m_Loader->Release();
  m_Loader = nullptr;
  return m_Result;
}

void ProcessAssetBundleLoadsFromWWW() {
  std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
  for (AssetBundleLoadFromWWW* load = g_First; load != nullptr;) {
    // Read first, because MakeReady may unlink the load and clear m_Next.
    AssetBundleLoadFromWWW* next = load->m_Next;
    load->MakeReady();
    load = next;
  }
}

void ShutdownAssetBundleLoadsFromWWW() {
  // The requests own the loads; the registry only forgets them.
  std::lock_guard<std::recursive_mutex> lock(RegistryMutex());
  while (g_First != nullptr) g_First->Unlink();
}
