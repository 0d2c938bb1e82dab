#pragma once
// The engine's web request: one transfer of one URL, shared by reference count among its users (the
// script bindings, waiting coroutines, audio streamed from it). WWW::Create makes the platform's request
// through the factory the platform installs; this base adds the version header, keeps the count, the
// error override and the thread priority, and watches the downloaded bytes: an archive is streamed into
// an asset-bundle load, which then decides when the request counts as done.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Utilities/Hash128.h"

class AssetBundleLoadFromWWW;
class Object;

// Request headers by name (case-sensitive order).
using WWWHeaders = std::map<std::string, std::string>;

class WWW : public NonCopyable {
 public:
  using DoneCallback = void (*)(Object* context, void* userData);
  using DoneCleanup = void (*)(void* userData);

  // A started request with one reference, or null while no platform has installed its factory. A body
  // length of 0 or -1 means no body.
  static WWW* Create(const char* url, const void* body, int32_t length, const WWWHeaders& headers, bool cache = false,
                     const Hash128& hash = Hash128{}, uint32_t crc = 0);
  // The headers Create sends for a URL: the caller's, with the engine's version for "http" URLs.
  static WWWHeaders PrepareHeaders(const char* url, const WWWHeaders& headers);

  void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
  // The last release, from any thread that held a reference, destroys the request.
  void Release();
  int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

  // Calls back once, on the main thread, in the first frame in which the request is done; the request
  // stays alive until the clean-up has run. Needs the delayed-call manager.
  static void CallWhenDone(WWW* request, DoneCallback callback, Object* context, void* userData, DoneCleanup cleanup);
  // The delayed call CallWhenDone queues on the context, for those who cancel its waits.
  static DoneCallback WhenDoneCall();

  virtual const uint8_t* GetData() = 0;
  virtual const uint8_t* GetPartialData() = 0;
  virtual size_t GetSize() = 0;
  virtual size_t GetPartialSize() = 0;
  virtual double GetETA() = 0;
  virtual void LockPartialData() = 0;
  virtual void UnlockPartialData() = 0;
  virtual void Cancel() = 0;
  virtual bool IsDone();
  virtual float GetProgress() = 0;
  virtual float GetUploadProgress() = 0;
  // Null without an error.
  virtual const char* GetError() = 0;
  virtual void SetError(const std::string& error);
  virtual const char* GetUrl() = 0;
  virtual std::string GetResponseHeaders();
  virtual bool IsDataReady() = 0;
  virtual void BlockUntilDone() = 0;
  virtual int GetSecurityPolicy() { return 1; }
  virtual int GetType() = 0;
  AssetBundleLoadFromWWW* GetAssetBundleLoad() const { return m_Load.load(std::memory_order_acquire); }
  virtual bool IsCachingData();
  int GetThreadPriority() const { return m_ThreadPriority.load(std::memory_order_relaxed); }
  virtual void SetThreadPriority(int priority);
  void* GetAudioClip() const { return m_AudioClip; }
  void SetAudioClip(void* clip) { m_AudioClip = clip; }
  // The transfer itself has ended.
  virtual bool IsDownloadingDone() = 0;

  // Transfer thread: new bytes arrived (final false), or the transfer ended (final true).
  void FeedAssetBundleStream(bool final);

 protected:
  WWW(bool cache, const Hash128& hash, uint32_t crc);
  virtual ~WWW();
  std::string GetErrorOverride() const;
  const Hash128& GetHash() const { return m_Hash; }
  uint32_t GetCRC() const { return m_CRC; }

 private:
  std::atomic<AssetBundleLoadFromWWW*> m_Load{nullptr};
  bool m_DetectionDone = false;
  size_t m_BytesFed = 0;
  void* m_AudioClip = nullptr;
  std::string m_ErrorOverride;
  mutable std::mutex m_Mutex;
  bool m_Cache;
  Hash128 m_Hash;
  uint32_t m_CRC;
  // Set on the main thread, read by the transfer thread when it starts a bundle load.
  std::atomic<int> m_ThreadPriority{2};
  std::string m_ResponseHeaders;
  std::atomic<int32_t> m_RefCount{1};
};

// Makes the platform's request for a URL whose headers Create has already prepared.
using WWWFactory = WWW* (*)(const char* url, const void* body, int32_t length, const WWWHeaders& headers, bool cache,
                            const Hash128& hash, uint32_t crc);
// The platform installs its request's maker at start-up and empties the slot at shut-down. Answers the
// maker it replaces.
WWWFactory SetWWWFactory(WWWFactory factory);
