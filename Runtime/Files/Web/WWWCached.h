#pragma once
// A script's download of an asset bundle through the asset cache: the bundle is loaded from the cache
// when the cache has it; otherwise the URL is downloaded by an inner plain request that writes the
// archive into the cache, and the bundle is then loaded from there. A request reloads from the cache at
// most once; a cache still reading its index is not written to. Its bytes are never handed out: only its
// bundle is. Every call runs on the main thread, which also finishes the cache loads.
#include <cstdint>
#include <string>

#include "Runtime/Files/Web/WWW.h"

class AssetBundle;
class AssetBundleLoadFromCacheAsyncOperation;

class WWWCached : public WWW {
 public:
  static constexpr int kType = 2;

  // Starts at once with one reference: a cache load when the cache exists, else a plain download.
  WWWCached(const char* url, const Hash128& hash, uint32_t crc);

  const uint8_t* GetData() override;
  const uint8_t* GetPartialData() override;
  size_t GetSize() override;
  size_t GetPartialSize() override;
  double GetETA() override;
  void LockPartialData() override {}
  void UnlockPartialData() override {}
  // Ends the download and unloads a cached bundle nobody has taken.
  void Cancel() override;
  float GetProgress() override;
  float GetUploadProgress() override { return 0.0f; }
  const char* GetError() override;
  void SetError(const std::string& error) override;
  const char* GetUrl() override { return m_URL.c_str(); }
  bool IsDataReady() override;
  void BlockUntilDone() override;
  int GetType() override { return kType; }
  // The priority goes to the inner request only.
  void SetThreadPriority(int priority) override;
  bool IsDownloadingDone() override { return Update(); }

  // Waits for the end; the bundle of the inner request, or the cache's (then it counts as taken).
  AssetBundle* TakeAssetBundle();

 protected:
  ~WWWCached() override;

 private:
  bool Update();
  void StartDownload(bool cache);
  void StartCacheLoad();
  bool CacheLoadHasBundle() const;
  void Fail(const char* error);

  std::string m_URL;
  std::string m_Error;
  bool m_Reloading = false;
  bool m_Done = false;
  bool m_BundleTaken = false;
  WWW* m_Inner = nullptr;
  AssetBundleLoadFromCacheAsyncOperation* m_CacheLoad = nullptr;
};

// The bundle a finished request loaded, or null (no data yet, or no bundle); waits for the request.
AssetBundle* GetAssetBundleFromWWW(WWW& request);
