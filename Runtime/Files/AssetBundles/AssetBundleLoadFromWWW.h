#pragma once
// An asset bundle streamed from a web request's data as it arrives: the request feeds it on its
// transfer thread, and once per frame ProcessAssetBundleLoadsFromWWW marks each load whose data are
// complete as ready, which is when the request counts as done. The bundle itself is made on the main
// thread by GetResult.
#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Foundation/Utilities/Hash128.h"

class AssetBundleLoadFromStreamAsyncOperation;

class AssetBundleLoadFromWWW {
 public:
  AssetBundleLoadFromWWW(const char* url, const Hash128& hash, uint32_t crc, bool cache);

  void Retain();
  // The last release unregisters and destroys the load.
  void Release();

  // Transfer thread. The final call ends the stream, whatever came before.
  void Feed(const void* bytes, uint32_t length, bool final);
  // Ends a stream that will get no final feed (a cancelled request), with an error.
  void Cancel();
  // Waits for the final feed, then makes the load ready as the per-frame step would.
  void BlockUntilComplete();

  bool IsDone() const;
  bool WasCached() const { return m_Cached.load(std::memory_order_acquire); }
  bool HasError() const { return m_Error.load(std::memory_order_acquire); }
  std::string GetError() const;
  uint64_t GetExpectedSize() const;
  uint64_t GetBytesFed() const { return m_BytesFed.load(std::memory_order_acquire); }
  void SetThreadPriority(int priority);
  // Main thread: the bundle's instance ID, 0 on error.
  int32_t GetResult();

  // The per-frame step of the player loop.
  friend void ProcessAssetBundleLoadsFromWWW();
  friend void ShutdownAssetBundleLoadsFromWWW();

 private:
  ~AssetBundleLoadFromWWW();
  void SetErrorFromLoader();
  void Unlink();
  void MakeReady();

  AssetBundleLoadFromWWW* m_Previous = nullptr;
  AssetBundleLoadFromWWW* m_Next = nullptr;
  int32_t m_RefCount = 0;
  std::atomic<bool> m_Ready{false};
  std::atomic<bool> m_Complete{false};
  std::atomic<bool> m_Error{false};
  std::atomic<bool> m_Cached{false};
  std::string m_ErrorText;
  AssetBundleLoadFromStreamAsyncOperation* m_Loader = nullptr;
  int32_t m_Result = 0;
  std::atomic<uint64_t> m_BytesFed{0};
};

void ProcessAssetBundleLoadsFromWWW();
// Forgets every load still registered (the engine's shut-down); their requests still release them.
void ShutdownAssetBundleLoadsFromWWW();
