// The threaded client's command stream under real concurrency (run under ThreadSanitizer in the
// threaded stage): frames whose 5 MiB uploads pass the 8 MiB ring in pieces, a flood of small commands
// that wraps the ring many times, and geometry jobs that the render thread schedules on job workers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/Jobs/JobTestSupport.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Threaded/ClientGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "tests/GfxDevice/ThreadedClientSupport.h"

namespace {

// The client keeps state objects and vertex declarations by value, so a later frame asks the real
// device for none; a device driven directly is asked every frame.
std::vector<std::string> WithoutStateCreation(const std::vector<std::string>& calls) {
  std::vector<std::string> kept;
  for (const std::string& call : calls) {
    const bool state = call.rfind("Create", 0) == 0 && call.find("State(") != std::string::npos;
    if (!state && call.rfind("GetVertexDeclaration(", 0) != 0) kept.push_back(call);
  }
  return kept;
}

using threaded_test::BackEndScope;
using threaded_test::DriveDevice;
using threaded_test::FirstDifference;
using threaded_test::RealDeviceCalls;
using threaded_test::RecordingBackEnd;

GfxDeviceClient* MakeThreadedClient() {
  return dynamic_cast<GfxDeviceClient*>(CreateClientGfxDevice(11, kGfxCreateThreaded));
}

// Twelve frames, each with a 5 MiB upload, reach the render thread's device as the calls a directly
// driven device logs, in the same order (state and declaration look-ups aside).
TEST(ThreadedClientThreads, FramesThroughTheRingReachTheRealDeviceInOrder) {
  BackEndScope backEnd;
  constexpr int kFrames = 12;
  GfxDevice* direct = CreateRealGfxDevice(11, false);
  ASSERT_NE(direct, nullptr);
  for (int frame = 0; frame < kFrames; ++frame) DriveDevice(*direct, frame);
  const std::vector<std::string> expected =
      WithoutStateCreation(RealDeviceCalls(*static_cast<RecordingBackEnd*>(direct)));
  DeleteObjectWithLabel(direct, kMemGfxDevice);

  GfxDeviceClient* client = MakeThreadedClient();
  ASSERT_NE(client, nullptr);
  auto* real = static_cast<RecordingBackEnd*>(client->GetRealDevice());
  real->ClearCalls();
  for (int frame = 0; frame < kFrames; ++frame) {
    const threaded_test::ScriptResults results = DriveDevice(*client, frame);
    const uint32_t words[4] = {11, 22, 33, static_cast<uint32_t>(frame)};
    ASSERT_EQ(std::memcmp(results.computeBytes.data(), words, sizeof(words)), 0) << frame;
  }
  const std::vector<std::string> calls = WithoutStateCreation(RealDeviceCalls(*real));
  EXPECT_EQ(calls, expected) << FirstDifference(calls, expected);
  DeleteObjectWithLabel(client, kMemGfxDevice);
}

// 150,000 world matrices (68 bytes each, about 10 MB: the ring wraps, and some matrix meets its end)
// with a fence every 1,000: the render thread sees them all, in order, and the last one is the real
// device's.
TEST(ThreadedClientThreads, AFloodOfSmallCommandsWrapsTheRing) {
  BackEndScope backEnd;
  GfxDeviceClient* client = MakeThreadedClient();
  ASSERT_NE(client, nullptr);
  auto* real = static_cast<RecordingBackEnd*>(client->GetRealDevice());
  real->ClearCalls();
  constexpr int kCommands = 150000;
  uint32_t fence = 0;
  Matrix4x4f matrix = Matrix4x4f::identity;
  for (int i = 0; i < kCommands; ++i) {
    matrix[12] = static_cast<float>(i);
    matrix[13] = static_cast<float>(i % 97);
    client->SetWorldMatrix(matrix);
    if (i % 1000 == 999) {
      client->WaitOnCPUFence(fence);
      fence = client->InsertCPUFence();
    }
  }
  client->FinishRendering();
  const Matrix4x4f last = real->GetWorldMatrix();
  EXPECT_EQ(last[12], static_cast<float>(kCommands - 1));
  EXPECT_EQ(last[13], static_cast<float>((kCommands - 1) % 97));
  size_t worlds = 0;
  for (const std::string& name : real->GetCallNames()) worlds += name == "SetWorldMatrix" ? 1 : 0;
  EXPECT_EQ(worlds, static_cast<size_t>(kCommands));
  DeleteObjectWithLabel(client, kMemGfxDevice);
}

struct GeometryRecord {
  std::atomic<int> runs{0};
};
GeometryRecord gGeometryRecords[200];

void FillGeometry(void* data) {
  auto* job = static_cast<GeometryJobData*>(data);
  gGeometryRecords[job->jobID].runs.fetch_add(1, std::memory_order_relaxed);
  GeometryJobOutput* out = job->output;
  if (out->vertexData == nullptr) return;
  auto* vertices = static_cast<uint32_t*>(out->vertexData);
  for (uint32_t i = 0; i < out->vertexCapacity / 4; ++i) vertices[i] = job->jobID * 1000 + i;
  out->vertexBytesWritten = out->vertexCapacity;
}

// Jobs given to the client are scheduled by the render thread on the job workers, into ranges of the
// real buffer mapped for them; ending them through the stream leaves every byte in the real buffer.
TEST(ThreadedClientThreads, GeometryJobsThroughTheClientWriteIntoTheRealBuffer) {
  ScopedJobSystem jobs(4);
  BackEndScope backEnd;
  GfxDeviceClient* client = MakeThreadedClient();
  ASSERT_NE(client, nullptr);
  constexpr uint32_t kJobs = 200, kBytes = 64;
  GfxBuffer* vertices = client->CreateVertexBuffer();
  client->UpdateBuffer(vertices, 1, 0, kJobs * kBytes, nullptr, 0);
  std::vector<GeometryJobOutput> outputs(kJobs);
  std::vector<GeometryJobData> data(kJobs);
  for (uint32_t i = 0; i < kJobs; ++i) {
    gGeometryRecords[i].runs = 0;
    data[i] = {i, &outputs[i], vertices, i * kBytes, kBytes, nullptr, 0, 0, 0, 0, nullptr, {}};
  }
  client->AddGeometryJobs(&FillGeometry, data.data(), kJobs);
  client->EndAllGeometryJobs();
  client->FinishRendering();
  auto* real = static_cast<SystemMemoryBuffer*>(static_cast<gfx_threaded::ThreadedBuffer*>(vertices)->real);
  ASSERT_NE(real, nullptr);
  for (uint32_t i = 0; i < kJobs; ++i) {
    EXPECT_EQ(gGeometryRecords[i].runs.load(), 1) << i;
    uint32_t first;
    std::memcpy(&first, real->bytes.data() + i * kBytes, 4);
    ASSERT_EQ(first, i * 1000) << i;
  }
  client->DeleteBuffer(vertices);
  DeleteObjectWithLabel(client, kMemGfxDevice);
}

}  // namespace

namespace {

// 300 frames, each with three staged dynamic-buffer chunks drawn and a display list called between them,
// against the render thread: every chunk reaches the real buffer and is drawn, the list plays each time.
TEST(ThreadedClientThreads, StagedChunksAndDisplayListCallsReachTheRenderThread) {
  BackEndScope backEnd;
  GfxDeviceClient* client = MakeThreadedClient();
  ASSERT_NE(client, nullptr);
  auto* real = static_cast<RecordingBackEnd*>(client->GetRealDevice());
  ASSERT_TRUE(client->BeginRecording());
  client->SetViewport({1, 2, 3, 4});
  client->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
  ThreadedDisplayList* list = nullptr;
  ASSERT_TRUE(client->EndRecording(&list, nullptr));
  ASSERT_NE(list, nullptr);
  client->FinishRendering();
  real->ClearCalls();
  DynamicVBO& vbo = client->GetDynamicVBO();
  ChannelAssigns channels;
  channels.Bind(0, 0);
  constexpr int kFrames = 300;
  std::vector<float> positions(3 * 40);
  for (int frame = 0; frame < kFrames; ++frame) {
    client->BeginDynamicVBOFrame(frame + 1);
    for (int c = 0; c < 3; ++c) {
      DynamicVBOChunk chunk;
      ASSERT_TRUE(vbo.GetChunk(12, 40, 0, kPrimitiveTriangles, &chunk));
      for (size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<float>(frame * 3 + c);
      std::memcpy(chunk.vertices, positions.data(), positions.size() * 4);
      vbo.ReleaseChunk(chunk, 40, 0);
      vbo.DrawChunk(chunk, channels, 1, nullptr, nullptr, 0);
      if (c == 1) list->Call(nullptr);
    }
  }
  client->FinishRendering();
  SystemMemoryDynamicVBO& realVBO = *real->GetSystemMemoryDynamicVBO();
  EXPECT_EQ(realVBO.GetChunksDrawn(), 3 * kFrames);
  const std::vector<uint8_t> last = realVBO.GetLastDrawnVertices();
  ASSERT_EQ(last.size(), positions.size() * 4);
  float first = 0;
  std::memcpy(&first, last.data(), 4);
  EXPECT_EQ(first, static_cast<float>(kFrames * 3 - 1));
  size_t nullDraws = 0;
  for (const std::string& name : real->GetCallNames()) nullDraws += name == "DrawNullGeometry" ? 1 : 0;
  EXPECT_EQ(nullDraws, static_cast<size_t>(kFrames));
  EXPECT_EQ(client->GetWorker()->GetDisplayListDepth(), 0);
  ThreadSharedObject::Release(list, kMemGfxDevice);
  DeleteObjectWithLabel(client, kMemGfxDevice);
}

// A program that needs no API: the pass's values are what the tests look at.
class NoProgram : public GpuProgram {
 public:
  void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};
NoProgram gNoProgram;
GpuProgramParameters* gNoProgramParameters = nullptr;

// 300 frames against the render thread, each with three staged chunks and two calls of a list that sets
// a pass (a material colour and a built-in vector) and draws: every call's pass reaches the real device
// with the values of its own moment, in order, while the ring holds many calls at once.
TEST(ThreadedClientThreads, DisplayListCallsPatchEachCallsValuesBesideStagedChunks) {
  using threaded_test::ThreadableRecordingBackEnd;
  BackEndScope backEnd(&threaded_test::MakeThreadableBackEnd);
  GpuProgramParameters parameters;
  parameters.AddVectorParam("_Color", 0, 0, 4, -1, nullptr);
  parameters.AddVectorParam("_Time", 16, 0, 4, -1, nullptr);
  parameters.MakeReady();
  gNoProgramParameters = &parameters;
  const GfxSubProgramHooks saved = GetGfxSubProgramHooks();
  SetGfxSubProgramHooks({.gpuProgram = [](SubProgram*) -> GpuProgram* { return &gNoProgram; },
                         .parameters = [](SubProgram*) { return gNoProgramParameters; }});
  GfxDeviceClient* client = MakeThreadedClient();
  ASSERT_NE(client, nullptr);
  auto* real = static_cast<ThreadableRecordingBackEnd*>(client->GetRealDevice());
  int timeSlot = -1;
  ASSERT_TRUE(FindBuiltinVectorParam("_Time", &timeSlot));
  ShaderPropertySheet sheet(kMemTempAlloc);
  const int32_t colorID = GetPropertyNameID("_Color");
  // What the pass of each moment must carry, prepared afresh as a direct device would get it.
  std::vector<std::vector<uint8_t>> expected;
  dynamic_array<uint8_t> prepared(kMemTempAlloc);
  auto moment = [&](float value) {
    sheet.SetVector(colorID, Vector4f(value, value + 0.5f, -value, 1), false);
    client->GetBuiltinParamValues().vectors[timeSlot] = Vector4f(value * 2, 3, 4, 5);
    parameters.PrepareValues(&sheet, nullptr, prepared, &client->GetBuiltinParamValues());
    expected.emplace_back(prepared.begin(), prepared.end());
  };
  moment(-1);
  real->keptValueBytes = expected.back().size();
  SubProgram* programs[kShaderTypeCount] = {};
  programs[kShaderVertex] = reinterpret_cast<SubProgram*>(&gNoProgram);
  ASSERT_TRUE(client->BeginRecording());
  client->SetShadersMainThread(programs, sheet, nullptr);
  client->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
  ThreadedDisplayList* list = nullptr;
  moment(0);
  ASSERT_TRUE(client->EndRecording(&list, &sheet));
  ASSERT_NE(list, nullptr);
  expected.erase(expected.begin());  // the recorded values never reach the device
  DynamicVBO& vbo = client->GetDynamicVBO();
  ChannelAssigns channels;
  channels.Bind(0, 0);
  constexpr int kFrames = 300;
  std::vector<float> positions(3 * 40);
  for (int frame = 0; frame < kFrames; ++frame) {
    client->BeginDynamicVBOFrame(frame + 1);
    for (int c = 0; c < 3; ++c) {
      DynamicVBOChunk chunk;
      ASSERT_TRUE(vbo.GetChunk(12, 40, 0, kPrimitiveTriangles, &chunk));
      for (size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<float>(frame * 3 + c);
      std::memcpy(chunk.vertices, positions.data(), positions.size() * 4);
      vbo.ReleaseChunk(chunk, 40, 0);
      vbo.DrawChunk(chunk, channels, 1, nullptr, nullptr, 0);
      if (c != 0) {
        moment(static_cast<float>(frame * 2 + c));
        list->Call(&sheet);
      }
    }
  }
  client->FinishRendering();
  ASSERT_EQ(real->passes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(real->passes[i], expected[i]) << "call " << i;
  }
  EXPECT_EQ(client->GetWorker()->GetDisplayListDepth(), 0);
  EXPECT_EQ(list->GetRefCount(), 1);
  ThreadSharedObject::Release(list, kMemGfxDevice);
  DeleteObjectWithLabel(client, kMemGfxDevice);
  SetGfxSubProgramHooks(saved);
  gNoProgramParameters = nullptr;
}

}  // namespace
