/*
 * Implements the shared part of a web request: creation through an installed factory, the
 * reference count, archive detection and completion callbacks. The transfer feeds its bytes in;
 * once they prove to be an archive, a bundle load is published in m_Load, and from then on IsDone
 * and IsCachingData ask that load instead of the transfer. CallWhenDone puts a heap record with
 * its own reference into the delayed calls, where RunWhenDone polls the request and
 * CleanupWhenDone frees the record.
 */
#include "Runtime/Files/Web/WWW.h"

#include <atomic>
#include <cstring>

#include "Runtime/Files/Archives/ArchiveFormat.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromWWW.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"

namespace {

// "OrvexArchive" and its NUL: the longest signature. Fewer bytes can still be the start of any of them.
constexpr size_t kSignatureBytes = sizeof(kArchiveSignatureContainer);

// Presents the bytes received so far as an archive source. It borrows the pointer, so it may be
// used only while the partial data is locked.
class PartialDataSource : public ArchiveByteSource {
 public:
  PartialDataSource(const uint8_t* data, uint64_t size) : m_Data(data), m_Size(size) {}
  bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override {
    // Compares with the remaining length rather than offset + size, which could overflow. Of 10
    // bytes, a read of 4 at offset 8 gets 2, and one at offset 12 gets 0.
    const uint64_t n = offset >= m_Size ? 0 : (size < m_Size - offset ? size : m_Size - offset);
    if (n != 0) std::memcpy(buffer, m_Data + offset, n);
    *bytesRead = n;
    // A short read is not a failure; the caller learns of it from bytesRead.
    return true;
  }
  uint64_t GetSize() override { return m_Size; }

 private:
  const uint8_t* m_Data;
  uint64_t m_Size;
};

// Holds one reference to the request, and the instance ID the call was queued under, which is
// needed to cancel it.
struct DoneRecord {
  WWW* request;
  WWW::DoneCallback callback;
  Object* context;
  void* userData;
  WWW::DoneCleanup cleanup;
  int32_t object;
};

void RunWhenDone(Object*, void* data) {
  auto* record = static_cast<DoneRecord*>(data);
  if (!record->request->IsDone()) return;
  record->callback(record->context, record->userData);
  // The poll has to be cancelled once it has fired. The match compares record pointers, so it
  // picks this wait and not another one on the same object.
  if (DelayedCallManager* calls = GetDelayedCallManager())
    calls->CancelCallDelayed(record->object, &RunWhenDone,
                             [](void* callData, void* match) { return callData == match; }, record);
}

void CleanupWhenDone(void* data) {
  auto* record = static_cast<DoneRecord*>(data);
  record->request->Release();
  if (record->cleanup != nullptr) record->cleanup(record->userData);
  delete record;
}

std::atomic<WWWFactory> gFactory{nullptr};

}  // namespace

WWWFactory SetWWWFactory(WWWFactory factory) { return gFactory.exchange(factory, std::memory_order_acq_rel); }

WWW* WWW::Create(const char* url, const void* body, int32_t length, const WWWHeaders& headers, bool cache,
                 const Hash128& hash, uint32_t crc) {
  // Loaded once, so the null test and the call see the same factory even if the slot is emptied in
  // between.
  const WWWFactory factory = gFactory.load(std::memory_order_acquire);
  if (factory == nullptr) return nullptr;
  return factory(url, body, length, PrepareHeaders(url, headers), cache, hash, crc);
}

WWWHeaders WWW::PrepareHeaders(const char* url, const WWWHeaders& headers) {
  WWWHeaders copy = headers;
  if (url != nullptr && std::strncmp(url, "http", 4) == 0) copy["X-Orvex-Version"] = "5.3.5z7";
  return copy;
}

WWW::WWW(bool cache, const Hash128& hash, uint32_t crc) : m_Cache(cache), m_Hash(hash), m_CRC(crc) {}

WWW::~WWW() {
  if (AssetBundleLoadFromWWW* load = m_Load.load(std::memory_order_acquire)) load->Release();
}

void WWW::Release() {
  // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
  if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

bool WWW::IsDone() {
  if (AssetBundleLoadFromWWW* load = GetAssetBundleLoad()) return load->IsDone();
  return IsDownloadingDone();
}

void WWW::SetError(const std::string& error) {
  // The text is written and copied out under the lock, so a reader on another thread never sees it
  // half changed.
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_ErrorOverride = error;
}

std::string WWW::GetErrorOverride() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_ErrorOverride;
}

std::string WWW::GetResponseHeaders() { return m_ResponseHeaders; }

bool WWW::IsCachingData() {
  if (AssetBundleLoadFromWWW* load = GetAssetBundleLoad()) return load->WasCached();
  return m_Cache;
}

void WWW::SetThreadPriority(int priority) {
  // Stored before the load is looked up: a load created later takes its priority from here, an
  // existing one is told directly.
  m_ThreadPriority.store(priority, std::memory_order_relaxed);
  if (AssetBundleLoadFromWWW* load = GetAssetBundleLoad()) load->SetThreadPriority(priority);
}

void WWW::FeedAssetBundleStream(bool final) {
  if (!m_DetectionDone) {
    LockPartialData();
    const size_t size = GetPartialSize();
    // Tested once, when enough bytes for the longest signature (or all there will be) have arrived: a
    // short first block must not decide.
    if (size >= kSignatureBytes || final) {
      PartialDataSource source(GetPartialData(), size);
      ArchiveSourceCursor cursor(source, 0);
      const bool archive = IsArchiveFile(cursor);
      m_DetectionDone = true;
      if (archive) {
        auto* load = new AssetBundleLoadFromWWW(GetUrl(), m_Hash, m_CRC, m_Cache);
        load->SetThreadPriority(GetThreadPriority());
        load->Retain();
        // Published last: a thread that reads the pointer with acquire finds the priority set and
        // the reference taken. The destructor gives up a reference.
        m_Load.store(load, std::memory_order_release);
      }
    }
    UnlockPartialData();
  }
  if (AssetBundleLoadFromWWW* load = GetAssetBundleLoad()) {
    LockPartialData();
    const size_t size = GetPartialSize();
    // Hands over only what is new. If 4096 bytes were there at detection, the first feed passes
    // them all; at 10000 the next passes 5904. The lock is held throughout because the load reads
    // straight from the request's buffer.
    load->Feed(GetPartialData() + m_BytesFed, static_cast<uint32_t>(size - m_BytesFed), final);
    m_BytesFed = size;
    UnlockPartialData();
  }
}

WWW::DoneCallback WWW::WhenDoneCall() { return &RunWhenDone; }

void WWW::CallWhenDone(WWW* request, DoneCallback callback, Object* context, void* userData, DoneCleanup cleanup) {
  DelayedCallManager* calls = GetDelayedCallManager();
  // The wait has its own reference, so the caller may release the request right after this call.
  request->Retain();
  // Calls of no object never run; without a context the call belongs to the manager itself, which
  // lives as long as the calls it holds.
  const int32_t object = context != nullptr ? context->GetInstanceID() : (calls != nullptr ? calls->GetInstanceID() : 0);
  auto* record = new DoneRecord{request, callback, context, userData, cleanup, object};
  // Without a manager the callback never runs, but the clean-up still does, so userData and the
  // new reference are given back.
  if (calls == nullptr) {
    CleanupWhenDone(record);
    return;
  }
  calls->CallDelayed(&RunWhenDone, object, record, &CleanupWhenDone, kDelayedCallFrame | kDelayedCallNextFrame, 0.0f,
                     -1.0f);
}
