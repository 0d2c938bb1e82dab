// The asynchronous upload of streamed pixels: the ring's allocation rules, the manager's slices (read
// slots, the request queue, ring growth and freeing, failed reads), and textures whose pixels live in a
// resource file written by the independent Python fixture writer, loaded through the persistent manager
// and uploaded through the device's slices; those that cannot go to the device as stored are converted
// by a job and must reach the device exactly as their inline twins do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/LoadSceneOperation.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDevice.h"

using files_test::PersistentManagerTest;

namespace {

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Table rows: allocate (size > 0) or release (size < 0) in order; the expected offset of each allocation
// from the ring's start, -1 for a refusal.
struct RingStep {
  long size;
  long offset;
};

TEST(AsyncUploadRing, AllocationsAreContiguousWrapAndNeverOverrunTheReader) {
  struct Case {
    const char* name;
    std::vector<RingStep> steps;
  };
  const std::vector<Case> cases = {
      {"fills to the end", {{32, 0}, {32, 32}, {1, -1}}},
      {"wraps in front of the reader", {{40, 0}, {20, 40}, {-40, 0}, {16, 0}, {24, -1}, {23, 16}}},
      {"refuses a wrap that would reach the reader", {{40, 0}, {20, 40}, {-10, 0}, {10, -1}, {9, 0}}},
      {"empty starts again at the front", {{48, 0}, {-48, 0}, {64, 0}}},
      {"the reader passes the end mark back to the front", {{40, 0}, {20, 40}, {-40, 0}, {16, 0}, {-20, 0}, {-16, 0}, {64, 0}}},
      {"never more than the capacity", {{65, -1}, {64, 0}}},
  };
  for (const Case& c : cases) {
    AsyncUploadRing ring;
    ring.Reset(64);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const RingStep& step = c.steps[i];
      if (step.size < 0) {
        ring.Release(static_cast<size_t>(-step.size));
        continue;
      }
      uint8_t* range = ring.Allocate(static_cast<size_t>(step.size));
      const long offset = range != nullptr ? static_cast<long>(range - ring.GetData()) : -1;
      EXPECT_EQ(offset, step.offset) << c.name << ", step " << i;
    }
  }
}

TEST(AsyncUploadRing, ReleasingMoreThanIsInUseStopsAtWhatIsInUse) {
  AsyncUploadRing ring;
  ring.Reset(64);
  ASSERT_NE(ring.Allocate(16), nullptr);
  ring.Release(1000);
  EXPECT_EQ(ring.GetUsedBytes(), 0u);
  EXPECT_EQ(ring.Allocate(64), ring.GetData());
}

// The manager on its own: commands without a texture read their bytes and complete unused.
class AsyncUploadManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateAsyncReadManager();
    ASSERT_TRUE(m_Folder.IsValid());
  }
  void TearDown() override { DestroyAsyncReadManager(); }
  std::string File(const char* name, size_t size) {
    const std::string path = m_Folder / name;
    std::ofstream out(path, std::ios::binary);
    std::vector<char> bytes(size, 'x');
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  AsyncUploadCommand* Command(const std::string& path, uint32_t size, uint32_t* ticket) {
    AsyncUploadCommand* command = m_Manager.GetFreeCommand();
    command->path = path.c_str();
    command->name = "texture";
    command->dataSize = size;
    command->fileOffset = 0;
    command->packed = 4;  // RGBA32
    command->texture = nullptr;
    *ticket = m_Manager.QueueUpload(command);
    return command;
  }
  // Slices of the given length until the condition holds (reads finish on the reader's thread).
  template <class Condition>
  bool SliceUntil(int sliceMs, int bufferMB, Condition condition) {
    for (int i = 0; i < 2000; ++i) {
      m_Manager.Update(m_Device, sliceMs, bufferMB);
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  TemporaryFolder m_Folder;
  RecordingGfxDevice m_Device;
  AsyncUploadManager m_Manager;
};

TEST_F(AsyncUploadManagerTest, ASliceOfZeroReadsButUploadsNothingAndAnIdleManagerFreesItsRing) {
  uint32_t ticket;
  AsyncUploadCommand* command = Command(File("a.resource", 256), 256, &ticket);
  ASSERT_TRUE(SliceUntil(0, 4, [&] { return m_Manager.GetUploadQueueLength() == 1; }));
  EXPECT_FALSE(AsyncUploadManager::IsUploadDone(command, ticket));
  EXPECT_EQ(m_Manager.GetRingCapacity(), 4u << 20);
  m_Manager.Update(m_Device, 2, 4);
  EXPECT_TRUE(AsyncUploadManager::IsUploadDone(command, ticket));
  m_Manager.Update(m_Device, 2, 4);
  EXPECT_EQ(m_Manager.GetRingCapacity(), 0u);
  EXPECT_EQ(m_Manager.GetRingSize(), 0u);
}

TEST_F(AsyncUploadManagerTest, ARequestLargerThanTheBufferWaitsForTheRingToGrow) {
  const uint32_t size = (5u << 20) + 12;
  uint32_t ticket;
  AsyncUploadCommand* command = Command(File("big.resource", size), size, &ticket);
  m_Manager.Update(m_Device, 2, 4);
  EXPECT_EQ(m_Manager.GetRingCapacity(), 4u << 20);
  EXPECT_EQ(m_Manager.GetRequestQueueLength(), 1u);  // deferred
  EXPECT_EQ(m_Manager.GetLargestRequest(), size + 4);  // one RGBA32 pixel of slack
  // Slices of 0 ms read but never upload, so the grown ring can be looked at before it goes idle.
  ASSERT_TRUE(SliceUntil(0, 4, [&] { return m_Manager.GetUploadQueueLength() == 1; }));
  EXPECT_EQ(m_Manager.GetRingSize(), size + 4u);
  EXPECT_EQ(m_Manager.GetRingCapacity(), 8u << 20);
  m_Manager.Update(m_Device, 2, 4);
  EXPECT_TRUE(AsyncUploadManager::IsUploadDone(command, ticket));
}

TEST_F(AsyncUploadManagerTest, AFailedReadIsReportedOnceAndCompletes) {
  LogCapture log;
  uint32_t ticket;
  AsyncUploadCommand* command = Command(m_Folder / "missing.resource", 64, &ticket);
  command->name = "lost";
  ASSERT_TRUE(SliceUntil(2, 4, [&] { return AsyncUploadManager::IsUploadDone(command, ticket); }));
  for (int i = 0; i < 3; ++i) m_Manager.Update(m_Device, 2, 4);
  const std::string expected = "async texture load: failed to load lost from " + (m_Folder / "missing.resource") + "\n";
  EXPECT_EQ(Occurrences(log.All(), expected.substr(0, expected.size() - 1)), 1) << log.All();
}

TEST_F(AsyncUploadManagerTest, ThirtyThreeCommandsFillTheSlotsAndOneWaits) {
  const std::string path = File("many.resource", 64);
  std::vector<std::pair<AsyncUploadCommand*, uint32_t>> queued(33);
  for (auto& [command, ticket] : queued) command = Command(path, 64, &ticket);
  m_Manager.Update(m_Device, 0, 4);
  EXPECT_EQ(m_Manager.GetReadsInFlight(), AsyncUploadManager::kReadSlotCount);
  EXPECT_EQ(m_Manager.GetRequestQueueLength(), 1u);
  ASSERT_TRUE(SliceUntil(2, 4, [&] {
    for (const auto& [command, ticket] : queued)
      if (!AsyncUploadManager::IsUploadDone(command, ticket)) return false;
    return true;
  }));
}

// Streamed textures through the persistent manager. The device keeps each upload's bytes, and refuses
// (without keeping them) uploads into the textures listed in refused.
class UploadCapturingDevice : public RecordingGfxDevice {
 public:
  struct Upload {
    uint32_t texture;
    std::vector<uint8_t> bytes;
    int width, height, mipCount;
    int format = 0, flags = 0;
  };
  bool UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                       GfxTextureFormat format, int mipCount, int uploadFlags, int usageMode, int colorSpace) override {
    if (refused.count(texture) != 0) {
      ++refusals;
      return false;
    }
    uploads.push_back({texture, std::vector<uint8_t>(data, data + dataSize), width, height, mipCount, format, uploadFlags});
    return RecordingGfxDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                               uploadFlags, usageMode, colorSpace);
  }
  const Upload* Find(uint32_t texture) const {
    for (const Upload& upload : uploads)
      if (upload.texture == texture) return &upload;
    return nullptr;
  }
  std::vector<Upload> uploads;
  std::set<uint32_t> refused;
  int refusals = 0;
};

class StreamedTextureLoad : public PersistentManagerTest {
 protected:
  void SetUp() override {
    PersistentManagerTest::SetUp();
    Texture::InitializeClass();
    // The stored stream paths are relative to the data folder, as in a player's data.
    GetPersistentManager().SetDataFolder(m_Folder.c_str());
    m_Previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&m_Device);
  }
  void TearDown() override {
    SetGfxDevice(m_Previous);
    PersistentManagerTest::TearDown();
    Texture::CleanupClass();
  }
  Texture2D* Load(int64_t localID) {
    const int32_t id = GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf("streamed.assets").c_str(), localID);
    return PPtr<Texture2D>(id).Get();
  }
  static std::vector<uint8_t> Pattern(size_t count, int step, int add) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>((i * step + add) % 256);
    return bytes;
  }

  UploadCapturingDevice m_Device;
  GfxDevice* m_Previous = nullptr;
};

TEST_F(StreamedTextureLoad, PixelsFromTheResourceFileReachTheDeviceAndTheStoreIsReleased) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  ASSERT_NE(GetAsyncUploadManager(), nullptr);
  const std::string command =
      std::string(python_reference::kInterpreter) + " " + build_paths::kFilesFixtureWriter + " '" + m_Folder + "' streamed le";
  ASSERT_EQ(std::system(command.c_str()), 0);
  LogCapture log;
  struct Case {
    int64_t localID;
    const char* name;
    std::vector<uint8_t> uploaded;  // empty: no upload
    int mipCount;
  };
  const std::vector<Case> cases = {
      {1, "far", Pattern(64, 7, 3), 1},
      {2, "gone", {}, 0},
      {3, "greedy", Pattern(64, 7, 3), 1},
      {4, "mips", Pattern(340, 5, 1), 4},
      {5, "cut", {}, 0},
  };
  for (const Case& c : cases) {
    Texture2D* texture = Load(c.localID);
    ASSERT_NE(texture, nullptr) << c.name;
    EXPECT_STREQ(texture->GetName(), c.name);
    EXPECT_FALSE(texture->HasPendingStreamedUpload()) << c.name;
    EXPECT_EQ(texture->GetTexData(), nullptr) << c.name;
    const UploadCapturingDevice::Upload* upload = m_Device.Find(texture->GetTextureID());
    if (c.uploaded.empty()) {
      EXPECT_EQ(upload, nullptr) << c.name;
      const std::string message = std::string("async texture load: failed to load ") + c.name + " from ";
      EXPECT_EQ(Occurrences(log.All(), message), 1) << c.name << log.All();
      continue;
    }
    ASSERT_NE(upload, nullptr) << c.name;
    EXPECT_EQ(upload->bytes, c.uploaded) << c.name;
    EXPECT_EQ(upload->mipCount, c.mipCount) << c.name;
    EXPECT_TRUE(texture->IsUploaded()) << c.name;
  }
}

// A stream path that leaves the data folder is refused before any read, even where a file with the right
// bytes waits outside: the texture gets no upload and its store goes, as after a failed read.
TEST_F(StreamedTextureLoad, StreamPathsLeavingTheDataFolderAreNotRead) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::string data = PathOf("Data");
  ASSERT_TRUE(std::filesystem::create_directories(data + "/sub"));
  GetPersistentManager().SetDataFolder(data.c_str());
  std::vector<uint8_t> resource(16, 0xEE);
  const std::vector<uint8_t> pixels = Pattern(64, 7, 3);
  resource.insert(resource.end(), pixels.begin(), pixels.end());
  files_test::WriteBytes(data + "/streamed.resource", resource);
  files_test::WriteBytes(PathOf("streamed.resource"), resource);
  const struct {
    std::string stored;
    bool read;
  } cases[] = {
      {"streamed.resource", true},           {"sub/../streamed.resource", true}, {"./sub/./../streamed.resource", true},
      {"../streamed.resource", false},       {"sub/../../streamed.resource", false},
      {PathOf("streamed.resource"), false},  {data + "/streamed.resource", false},
      {"~/streamed.resource", false},
  };
  std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kFilesFixtureWriter + " '" + data +
                        "' stored le";
  for (const auto& c : cases) command += " '" + c.stored + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  LogCapture log;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string name = "t" + std::to_string(i + 1);
    const int32_t id = GetPersistentManager().InstanceIDFromPathAndLocalID((data + "/stored.assets").c_str(),
                                                                           static_cast<int64_t>(i + 1));
    Texture2D* texture = PPtr<Texture2D>(id).Get();
    ASSERT_NE(texture, nullptr) << c.stored;
    EXPECT_EQ(texture->GetName(), name);
    EXPECT_EQ(texture->GetTexData(), nullptr) << c.stored;
    const UploadCapturingDevice::Upload* upload = m_Device.Find(texture->GetTextureID());
    const std::string refusal = "The path '" + c.stored + "' stored in 'stored.assets' lies outside the data folder";
    EXPECT_EQ(Occurrences(log.All(), "async texture load: failed to load " + name + " "), 0) << log.All();
    if (c.read) {
      ASSERT_NE(upload, nullptr) << c.stored;
      EXPECT_EQ(upload->bytes, pixels) << c.stored;
      EXPECT_EQ(Occurrences(log.All(), refusal), 0) << c.stored;
    } else {
      EXPECT_EQ(upload, nullptr) << c.stored;
      EXPECT_FALSE(texture->IsUploaded()) << c.stored;
      EXPECT_EQ(Occurrences(log.All(), refusal), 1) << c.stored << log.All();
    }
  }
}

// A load that reads given objects as a scene load reads its own, queueing each for integration, and
// keeps the streamed uploads the objects queued.
class ObjectsLoadOperation : public LoadOperation {
 public:
  explicit ObjectsLoadOperation(std::vector<int32_t> ids) : m_IDs(std::move(ids)) {}
  void Perform() override {
    LoadProgress progress;
    progress.callbacks.emplace_back(&LoadOperation::QueueObjectForIntegration, static_cast<LoadOperation*>(this));
    progress.callbacks.emplace_back(&KeepUpload, this);
    GetPersistentManager().LoadObjectsThreaded(m_IDs.data(), static_cast<int>(m_IDs.size()), progress);
  }
  void IntegrateMainThread() override { FreeIntegrationQueues(); }
  std::vector<std::pair<AsyncUploadCommand*, uint32_t>> uploads;

 private:
  static void KeepUpload(Object* object, void* operation) {
    std::pair<AsyncUploadCommand*, uint32_t> upload;
    if (GetObjectAsyncUpload(object, &upload.first, &upload.second))
      static_cast<ObjectsLoadOperation*>(operation)->uploads.push_back(upload);
  }
  std::vector<int32_t> m_IDs;
};

TEST_F(StreamedTextureLoad, ALoadIntegratesStreamedTexturesOnlyOnceTheirUploadsAreDone) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::string command =
      std::string(python_reference::kInterpreter) + " " + build_paths::kFilesFixtureWriter + " '" + m_Folder + "' streamed le";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto idOf = [&](int64_t localID) {
    return GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf("streamed.assets").c_str(), localID);
  };
  const int32_t far = idOf(1), mips = idOf(4);
  ObjectsLoadOperation* operation = new ObjectsLoadOperation({far, mips});
  operation->Perform();
  // Read, queued with their uploads' fences, nothing streamed yet: the load may not integrate them.
  EXPECT_FALSE(operation->IntegrateTimeSliced(100));
  EXPECT_TRUE(m_Device.uploads.empty());
  int slices = 0;
  while (!operation->IntegrateTimeSliced(100) && slices++ < 2000) {
    UpdateAsyncUploadFromQualitySettings();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_LT(slices, 2000);
  // Integrated after their pixels reached the device: their own after-load step had nothing left to wait for.
  for (const auto& [id, bytes] : {std::pair{far, Pattern(64, 7, 3)}, std::pair{mips, Pattern(340, 5, 1)}}) {
    Texture2D* texture = PPtr<Texture2D>(id).Get();
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->HasPendingStreamedUpload());
    EXPECT_EQ(texture->GetTexData(), nullptr);
    const UploadCapturingDevice::Upload* upload = m_Device.Find(texture->GetTextureID());
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->bytes, bytes);
  }
  operation->IntegrateMainThread();
  operation->Release();
}

// Slices until the load has integrated everything it read; false when it never does.
bool IntegrateWithSlices(LoadOperation& operation) {
  for (int slices = 0; slices < 2000; ++slices) {
    if (operation.IntegrateTimeSliced(100)) return true;
    UpdateAsyncUploadFromQualitySettings();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The commands of a load's streamed uploads by texture name, read before any of them completes (a
// completed command goes back to the pool and is reused).
std::map<std::string, std::pair<AsyncUploadCommand*, uint32_t>> UploadsByName(const ObjectsLoadOperation& operation) {
  std::map<std::string, std::pair<AsyncUploadCommand*, uint32_t>> byName;
  for (const auto& upload : operation.uploads) byName[upload.first->name.c_str()] = upload;
  return byName;
}

TEST_F(StreamedTextureLoad, ARefusedUploadIsReportedOnceAndTheLoadWaitingOnItStillIntegrates) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::string command =
      std::string(python_reference::kInterpreter) + " " + build_paths::kFilesFixtureWriter + " '" + m_Folder + "' streamed le";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto idOf = [&](int64_t localID) {
    return GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf("streamed.assets").c_str(), localID);
  };
  const int32_t far = idOf(1), mips = idOf(4);
  LogCapture log;
  ObjectsLoadOperation* operation = new ObjectsLoadOperation({far, mips});
  operation->Perform();
  auto uploads = UploadsByName(*operation);
  ASSERT_EQ(uploads.count("far"), 1u);
  ASSERT_EQ(uploads.count("mips"), 1u);
  m_Device.refused.insert(uploads["far"].first->textureID);
  ASSERT_TRUE(IntegrateWithSlices(*operation));
  for (const auto& [name, upload] : uploads) EXPECT_TRUE(AsyncUploadManager::IsUploadDone(upload.first, upload.second)) << name;
  // More slices find nothing left to report.
  for (int i = 0; i < 3; ++i) UpdateAsyncUploadFromQualitySettings();
  EXPECT_EQ(Occurrences(log.All(), "AsyncResourceUpload failed."), 1) << log.All();
  EXPECT_EQ(log.LevelOf("AsyncResourceUpload failed."), kConsoleLevelError);
  EXPECT_EQ(m_Device.refusals, 1);
  Texture2D* refused = PPtr<Texture2D>(far).Get();
  ASSERT_NE(refused, nullptr);
  EXPECT_FALSE(refused->HasPendingStreamedUpload());
  EXPECT_EQ(m_Device.Find(refused->GetTextureID()), nullptr);
  // The other texture of the load is not held back or touched by the refusal.
  Texture2D* accepted = PPtr<Texture2D>(mips).Get();
  ASSERT_NE(accepted, nullptr);
  const UploadCapturingDevice::Upload* upload = m_Device.Find(accepted->GetTextureID());
  ASSERT_NE(upload, nullptr);
  EXPECT_EQ(upload->bytes, Pattern(340, 5, 1));
  EXPECT_EQ(upload->mipCount, 4);
  EXPECT_EQ(accepted->GetTexData(), nullptr);
  operation->IntegrateMainThread();
  operation->Release();
}

// Streamed textures that cannot be uploaded as stored (see write_converted), each beside its inline twin.
// A device with restricted non-power-of-two support, so that an uncompressed texture converts too.
class ConvertedTextureLoad : public StreamedTextureLoad {
 protected:
  void SetUp() override {
    StreamedTextureLoad::SetUp();
    m_Hooks.getNpotSupport = [] { return 1; };
    SetTextureDeviceHooks(&m_Hooks);
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kFilesFixtureWriter +
                                " '" + m_Folder + "' converted le";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void TearDown() override {
    SetTextureDeviceHooks(nullptr);
    StreamedTextureLoad::TearDown();
  }
  int32_t IDOf(int64_t localID) {
    return GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf("converted.assets").c_str(), localID);
  }
  // The streamed texture's uploads (main, then unscaled) equal its inline twin's, and it ends uploaded
  // the same way.
  void ExpectSameUploads(int32_t streamedID, int32_t inlineID, const char* name) {
    Texture2D* streamed = PPtr<Texture2D>(streamedID).Get();
    Texture2D* twin = PPtr<Texture2D>(inlineID).Get();
    ASSERT_NE(streamed, nullptr) << name;
    ASSERT_NE(twin, nullptr) << name;
    EXPECT_STREQ(streamed->GetName(), name);
    EXPECT_FALSE(streamed->HasPendingStreamedUpload()) << name;
    EXPECT_EQ(streamed->IsUnscaledUploaded(), twin->IsUnscaledUploaded()) << name;
    EXPECT_EQ(streamed->GetGLWidth(), twin->GetGLWidth()) << name;
    EXPECT_EQ(streamed->GetGLHeight(), twin->GetGLHeight()) << name;
    std::vector<std::pair<uint32_t, uint32_t>> ids = {{streamed->GetTextureID(), twin->GetTextureID()}};
    if (twin->IsUnscaledUploaded()) ids.emplace_back(streamed->GetUnscaledTextureID(), twin->GetUnscaledTextureID());
    for (const auto& [streamedTexture, inlineTexture] : ids) {
      const UploadCapturingDevice::Upload* got = m_Device.Find(streamedTexture);
      const UploadCapturingDevice::Upload* want = m_Device.Find(inlineTexture);
      ASSERT_NE(want, nullptr) << name;
      ASSERT_NE(got, nullptr) << name;
      EXPECT_EQ(got->bytes, want->bytes) << name;
      EXPECT_EQ(std::tie(got->width, got->height, got->mipCount, got->format, got->flags),
                std::tie(want->width, want->height, want->mipCount, want->format, want->flags))
          << name;
    }
  }

  struct Pair {
    int64_t streamed;
    const char* name;
  };
  static constexpr Pair kPairs[] = {{1, "etc"}, {3, "npot"}, {5, "lightmap"}, {7, "dxt"}};
  TextureDeviceHooks m_Hooks;
};

// The engine's job system for one test, as on a device with processorCount processors (none for 0).
struct OwnedJobSystem {
  explicit OwnedJobSystem(int processorCount) {
    if (processorCount > 0) CreateJobSystem(processorCount);
  }
  ~OwnedJobSystem() { DestroyJobSystem(); }
};

// Holds every worker of the engine's job system until released, so that a job scheduled meanwhile waits.
struct JobWorkerHold {
  explicit JobWorkerHold(int workers) : fences(workers) {
    for (JobFence& fence : fences) ScheduleJob(fence, &Hold, this, kJobScheduleKickNow);
    while (held.load() < workers) Thread::Sleep(0.001);
  }
  ~JobWorkerHold() { Release(); }
  void Release() {
    released.store(true);
    for (JobFence& fence : fences) SyncFence(fence);
  }
  static void Hold(void* data) {
    JobWorkerHold& hold = *static_cast<JobWorkerHold*>(data);
    hold.held.fetch_add(1);
    while (!hold.released.load()) Thread::Sleep(0.001);
  }
  std::vector<JobFence> fences;
  std::atomic<int> held{0};
  std::atomic<bool> released{false};
};

// With no job system the conversion runs in the slice; with workers it runs on them while the loading
// thread's synchronous wait slices on.
class ConvertedTextureSyncLoad : public ConvertedTextureLoad, public ::testing::WithParamInterface<int> {};

TEST_P(ConvertedTextureSyncLoad, StreamedPixelsThatNeedConversionReachTheDeviceAsInlineOnesDo) {
  ASSERT_FALSE(IsJobSystemCreated());
  OwnedJobSystem jobs(GetParam() > 0 ? GetParam() + 1 : 0);
  for (const Pair& pair : kPairs) ExpectSameUploads(IDOf(pair.streamed), IDOf(pair.streamed + 1), pair.name);
  // What the job scaled is what the inline upload scaled: a format without a decoder scales from
  // transparent black, and the "etc" level the conversion never reaches keeps the new store's fill.
  const UploadCapturingDevice::Upload* dxt = m_Device.Find(PPtr<Texture2D>(IDOf(7)).Get()->GetTextureID());
  ASSERT_NE(dxt, nullptr);
  EXPECT_EQ(dxt->bytes, std::vector<uint8_t>(8 * 8 * 4, 0));
  const UploadCapturingDevice::Upload* etc = m_Device.Find(PPtr<Texture2D>(IDOf(1)).Get()->GetTextureID());
  ASSERT_NE(etc, nullptr);
  ASSERT_EQ(etc->bytes.size(), 340u);  // RGBA32 8x8, 4 levels: the stored 3 and one more
  EXPECT_EQ(std::vector<uint8_t>(etc->bytes.end() - 4, etc->bytes.end()), std::vector<uint8_t>(4, 0xCD));
}

INSTANTIATE_TEST_SUITE_P(JobWorkers, ConvertedTextureSyncLoad, ::testing::Values(0, 2));

TEST_F(ConvertedTextureLoad, TheConversionIsAJobAndTheUploadWaitsForIt) {
  ASSERT_FALSE(IsJobSystemCreated());
  OwnedJobSystem jobs(3);  // two workers
  {
    JobWorkerHold hold(GetJobWorkerThreadCount());
    const int32_t etc = IDOf(1);
    ObjectsLoadOperation* operation = new ObjectsLoadOperation({etc});
    operation->Perform();
    ASSERT_EQ(operation->uploads.size(), 1u);
    auto [command, ticket] = operation->uploads[0];
    // Slices until the read is done and the conversion started; with every worker held it cannot run,
    // so the slices go on without handing the command to the upload or the load to its integration.
    int slices = 0;
    while (!command->started && !AsyncUploadManager::IsUploadDone(command, ticket) && slices++ < 2000) {
      UpdateAsyncUploadFromQualitySettings();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_LT(slices, 2000);
    for (int i = 0; i < 20; ++i) {
      UpdateAsyncUploadFromQualitySettings();
      EXPECT_FALSE(operation->IntegrateTimeSliced(100));
    }
    EXPECT_FALSE(AsyncUploadManager::IsUploadDone(command, ticket));
    EXPECT_EQ(GetAsyncUploadManager()->GetUploadQueueLength(), 0u);
    EXPECT_TRUE(m_Device.uploads.empty());

    hold.Release();
    slices = 0;
    while (!operation->IntegrateTimeSliced(100) && slices++ < 2000) {
      UpdateAsyncUploadFromQualitySettings();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_LT(slices, 2000);
    operation->IntegrateMainThread();
    operation->Release();
  }
  ExpectSameUploads(IDOf(1), IDOf(2), "etc");
}

// A converted texture larger on the device than stored asks for its unscaled image to go into its
// unscaled texture as well; the upload sends it there and nowhere else.
TEST_F(ConvertedTextureLoad, TheUnscaledImageGoesIntoTheSecondTextureTheCommandNames) {
  std::vector<int32_t> ids;
  for (const Pair& pair : kPairs) ids.push_back(IDOf(pair.streamed));
  ObjectsLoadOperation* operation = new ObjectsLoadOperation(ids);
  operation->Perform();
  std::map<std::string, std::pair<bool, uint32_t>> second;
  for (const auto& [name, upload] : UploadsByName(*operation))
    second[name] = {upload.first->HasSecondTexture(), upload.first->secondTextureID};
  ASSERT_TRUE(IntegrateWithSlices(*operation));
  operation->IntegrateMainThread();
  operation->Release();
  for (const Pair& pair : kPairs) {
    SCOPED_TRACE(pair.name);
    ASSERT_EQ(second.count(pair.name), 1u);
    Texture2D* streamed = PPtr<Texture2D>(IDOf(pair.streamed)).Get();
    Texture2D* twin = PPtr<Texture2D>(IDOf(pair.streamed + 1)).Get();
    ASSERT_NE(streamed, nullptr);
    ASSERT_NE(twin, nullptr);
    // Only the lightmap of format 6 goes without one.
    EXPECT_EQ(second[pair.name].first, std::string(pair.name) != "lightmap");
    EXPECT_EQ(second[pair.name].first, twin->IsUnscaledUploaded());
    if (second[pair.name].first) {
      EXPECT_EQ(second[pair.name].second, streamed->GetUnscaledTextureID());
      EXPECT_NE(second[pair.name].second, streamed->GetTextureID());
    }
    ExpectSameUploads(IDOf(pair.streamed), IDOf(pair.streamed + 1), pair.name);
  }
}

TEST_F(ConvertedTextureLoad, AConvertedTextureIsReportedOnceWhicheverOfItsUploadsIsRefused) {
  struct Case {
    int64_t localID;
    const char* name;
    bool refuseMain, refuseSecond;
  };
  const Case cases[] = {
      {1, "etc", true, true},
      {3, "npot", true, false},
      {7, "dxt", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    ObjectsLoadOperation* operation = new ObjectsLoadOperation({IDOf(c.localID)});
    operation->Perform();
    ASSERT_EQ(operation->uploads.size(), 1u);
    auto [command, ticket] = operation->uploads[0];
    ASSERT_TRUE(command->HasSecondTexture());
    m_Device.refused.clear();
    if (c.refuseMain) m_Device.refused.insert(command->textureID);
    if (c.refuseSecond) m_Device.refused.insert(command->secondTextureID);
    const uint32_t mainID = command->textureID, secondID = command->secondTextureID;
    m_Device.refusals = 0;
    ASSERT_TRUE(IntegrateWithSlices(*operation));
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(command, ticket));
    operation->IntegrateMainThread();
    operation->Release();
    EXPECT_EQ(m_Device.refusals, int(c.refuseMain) + int(c.refuseSecond));
    EXPECT_EQ(Occurrences(log.All(), "AsyncResourceUpload failed."), 1) << log.All();
    // The upload the device took is still made.
    EXPECT_EQ(m_Device.Find(mainID) != nullptr, !c.refuseMain);
    EXPECT_EQ(m_Device.Find(secondID) != nullptr, !c.refuseSecond);
  }
}

}  // namespace
