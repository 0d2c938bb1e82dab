#pragma once
// The records the cloud services share between the producer, the archive, the dispatcher and the batch
// writer: the service type, the event flags, the dispatcher's settings and the reference-counted event.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Base/MemLabel.h"

namespace OrvexEngine::CloudWebService {

enum CloudServiceType : int32_t { kCloudUnknownType = 0, kCloudAnalytics = 1, kCloudEditorAnalytics = 2 };
// "UnknownType", "Analytics", "EditorAnalytics" by type; null outside the table.
const char* CloudServiceTypeName(int32_t type);

enum CloudEventFlags : uint32_t { kCloudFlushBlock = 1, kCloudPersistBlock = 2 };

// The producer and the dispatcher share one state numbering.
enum CloudState : int32_t { kCloudUninitialized = 0, kCloudStarted = 1, kCloudPaused = 2, kCloudStopped = 3 };

struct CloudServiceConfig {
  int32_t maxEventsPerRequest = 1;
  int32_t archiveMaxAgeSeconds = 2592000;
  int32_t maxContinuousRequests = 20;
  int32_t continuousRequestPauseSeconds = 60;
  std::string headerKey = "header";
  std::string eventsKey = "events";
  std::string eventUrl;
  std::vector<int32_t> retryIntervals;
};

class DataProducer;

// One queued analytics event: its creator, the pending job and every block that lists it hold a reference.
class CloudEvent {
 public:
  CloudEvent(std::string t, uint32_t f) : text(std::move(t)), flags(f) {}
  // Reference count 1, under the cloud label.
  static CloudEvent* Create(std::string text, uint32_t flags);
  void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
  void Release();

  std::string text;
  uint32_t flags = 0;
  DataProducer* owner = nullptr;

 private:
  std::atomic<int32_t> m_RefCount{1};
};

}  // namespace OrvexEngine::CloudWebService
