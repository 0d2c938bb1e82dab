// The threaded client and its worker over a recording back end: the real device hears the same calls
// whether it is driven directly, through the client without threading, or through the client's
// command stream and render thread; mirrored answers, proxies, synchronous commands, fences, the
// ownership hand-over, frame pacing and the worker's reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/ClientGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "tests/GfxDevice/ThreadedClientSupport.h"

namespace {

using threaded_test::BackEndScope;
using threaded_test::DriveDevice;
using threaded_test::FirstDifference;
using threaded_test::RealDeviceCalls;
using threaded_test::RecordingBackEnd;
using threaded_test::ScriptResults;

struct ClientOwner {
  explicit ClientOwner(int flags) {
    client = dynamic_cast<GfxDeviceClient*>(CreateClientGfxDevice(11, flags));
    if (client != nullptr) {
      real = dynamic_cast<RecordingBackEnd*>(client->GetRealDevice());
      if (real != nullptr) real->ClearCalls();
    }
  }
  ~ClientOwner() {
    if (client != nullptr) DeleteObjectWithLabel(client, kMemGfxDevice);
  }
  GfxDeviceClient* client = nullptr;
  RecordingBackEnd* real = nullptr;
};

// The same script, driven three ways, reaches the real device as the same calls with the same
// arguments, and reads back the same values.
TEST(ThreadedClient, TheRealDeviceHearsTheSameCallsDirectUnthreadedAndThreaded) {
  BackEndScope backEnd;
  GfxDevice* direct = CreateRealGfxDevice(11, false);
  ASSERT_NE(direct, nullptr);
  const ScriptResults directResults = DriveDevice(*direct);
  const std::vector<std::string> expected = RealDeviceCalls(*static_cast<RecordingBackEnd*>(direct));
  DeleteObjectWithLabel(direct, kMemGfxDevice);
  ASSERT_GT(expected.size(), 60u);
  EXPECT_EQ(directResults.hugeSurfaceFlags & kSurfaceCreateNoStorage, kSurfaceCreateNoStorage);

  struct Mode {
    const char* what;
    int flags;
  };
  for (const Mode mode : {Mode{"unthreaded", 0}, Mode{"threaded", kGfxCreateThreaded}}) {
    SCOPED_TRACE(mode.what);
    ClientOwner owner(mode.flags);
    ASSERT_NE(owner.real, nullptr);
    const ScriptResults results = DriveDevice(*owner.client);
    const std::vector<std::string> calls = RealDeviceCalls(*owner.real);
    EXPECT_EQ(calls, expected) << FirstDifference(calls, expected);
    EXPECT_EQ(results.computeBytes, directResults.computeBytes);
    EXPECT_EQ(results.screenshot, directResults.screenshot);
    EXPECT_EQ(results.hugeSurfaceFlags, directResults.hugeSurfaceFlags) << "a failed creation shows in the proxy";
  }
}

// What the real device got, not only that it was called: buffer contents written through a staging
// block of the buffer's whole size, the texture bytes that passed in pieces, and the real objects in
// place of the proxies.
TEST(ThreadedClient, BulkDataAndProxiesArriveAsTheRealDevicesOwn) {
  BackEndScope backEnd;
  ClientOwner owner(kGfxCreateThreaded);
  ASSERT_NE(owner.real, nullptr);
  GfxDeviceClient& client = *owner.client;
  GfxBuffer* buffer = client.CreateVertexBuffer();
  client.UpdateBuffer(buffer, 0, 0, 64, nullptr, 0);
  auto* staging = static_cast<uint8_t*>(client.BeginBufferWrite(buffer, 0, 0));
  ASSERT_NE(staging, nullptr);
  for (int i = 0; i < 64; ++i) staging[i] = static_cast<uint8_t>(i * 3);
  client.EndBufferWrite(buffer, 64);
  auto* part = static_cast<uint8_t*>(client.BeginBufferWrite(buffer, 60, 4));
  std::memset(part, 0xEE, 4);
  client.EndBufferWrite(buffer, 4);
  const TextureID texture = client.CreateTextureID();
  std::vector<uint8_t> pixels(5u << 20);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 251);
  client.UploadTexture2D(texture, 2, pixels.data(), pixels.size(), 1024, 1280, 4, 1, 3, 0, 0);
  client.FinishRendering();

  auto* real = dynamic_cast<SystemMemoryBuffer*>(static_cast<gfx_threaded::ThreadedBuffer*>(buffer)->real);
  ASSERT_NE(real, nullptr) << "the worker stored the real buffer in the proxy";
  ASSERT_EQ(real->bytes.size(), 64u);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(real->bytes[i], static_cast<uint8_t>(i * 3)) << i;
  for (int i = 60; i < 64; ++i) EXPECT_EQ(real->bytes[i], 0xEE) << i;
  EXPECT_TRUE(owner.real->IsTextureUploaded(texture));
  client.DeleteBuffer(buffer);
}

// State objects: equal descriptors give one entry and one creation on the real device; the common
// descriptors come from the fixed tables without any command.
TEST(ThreadedClient, StateObjectsAreSharedByValueAndCommonOnesNeedNoCommand) {
  BackEndScope backEnd;
  ClientOwner owner(kGfxCreateThreaded);
  ASSERT_NE(owner.real, nullptr);
  GfxDeviceClient& client = *owner.client;
  BlendStateDesc additive;
  additive.dstBlend = kBlendOne;
  DeviceBlendState* first = client.CreateBlendState(additive);
  EXPECT_EQ(client.CreateBlendState(additive), first);
  BlendStateDesc mask5;
  mask5.renderTargetWriteMask = 5;
  DeviceBlendState* prebuilt = client.CreateBlendState(mask5);
  DepthStateDesc depth;
  depth.depthWrite = 0;
  depth.depthFunc = kFuncGreater;
  client.CreateDepthState(depth);
  client.FinishRendering();
  EXPECT_EQ(owner.real->GetCallNames(), (std::vector<std::string>{"CreateBlendState", "FinishRendering"}));
  EXPECT_NE(static_cast<gfx_threaded::ClientBlendState*>(first)->real, nullptr);
  EXPECT_NE(static_cast<gfx_threaded::ClientBlendState*>(prebuilt)->real, nullptr) << "made when attached";
}

// Queries are answered by the client from what it was told, never by the render thread.
TEST(ThreadedClient, QueriesAreAnsweredFromMirroredState) {
  BackEndScope backEnd;
  ClientOwner owner(kGfxCreateThreaded);
  ASSERT_NE(owner.real, nullptr);
  GfxDeviceClient& client = *owner.client;
  client.SetViewport({1, 2, 3, 4});
  EXPECT_EQ(client.GetViewport(), (RectInt{1, 2, 3, 4}));
  EXPECT_FALSE(client.IsScissorEnabled());
  client.SetScissorRect({5, 6, 7, 8});
  EXPECT_TRUE(client.IsScissorEnabled());
  EXPECT_EQ(client.GetScissorRect(), (RectInt{5, 6, 7, 8}));
  Matrix4x4f view = Matrix4x4f::identity;
  view[12] = 3;
  Matrix4x4f world = Matrix4x4f::identity;
  world[13] = 4;
  client.SetViewMatrix(view);
  client.SetWorldMatrix(world);
  const Matrix4x4f worldView = client.GetWorldViewMatrix();
  EXPECT_EQ(worldView[12], 3);
  EXPECT_EQ(worldView[13], 4);
  client.SetSRGBWrite(true);
  EXPECT_TRUE(client.GetSRGBWrite());
  EXPECT_TRUE(client.IsRenderingAllowed()) << "a client feeding a render thread always presents";
  RenderSurfaceBase* color = client.CreateRenderColorSurface(client.CreateTextureID(), 8, 8, 1, 1, 2, 0, 0);
  RenderTargetSetup setup;
  std::memset(&setup, 0, sizeof(setup));
  setup.color[0] = color;
  setup.colorCount = 1;
  client.SetRenderTargets(setup);
  EXPECT_EQ(client.GetActiveRenderColorSurface(0), color);
  EXPECT_EQ(client.GetCurrentTargetWidth(), 8);
  client.FinishRendering();
  // The setters reached the real device in their order, the queries not at all.
  const std::vector<std::string> names = owner.real->GetCallNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "GetViewport"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "SetViewport"), 1);
  std::memset(&setup, 0, sizeof(setup));
  setup.colorCount = 1;
  client.SetRenderTargets(setup);
  client.DestroyRenderSurface(color);
}

// A colour surface and a depth surface of different sizes are reported once, and still set.
TEST(ThreadedClient, MismatchedColourAndDepthSizesAreReportedAndStillSet) {
  BackEndScope backEnd;
  ClientOwner owner(kGfxCreateThreaded);
  ASSERT_NE(owner.real, nullptr);
  GfxDeviceClient& client = *owner.client;
  RenderSurfaceBase* color = client.CreateRenderColorSurface(client.CreateTextureID(), 256, 256, 1, 1, 2, 0, 0);
  RenderSurfaceBase* depth = client.CreateRenderDepthSurface(0, 512, 512, 1, 2, 2, 0);
  RenderTargetSetup setup;
  std::memset(&setup, 0, sizeof(setup));
  setup.color[0] = color;
  setup.depth = depth;
  setup.colorCount = 1;
  {
    LogCapture capture;
    client.SetRenderTargets(setup);
    client.FinishRendering();
    const std::string all = capture.All();
    const std::string message = "Dimensions of color surface does not match dimensions of depth surface";
    ASSERT_NE(all.find(message), std::string::npos) << all;
    EXPECT_EQ(all.find(message, all.find(message) + 1), std::string::npos) << "reported once";
  }
  EXPECT_EQ(owner.real->GetActiveRenderColorSurface(0), static_cast<gfx_threaded::ClientRenderSurface*>(color)->real);
  std::memset(&setup, 0, sizeof(setup));
  setup.colorCount = 1;
  client.SetRenderTargets(setup);
  client.FinishRendering();
  EXPECT_EQ(owner.real->GetActiveRenderColorSurface(0), owner.real->GetBackBufferColorSurface())
      << "an empty entry is the real back buffer";
  client.DestroyRenderSurface(color);
  client.DestroyRenderSurface(depth);
}

// Fences: a fence not yet inserted is refused at once; an inserted one is waited for.
TEST(ThreadedClient, CpuFencesWaitForTheWorkerAndRefuseFencesNotInserted) {
  BackEndScope backEnd;
  ClientOwner owner(kGfxCreateThreaded);
  ASSERT_NE(owner.client, nullptr);
  GfxDeviceClient& client = *owner.client;
  EXPECT_EQ(client.GetNextCPUFence(), 1u);
  for (uint32_t expected = 1; expected <= 3; ++expected) EXPECT_EQ(client.InsertCPUFence(), expected);
  {
    LogCapture capture;
    client.WaitOnCPUFence(5);
    EXPECT_TRUE(capture.Contains("CPU fence is invalid or very old!")) << capture.All();
  }
  client.WaitOnCPUFence(2);
  EXPECT_GE(client.GetWorker()->GetCompletedFences(), 2u);
  client.WaitOnCPUFence(3);
  EXPECT_EQ(client.GetWorker()->GetCompletedFences(), 3u);

  ClientOwner unthreaded(0);
  ASSERT_NE(unthreaded.client, nullptr);
  EXPECT_EQ(unthreaded.client->InsertCPUFence(), 0u);
  EXPECT_EQ(unthreaded.client->GetNextCPUFence(), 0u);
}

// Taking the device twice and giving it back twice hands it over once each way; while held, the
// client calls the real device on its own thread.
TEST(ThreadedClient, NestedOwnershipHandsTheDeviceOverOnceEachWay) {
  BackEndScope backEnd;
  ClientOwner owner(kGfxCreateThreaded);
  ASSERT_NE(owner.real, nullptr);
  GfxDeviceClient& client = *owner.client;
  client.AcquireThreadOwnership();
  client.AcquireThreadOwnership();
  EXPECT_FALSE(client.IsSerializing());
  EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
  client.SetViewport({0, 0, 2, 2});
  EXPECT_EQ(owner.real->GetCallNames().back(), "SetViewport") << "called at once, without the worker";
  client.ReleaseThreadOwnership();
  EXPECT_FALSE(client.IsSerializing());
  client.ReleaseThreadOwnership();
  EXPECT_TRUE(client.IsSerializing());
  EXPECT_FALSE(IsRealGfxDeviceThreadOwner()) << "the render thread owns the device again";
  client.FinishRendering();
  EXPECT_EQ(owner.real->GetCallNames(),
            (std::vector<std::string>{"ReleaseThreadOwnership", "AcquireThreadOwnership", "SetViewport",
                                      "ReleaseThreadOwnership", "AcquireThreadOwnership", "FinishRendering"}));
}

// The client runs at most one frame ahead: the next frame's start waits until the worker presented.
TEST(ThreadedClient, FramesStartOnlyAfterTheWorkerPresentedTheOneBefore) {
  BackEndScope backEnd;
  ClientOwner owner(kGfxCreateThreaded);
  ASSERT_NE(owner.real, nullptr);
  GfxDeviceClient& client = *owner.client;
  for (int frame = 0; frame < 3; ++frame) {
    client.BeginFrame();
    EXPECT_EQ(owner.real->GetPresentedFrameCount(), frame);
    client.EndFrame();
    client.PresentFrame();
  }
  client.FinishRendering();
  EXPECT_EQ(owner.real->GetPresentedFrameCount(), 3);
}

// The client's dynamic buffer stages a chunk and sends it whole on release (10102); the worker copies it
// into a chunk of the real buffer, which the draw (10103) then draws; the real chunk ends with the
// client's frame step, so a draw of the old chunk after it draws nothing. Unthreaded, the client's buffer
// hands out the real buffer's chunks directly.
TEST(ThreadedClient, StagedChunksReachTheRealBufferAndEndWithTheFrame) {
  BackEndScope backEnd;
  for (int flags : {static_cast<int>(kGfxCreateThreaded), 0}) {
    SCOPED_TRACE(flags);
    ClientOwner owner(flags);
    ASSERT_NE(owner.real, nullptr);
    GfxDeviceClient& client = *owner.client;
    DynamicVBO& vbo = client.GetDynamicVBO();
    EXPECT_NE(dynamic_cast<ThreadedDynamicVBO*>(&vbo), nullptr);
    DynamicVBOChunk chunk;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, &chunk));
    EXPECT_EQ(ThreadedDynamicVBO::IsStagedHandle(chunk.handle), flags != 0);
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(chunk.vertices, positions, sizeof(positions));
    const uint16_t indices[3] = {2, 1, 0};
    std::memcpy(chunk.indices, indices, sizeof(indices));
    // More than was reserved is the caller's error: the chunk keeps its 3 vertices.
    vbo.ReleaseChunk(chunk, 5, 3);
    ChannelAssigns channels;
    channels.Bind(0, 0);
    vbo.DrawChunk(chunk, channels, 1, nullptr, nullptr, 0);
    client.FinishRendering();
    SystemMemoryDynamicVBO& realVBO = *owner.real->GetSystemMemoryDynamicVBO();
    ASSERT_EQ(realVBO.GetChunksDrawn(), 1);
    const std::vector<uint8_t> drawn = realVBO.GetLastDrawnVertices();
    ASSERT_EQ(drawn.size(), sizeof(positions));
    EXPECT_EQ(std::memcmp(drawn.data(), positions, sizeof(positions)), 0);
    EXPECT_EQ(realVBO.GetLastDrawnIndices(), (std::vector<uint16_t>{2, 1, 0}));
    client.BeginDynamicVBOFrame(1);
    vbo.DrawChunk(chunk, channels, 1, nullptr, nullptr, 0);
    client.FinishRendering();
    EXPECT_EQ(realVBO.GetChunksDrawn(), 1) << "the chunk ended with its frame";
    // A new chunk of the new frame draws again.
    DynamicVBOChunk next;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, &next));
    std::memcpy(next.vertices, positions, sizeof(positions));
    vbo.ReleaseChunk(next, 3, 0);
    const DrawBuffersRange range{kPrimitiveTriangles, 0, 0, 0, 0, 3, 0};
    vbo.DrawChunk(next, channels, 1, nullptr, &range, 1);
    client.FinishRendering();
    EXPECT_EQ(realVBO.GetChunksDrawn(), 2);
  }
}

// On a device that cannot draw now the worker reads a staged chunk and its draw and drops them, so the
// stream stays in step: the command after them still arrives, and once the device can draw again a new
// chunk draws.
TEST(ThreadedClient, StagedChunksAreSkippedInStepOnADeviceThatCannotDraw) {
  BackEndScope backEnd;
  ClientOwner owner(kGfxCreateThreaded);
  ASSERT_NE(owner.real, nullptr);
  GfxDeviceClient& client = *owner.client;
  DynamicVBO& vbo = client.GetDynamicVBO();
  ChannelAssigns channels;
  channels.Bind(0, 0);
  // Large enough to pass the ring in pieces.
  constexpr uint32_t kVertices = 400000;
  std::vector<float> positions(size_t{kVertices} * 3, 0.5f);
  auto drawOne = [&] {
    DynamicVBOChunk chunk;
    ASSERT_TRUE(vbo.GetChunk(12, kVertices, 0, kPrimitiveTriangles, &chunk));
    std::memcpy(chunk.vertices, positions.data(), positions.size() * 4);
    vbo.ReleaseChunk(chunk, kVertices, 0);
    vbo.DrawChunk(chunk, channels, 1, nullptr, nullptr, 0);
  };
  client.FinishRendering();
  owner.real->usable.store(false, std::memory_order_release);
  drawOne();
  client.SetViewport({5, 6, 7, 8});
  client.FinishRendering();
  SystemMemoryDynamicVBO& realVBO = *owner.real->GetSystemMemoryDynamicVBO();
  EXPECT_EQ(realVBO.GetChunksDrawn(), 0);
  EXPECT_EQ(owner.real->GetViewport(), (RectInt{5, 6, 7, 8})) << "the stream stayed in step";
  owner.real->usable.store(true, std::memory_order_release);
  drawOne();
  client.FinishRendering();
  EXPECT_EQ(realVBO.GetChunksDrawn(), 1);
  EXPECT_EQ(realVBO.GetLastDrawnVertices().size(), positions.size() * 4);
}

// A command the worker does not know is reported once with the command before it; a buffer write past
// the real buffer is refused.
TEST(ThreadedWorker, ReportsUnknownCommandsAndIllegalBufferWrites) {
  BackEndScope backEnd;
  GfxDeviceWorker worker(4, nullptr);
  GfxDevice* real = worker.Startup(11, false, false);
  ASSERT_NE(real, nullptr);
  ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
  stream.WriteValueType<uint32_t>(gfx_threaded::kGfxCommandInvalidateState);
  stream.WriteValueType<uint32_t>(10002);
  ThreadedStreamBuffer reader;
  reader.CreateReadOnly(stream.GetBuffer(), stream.GetCurrentSize());
  LogCapture capture;
  worker.RunCommand(reader);
  worker.RunCommand(reader);
  EXPECT_EQ(capture.Entries().size(), 1u) << capture.All();
  EXPECT_TRUE(capture.Contains("Gfx command not handled: 10002 (Last command: 10001)")) << capture.All();
  EXPECT_EQ(GfxDeviceWorker::GetLastCommand(), 10002u);

  // A write of 8 bytes at offset 60 of a 64-byte buffer.
  gfx_threaded::ThreadedBuffer proxy(kGfxBufferVertex);
  proxy.real = real->CreateVertexBuffer();
  real->UpdateBuffer(proxy.real, 0, 0, 64, nullptr, 0);
  ThreadedStreamBuffer write(ThreadedStreamBuffer::kModeGrowable, 0);
  write.WriteValueType<uint32_t>(gfx_threaded::kGfxCommandBufferWrite);
  gfx_threaded::PointerCodec<gfx_threaded::ThreadedBuffer*>::Write(write, &proxy);
  gfx_threaded::FieldCodec<uint64_t>::Write(write, 60);
  gfx_threaded::FieldCodec<uint64_t>::Write(write, 8);
  std::memset(write.GetWriteDataPointer(8, 4), 0xAB, 8);
  write.WriteValueType<uint32_t>(gfx_threaded::kGfxCommandInvalidateState);
  ThreadedStreamBuffer writeReader;
  writeReader.CreateReadOnly(write.GetBuffer(), write.GetCurrentSize());
  LogCapture refused;
  worker.RunCommand(writeReader);
  worker.RunCommand(writeReader);
  EXPECT_EQ(refused.Entries().size(), 1u) << refused.All();
  EXPECT_TRUE(refused.Contains("Illegal offset/size in BeginBufferWrite()")) << refused.All();
  EXPECT_EQ(GfxDeviceWorker::GetLastCommand(), static_cast<uint32_t>(gfx_threaded::kGfxCommandInvalidateState))
      << "the refused write's bytes were consumed, so the next command decodes";
  for (uint8_t byte : static_cast<SystemMemoryBuffer*>(proxy.real)->bytes) EXPECT_NE(byte, 0xAB);
  real->DeleteBuffer(proxy.real);
}

// A streamed block whose marker is wrong ends the main stream: reported once, and nothing after it is
// decoded as commands.
TEST(ThreadedWorker, AStreamOutOfStepIsReportedOnceAndEndsTheLoop) {
  BackEndScope backEnd;
  ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
  const std::vector<uint8_t> payload(16, 0x5A);
  stream.WriteValueType<uint32_t>(gfx_threaded::kGfxCommandSetComputeBufferData);
  stream.WriteValueType<uint32_t>(0);
  gfx_threaded::FieldCodec<uint64_t>::Write(stream, payload.size());
  stream.WriteStreamingData(payload.data(), static_cast<uint32_t>(payload.size()), 4, gfx_threaded::kStreamingPieceSize);
  const uint32_t markerAt = stream.GetCurrentSize() - 4;
  stream.WriteValueType<uint32_t>(gfx_threaded::kGfxCommandInvalidateState);
  std::vector<uint8_t> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetCurrentSize());
  bytes[markerAt] ^= 0x40;
  ThreadedStreamBuffer reader;
  reader.CreateReadOnly(bytes.data(), static_cast<uint32_t>(bytes.size()));
  GfxDeviceWorker worker(4, &reader);
  ASSERT_NE(worker.Startup(11, false, false), nullptr);
  LogCapture capture;
  worker.RunLoop();
  EXPECT_EQ(capture.Entries().size(), 1u) << capture.All();
  EXPECT_TRUE(capture.Contains("ends with 1170 instead of the marker 1234")) << capture.All();
  EXPECT_EQ(GfxDeviceWorker::GetLastCommand(), static_cast<uint32_t>(gfx_threaded::kGfxCommandSetComputeBufferData))
      << "the command after the broken block is never decoded";
}

// A display list runs once when it is made and again at every call, on the render thread when
// threaded, else at once on this thread (an operation written only with threading on runs at once
// then, outside the list). After the last call's end the worker reads its main stream again and holds
// no reference to the list.
TEST(ThreadedDisplayLists, AListRunsWhenMadeAndAtEveryCall) {
  BackEndScope backEnd;
  struct Mode {
    const char* what;
    int flags;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> list = {"SetViewport", "Clear", "DrawNullGeometry"};
  std::vector<std::string> unthreaded = {"AddDrawCallStats"}, threaded;
  for (int run = 0; run < 3; ++run) {
    unthreaded.insert(unthreaded.end(), list.begin(), list.end());
    threaded.insert(threaded.end(), list.begin(), list.end());
    threaded.push_back("AddDrawCallStats");
  }
  unthreaded.push_back("FinishRendering");
  threaded.push_back("FinishRendering");
  for (const Mode& mode : {Mode{"unthreaded", 0, unthreaded}, Mode{"threaded", kGfxCreateThreaded, threaded}}) {
    SCOPED_TRACE(mode.what);
    ClientOwner owner(mode.flags);
    ASSERT_NE(owner.real, nullptr);
    GfxDeviceClient& client = *owner.client;
    ASSERT_TRUE(client.BeginRecording());
    EXPECT_FALSE(client.BeginRecording()) << "one recording at a time";
    client.SetViewport({1, 2, 3, 4});
    client.Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    client.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    client.AddDrawCallStats(1, 3, 1);
    ThreadedDisplayList* made = nullptr;
    ASSERT_TRUE(client.EndRecording(&made, nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(client.IsRecording());
    made->Call(nullptr);
    made->Call(nullptr);
    client.FinishRendering();
    EXPECT_EQ(owner.real->GetCallNames(), mode.calls);
    EXPECT_EQ(owner.real->GetViewport(), (RectInt{1, 2, 3, 4}));
    EXPECT_EQ(client.GetWorker()->GetDisplayListDepth(), 0);
    EXPECT_TRUE(client.GetWorker()->IsReadingMainStream());
    EXPECT_EQ(made->GetRefCount(), 1);
    ThreadSharedObject::Release(made, kMemGfxDevice);
  }
}

// A recording holding an upload is run once by EndRecording and then dropped: no list, false.
TEST(ThreadedDisplayLists, ARecordingWithAnUploadRunsOnceAndGivesNoList) {
  BackEndScope backEnd;
  for (const int flags : {0, static_cast<int>(kGfxCreateThreaded)}) {
    SCOPED_TRACE(flags);
    ClientOwner owner(flags);
    ASSERT_NE(owner.real, nullptr);
    GfxDeviceClient& client = *owner.client;
    const std::vector<uint8_t> pixels(16 * 16 * 4, 0x5A);
    ASSERT_TRUE(client.BeginRecording());
    client.UploadTexture2D(424242, 2, pixels.data(), pixels.size(), 16, 16, 4, 1, 3, 0, 0);
    client.SetViewport({0, 0, 16, 16});
    ThreadedDisplayList* made = reinterpret_cast<ThreadedDisplayList*>(&owner);
    EXPECT_FALSE(client.EndRecording(&made, nullptr));
    EXPECT_EQ(made, nullptr);
    client.FinishRendering();
    EXPECT_TRUE(owner.real->IsTextureUploaded(424242));
    EXPECT_EQ(owner.real->GetCallNames(),
              (std::vector<std::string>{"UploadTexture2D", "SetViewport", "FinishRendering"}));
    client.DeleteTexture(424242);
  }
}

// A call of a list leaves behind the stencil bits its recording ended with, as if its operations had
// been issued again.
TEST(ThreadedDisplayLists, ACallLeavesTheListsStencilBits) {
  BackEndScope backEnd;
  for (const int flags : {0, static_cast<int>(kGfxCreateThreaded)}) {
    SCOPED_TRACE(flags);
    ClientOwner owner(flags);
    ASSERT_NE(owner.real, nullptr);
    GfxDeviceClient& client = *owner.client;
    client.SetStencilRefBits(3);
    ASSERT_TRUE(client.BeginRecording());
    client.SetViewport({0, 0, 4, 4});
    client.SetStencilRefBits(5);
    ThreadedDisplayList* made = nullptr;
    ASSERT_TRUE(client.EndRecording(&made, nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(client.GetStencilRefBits(), 5);
    client.SetStencilRefBits(0);
    made->Call(nullptr);
    EXPECT_EQ(client.GetStencilRefBits(), 5);
    client.FinishRendering();
    ThreadSharedObject::Release(made, kMemGfxDevice);
  }
}

// A list called while another is recorded is played inside it, but the recording then runs once and
// gives no list: replaying it would give back the inner list's one reference at every replay.
TEST(ThreadedDisplayLists, ACallInsideARecordingRunsOnceAndKeepsTheInnerListAlive) {
  BackEndScope backEnd;
  for (const int flags : {0, static_cast<int>(kGfxCreateThreaded)}) {
    SCOPED_TRACE(flags);
    ClientOwner owner(flags);
    ASSERT_NE(owner.real, nullptr);
    GfxDeviceClient& client = *owner.client;
    ASSERT_TRUE(client.BeginRecording());
    client.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    ThreadedDisplayList* inner = nullptr;
    ASSERT_TRUE(client.EndRecording(&inner, nullptr));
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(client.BeginRecording());
    client.SetViewport({0, 0, 8, 8});
    inner->Call(nullptr);
    ThreadedDisplayList* outer = nullptr;
    EXPECT_FALSE(client.EndRecording(&outer, nullptr));
    EXPECT_EQ(outer, nullptr);
    inner->Call(nullptr);
    client.FinishRendering();
    EXPECT_EQ(owner.real->GetCallNames(),
              (std::vector<std::string>{"DrawNullGeometry", "SetViewport", "DrawNullGeometry", "DrawNullGeometry",
                                        "FinishRendering"}));
    EXPECT_EQ(client.GetWorker()->GetDisplayListDepth(), 0);
    EXPECT_EQ(inner->GetRefCount(), 1);
    ThreadSharedObject::Release(inner, kMemGfxDevice);
  }
}

}  // namespace
