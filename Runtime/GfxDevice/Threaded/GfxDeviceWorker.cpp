/*
 * Replays graphics commands that a client has written into a ring stream, turning each into a call
 * on the real device, on a dedicated thread or on the caller's. A loop reads one command word at a
 * time from the current stream and runs it; a display-list call makes a list's bytes the current
 * stream until the list ends, so lists nest like a stack above the main stream. Client proxies
 * receive their real objects as the creating commands run, which is why later commands can refer
 * to them by proxy. Results, fences, presents and statistics go back to the client through
 * semaphores, a fence counter and a locked snapshot. Ownership of the device must be released by
 * one thread before the other takes it.
 */
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include <atomic>
#include <cstring>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"

using namespace gfx_threaded;

namespace {

// Shared by all workers in the process and used for diagnostics alone. No other data is published
// through it, so relaxed ordering is enough.
std::atomic<uint32_t> gLastCommand{0};

template <class T>
T* ReadPointer(ThreadedStreamBuffer& stream) {
  return PointerCodec<T*>::Read(stream);
}

}  // namespace

uint32_t GfxDeviceWorker::GetLastCommand() { return gLastCommand.load(std::memory_order_relaxed); }

// The main stream is borrowed: the destructor leaves it alone. The number of playback levels is
// fixed here, and with it how deeply lists can nest. While the depth is zero, m_Current equals
// m_Main.
GfxDeviceWorker::GfxDeviceWorker(int playbackLevels, ThreadedStreamBuffer* stream)
    : m_Current(stream), m_Main(stream), m_Levels(playbackLevels) {
  m_Playback = new ThreadedStreamBuffer[static_cast<size_t>(playbackLevels)];
  // The trailing parentheses zero the array, so a level that holds no list is null.
  m_Lists = new ThreadedDisplayList*[static_cast<size_t>(playbackLevels)]();
  m_Present.Create();
  m_Fences.Create();
  m_Completion.Create();
}

// The device is handed a pointer into these records, so a batch stays whole until none of its jobs
// is pending: with three jobs, two ended and one pending, all three records are kept. An empty
// batch has nothing pending and goes at the next call.
void GfxDeviceWorker::ReleaseEndedGeometryJobRecords() {
  if (m_Real == nullptr) return;
  std::erase_if(m_GeometryJobRecords, [&](const dynamic_array<GeometryJobData>& records) {
    for (const GeometryJobData& job : records)
      if (m_Real->HasPendingGeometryJob(job.jobID)) return false;
    return true;
  });
}

// The order matters: join the thread, take the device, end its jobs, then free the records and the
// device. The join does not itself ask the thread to stop; the loop ends on a quit command or a
// failed main stream, so one of these must come about or the wait lasts.
GfxDeviceWorker::~GfxDeviceWorker() {
  const bool ownedThread = m_Thread != nullptr;
  if (m_Thread != nullptr) {
    m_Thread->WaitForExit(true);
    delete m_Thread;
    m_Thread = nullptr;
  }
  if (m_Real != nullptr) {
    // The worker destroys the device it made, not whichever is the process's real device now: a
    // client made after this one has installed its own there.
    GfxDevice* real = m_Real;
    m_Real = nullptr;
    // The worker thread gave up ownership as it ended, so this thread has to take it before making
    // device calls. Without a worker thread it was never handed over.
    if (ownedThread) real->AcquireThreadOwnership();
    // No job may still read the records about to be freed.
    real->EndAllGeometryJobs();
    m_GeometryJobRecords.clear();
    ForgetRealGfxDevice(real);
    DeleteObjectWithLabel(real, kMemGfxDevice);
  }
  // Lists still on the stack, for instance after the main loop quit in the middle of one, each
  // hold a reference that has to be given back.
  for (int level = 0; level < m_Depth; ++level) ThreadSharedObject::Release(m_Lists[level], kMemGfxDevice);
  delete[] m_Playback;
  delete[] m_Lists;
}

// Takes over one reference to the list whether it succeeds or not: on success PopDisplayList
// releases it, on refusal it is released here. With two levels, pushes at depth 0 and 1 succeed
// and one at depth 2 returns false.
bool GfxDeviceWorker::PushDisplayList(ThreadedDisplayList& list) {
  if (m_Depth >= m_Levels) {
    // Lists are recorded one at a time, so only a list called from inside another nests; past the
    // levels there are, the call is dropped.
    ThreadSharedObject::Release(&list, kMemGfxDevice);
    return false;
  }
  m_Lists[m_Depth] = &list;
  ThreadedStreamBuffer& playback = m_Playback[m_Depth];
  // The stream object of a level is reused by successive lists at that depth, so the state left by
  // the previous one is torn down before new bytes are attached.
  playback.Destroy();
  playback.CreateReadOnly(list.GetBytes(), list.GetSize());
  m_Current = &playback;
  ++m_Depth;
  return true;
}

// Undoes one push. Going from depth 2 to 1 releases m_Lists[1] and makes m_Playback[0] current
// again, where it resumes just after the nested call. From depth 1 the main stream resumes. At
// depth zero nothing happens.
void GfxDeviceWorker::PopDisplayList() {
  if (m_Depth <= 0) return;
  --m_Depth;
  ThreadSharedObject::Release(m_Lists[m_Depth], kMemGfxDevice);
  m_Lists[m_Depth] = nullptr;
  m_Current = m_Depth > 0 ? &m_Playback[m_Depth - 1] : m_Main;
}

// Returns true only when the main stream itself has failed. It loops because the stream uncovered
// by a pop may have failed too. Both command loops ask this before reading the next command word.
bool GfxDeviceWorker::CurrentStreamEnded() {
  // A stream out of step cannot be decoded further: reported once here, as the stream is left; a display
  // list stops playing there, the main stream ends the loop.
  while (m_Current->HasFailed()) {
    ORVEX_LOG_ERROR(FormatString("Threaded stream out of step: a streamed chunk ends with %u instead of the "
                                 "marker %u; the stream ends here.",
                                 m_Current->GetFailedMarker(), ThreadedStreamBuffer::kStreamingChunkMarker)
                        .c_str());
    if (m_Depth <= 0) return true;
    PopDisplayList();
  }
  return false;
}

// Plays synchronously on the calling thread. The extra reference is the one PushDisplayList
// consumes, so the caller keeps its own. The loop runs until the stack is empty, which includes
// lists nested inside this one; normally each list's own end command pops it.
void GfxDeviceWorker::PlayDisplayList(ThreadedDisplayList& list) {
  list.Retain();
  if (!PushDisplayList(list)) return;
  while (m_Depth > 0 && !CurrentStreamEnded()) RunCommand(*m_Current);
}

// Returns null when no device could be made; m_Real is then null as well, which the destructor
// accepts. Without ownThread no thread starts and the calling thread keeps ownership of the
// device.
GfxDevice* GfxDeviceWorker::Startup(int renderer, bool ownThread, bool option) {
  m_Real = CreateRealGfxDevice(renderer, option);
  if (m_Real == nullptr) return nullptr;
  SetRealGfxDevice(m_Real);
  if (ownThread) {
    m_Thread = new Thread();
    m_Thread->SetName("OrvexGfxDeviceWorker");
    // Must come before Run: the new thread acquires ownership as its first step, and a graphics
    // context can be current on only one thread at a time.
    m_Real->ReleaseThreadOwnership();
    m_Thread->Run(&GfxDeviceWorker::ThreadEntry, this, 0, GetThreadProcessor());
    m_Thread->SetPriority(GetThreadPriority());
  }
  return m_Real;
}

// Brackets the whole life of the thread with ownership of the device: acquired before the first
// command, released after the last.
void* GfxDeviceWorker::ThreadEntry(void* self) {
  auto* worker = static_cast<GfxDeviceWorker*>(self);
  worker->m_Real->AcquireThreadOwnership();
  SetRealGfxDeviceThreadOwnership();
  // The cast is valid only for devices that report themselves threadable, so the test has to come
  // first.
  if (worker->m_Real->IsThreadable()) static_cast<GfxThreadableDevice*>(worker->m_Real)->SetRunningOnRenderThread(true);
  worker->RunLoop();
  // A context left current on a thread that ends can never be freed by the driver: the device goes
  // back unowned, and whoever destroys it takes it first.
  worker->m_Real->ReleaseThreadOwnership();
  return nullptr;
}

// Both conditions are checked between commands, so a quit command finishes completely before the
// loop ends. m_Current is read afresh on each turn, so a push or pop made by one command decides
// where the next is read.
void GfxDeviceWorker::RunLoop() {
  while (!m_Quit && !CurrentStreamEnded()) RunCommand(*m_Current);
}

// The signed difference keeps the comparison right when the counter wraps: for fence 2 with
// 0xFFFFFFFF completed it is 3, so it waits; for fence 5 with 7 completed it is -2, so it returns.
// This holds while the two are less than 2^31 apart. The test is repeated after each signal, since
// that signal may belong to an earlier fence.
void GfxDeviceWorker::WaitForFence(uint32_t fence) {
  while (static_cast<int32_t>(fence - GetCompletedFences()) > 0) m_Fences.WaitForSignal();
}

// Gives the figures of the last kGfxCommandSynchronizeStats, not live ones, so the client never
// reads the device's own statistics while the worker changes them.
void GfxDeviceWorker::GetPublishedStatistics(GfxDeviceStats& out) {
  Mutex::AutoLock lock(m_StatsMutex);
  out.CopyCountersAndTimerFrom(m_PublishedStats);
}

void GfxDeviceWorker::ReportUnhandledCommand(uint32_t lastCommand, uint32_t command, ThreadedStreamBuffer&) {
  ORVEX_LOG_ERROR(FormatString("Gfx command not handled: %d (Last command: %d)", command, lastCommand).c_str());
}

// Returns the payload of a command by one of three routes: a pointer to the client's own memory, a
// copy in m_Scratch, or a pointer into the stream. The last two are short-lived: the next call may
// overwrite the scratch, and stream bytes may be reused once published. Callers therefore use or
// copy the data before going on.
const uint8_t* GfxDeviceWorker::ReadBufferData(ThreadedStreamBuffer& stream, uint64_t size, bool byReference) {
  if (byReference) {
    const uint8_t* data = ReadPointer<const uint8_t>(stream);
    stream.PublishReads();
    return data;
  }
  // A block too large to be had in one piece from the ring is gathered in scratch memory. Inside a
  // display list the bytes already lie together in the list, so they are used in place whatever
  // their size.
  if (size > stream.GetMaxDirectBlockSize() && m_Depth <= 0) {
    m_Scratch.resize_uninitialized(static_cast<size_t>(size));
    stream.ReadStreamingData(m_Scratch.data(), static_cast<uint32_t>(size), 4, kStreamingPieceSize);
    return m_Scratch.data();
  }
  // Publishing before the block is taken gives back the space of the fields already read, but not
  // the block, which the device still has to read. The size is rounded up to whole words, so 5
  // bytes advance the stream by 8.
  stream.PublishReads();
  return stream.GetReadDataPointer((static_cast<uint32_t>(size) + 3) & ~3u, 4);
}

// Replacing the array gives up its storage. The texture uploads do this after the device call,
// because their data pointer may lead into it.
void GfxDeviceWorker::FreeScratch() {
  m_Scratch = dynamic_array<uint8_t>(kMemDynamicArray);
}

namespace {

// A command whose fields are the operation's parameters: read, call, then the worker's signals. A
// command the client waits for carries, after the fields, where the result goes.
template <auto Method, uint32_t Command>
void Replay(ThreadedStreamBuffer& stream, GfxDevice& real, Semaphore& completion) {
  using Result = typename MethodTraits<decltype(Method)>::Result;
  if constexpr (std::is_void_v<Result>) {
    ReadAndCall<Method>(stream, real);
  } else if constexpr ((ClientFlagsOf(Command) & kW) != 0) {
    // The fields are consumed first, because the address for the result is the last item of the
    // command.
    Result result = ReadAndCall<Method>(stream, real);
    *ReadPointer<Result>(stream) = result;
  } else {
    (void)ReadAndCall<Method>(stream, real);
  }
  if constexpr ((WorkerFlagsOf(Command) & kR) != 0) stream.PublishReads();
  if constexpr ((WorkerFlagsOf(Command) & kD) != 0) {
    // The client reads the stored result as soon as it wakes, so the store must be visible before
    // the signal.
    std::atomic_thread_fence(std::memory_order_release);
    completion.Signal();
  }
}

// Passes null through, so a command naming no object reaches the device as null and the proxy is
// not dereferenced.
template <class Proxy>
auto* RealOf(Proxy* proxy) {
  return proxy != nullptr ? proxy->real : nullptr;
}

RenderSurfaceBase* RealSurface(ThreadedStreamBuffer& stream) {
  return RealOf(ReadPointer<ClientRenderSurface>(stream));
}

}  // namespace

// Reads the command word, then the payload in exactly the order and size it was written. A case
// that consumed too much or too little would make the next payload word look like a command, so
// payloads are read even when the operation itself is skipped.
void GfxDeviceWorker::RunCommand(ThreadedStreamBuffer& stream) {
  GfxDevice& real = *m_Real;
  const uint32_t command = stream.ReadValueType<uint32_t>();
  // The same closing signals as in Replay, for the cases written by hand. It comes after the
  // device call wherever arguments still point into the stream, because publishing lets the writer
  // reuse that space.
  const auto finish = [&](uint32_t workerFlags) {
    if ((workerFlags & kR) != 0) stream.PublishReads();
    if ((workerFlags & kD) != 0) {
      std::atomic_thread_fence(std::memory_order_release);
      m_Completion.Signal();
    }
  };
// The included list expands to one case per name, so a name in it must be both a GfxDevice method
// and the suffix of a command constant.
#define ORVEX_REPLAY(name)                                                          \
  case kGfxCommand##name:                                                           \
    Replay<&GfxDevice::name, kGfxCommand##name>(stream, real, m_Completion); \
    break;
  switch (command) {
#define ORVEX_GFX_PLAIN ORVEX_REPLAY
#include "Runtime/GfxDevice/Threaded/GfxPlainCommands.inc"
#undef ORVEX_GFX_PLAIN
#undef ORVEX_REPLAY

    case kGfxCommandCreateBlendState: {
      auto* entry = ReadPointer<ClientBlendState>(stream);
      entry->real = real.CreateBlendState(entry->sourceState);
      finish(kR);
      break;
    }
    case kGfxCommandCreateDepthState: {
      auto* entry = ReadPointer<ClientDepthState>(stream);
      entry->real = real.CreateDepthState(entry->sourceState);
      finish(kR);
      break;
    }
    case kGfxCommandCreateStencilState: {
      auto* entry = ReadPointer<ClientStencilState>(stream);
      entry->real = real.CreateStencilState(entry->sourceState);
      finish(kR);
      break;
    }
    case kGfxCommandCreateRasterState: {
      auto* entry = ReadPointer<ClientRasterState>(stream);
      entry->real = real.CreateRasterState(entry->sourceState);
      finish(kR);
      break;
    }
    case kGfxCommandSetTextures: {
      const auto stage = static_cast<ShaderType>(stream.ReadValueType<uint32_t>());
      const int32_t count = stream.ReadValueType<int32_t>();
      // The parameters are used where they lie in the stream, without a copy, which is enough
      // because the device call is made before any further read.
      const auto* textures = reinterpret_cast<const GfxTextureParam*>(
          stream.GetReadDataPointer(static_cast<uint32_t>(count) * sizeof(GfxTextureParam), 4));
      real.SetTextures(stage, count, textures);
      break;
    }
    case kGfxCommandAddGeometryJobs: {
      const auto function = PointerCodec<GeometryJobFunction>::Read(stream);
      const uint32_t count = stream.ReadValueType<uint32_t>();
      // Copied out of the stream because the device may go on reading the records after this
      // command, when the ring space has been reused.
      dynamic_array<GeometryJobData> jobs(count, GeometryJobData{}, kMemGfxThread);
      if (count != 0) std::memcpy(jobs.data(), stream.GetReadDataPointer(count * sizeof(GeometryJobData), 8),
                                  count * sizeof(GeometryJobData));
      for (GeometryJobData& job : jobs) {
        // The client filled in its own buffer proxies; the device needs the real buffers behind
        // them.
        job.vertexBuffer = FieldCodec<GfxBuffer*>::RealOf(job.vertexBuffer);
        job.indexBuffer = FieldCodec<GfxBuffer*>::RealOf(job.indexBuffer);
      }
      // Jobs of these IDs still pending end first (the device would do so), so their records go too.
      for (const GeometryJobData& job : jobs)
        if (real.HasPendingGeometryJob(job.jobID)) real.EndGeometryJob(job.jobID);
      ReleaseEndedGeometryJobRecords();
      // The batch is stored before the device sees it, so the pointer passed on is into the array
      // that outlives this command and not into the local one.
      m_GeometryJobRecords.push_back(std::move(jobs));
      dynamic_array<GeometryJobData>& kept = m_GeometryJobRecords.back();
      real.AddGeometryJobs(function, kept.data(), static_cast<int>(count));
      finish(kR);
      break;
    }
    case kGfxCommandCreateColorRenderSurfacePlatform:
    case kGfxCommandCreateDepthRenderSurfacePlatform: {
      auto* proxy = ReadPointer<ClientRenderSurface>(stream);
      const int32_t format = stream.ReadValueType<int32_t>();
      RenderSurfaceBase* surface = proxy->real;
      // Brings the real surface up to date with the client's description before creation. Only the
      // base part is copied, so the proxy's own members stay out of it. The real surface must
      // already have been allocated by an earlier command.
      std::memcpy(static_cast<void*>(surface), static_cast<const RenderSurfaceBase*>(proxy), sizeof(RenderSurfaceBase));
      const bool created = command == kGfxCommandCreateColorRenderSurfacePlatform
                               ? real.CreateColorRenderSurfacePlatform(surface, format)
                               : real.CreateDepthRenderSurfacePlatform(surface, format);
      if (!created) {
        surface->flags |= kSurfaceCreateNoStorage;
        // The failure is recorded on both sides. The client can touch the proxy's flags at the
        // same time, so the bit is added atomically and its other bits are kept.
        std::atomic_ref<int32_t>(proxy->flags).fetch_or(kSurfaceCreateNoStorage);
      }
      finish(kR);
      break;
    }
    case kGfxCommandDiscardContents: {
      RenderSurfaceBase* surface = RealSurface(stream);
      real.DiscardContents(surface);
      finish(kR);
      break;
    }
    // In a used colour slot, null means the back buffer. With colorCount 2 and color[1] null, slot
    // 1 becomes the back buffer's colour surface and the slots from 2 on are cleared. A null depth
    // likewise becomes the back buffer's depth surface.
    case kGfxCommandSetRenderTargets: {
      RenderTargetSetup setup = FieldCodec<RenderTargetSetup>::Read(stream);
      for (int i = 0; i < kMaxSupportedRenderTargets; ++i) {
        if (i >= setup.colorCount) {
          setup.color[i] = nullptr;
          continue;
        }
        RenderSurfaceBase* surface = FieldCodec<RenderSurfaceBase*>::RealOf(setup.color[i]);
        setup.color[i] = surface != nullptr ? surface : real.GetBackBufferColorSurface();
      }
      RenderSurfaceBase* depth = FieldCodec<RenderSurfaceBase*>::RealOf(setup.depth);
      setup.depth = depth != nullptr ? depth : real.GetBackBufferDepthSurface();
      real.SetRenderTargets(setup);
      finish(kR);
      break;
    }
    case kGfxCommandUploadTexture2D: {
      uint32_t v[10];
      // The words are read in a loop because their order in the stream is fixed; the byte size,
      // needed to find the data behind them, is v[2] here.
      for (uint32_t& value : v) value = stream.ReadValueType<uint32_t>();
      const uint8_t* data = ReadBufferData(stream, v[2], false);
      real.UploadTexture2D(v[0], static_cast<int>(v[1]), data, v[2], static_cast<int>(v[3]), static_cast<int>(v[4]),
                           static_cast<int>(v[5]), static_cast<int>(v[6]), static_cast<int>(v[7]),
                           static_cast<int>(v[8]), static_cast<int>(v[9]));
      finish(kR);
      FreeScratch();
      break;
    }
    // Nine words precede the data, and the size is v[1]. The cube and 3D uploads below keep that
    // position with eight words.
    case kGfxCommandUploadTextureSubData2D: {
      uint32_t v[9];
      for (uint32_t& value : v) value = stream.ReadValueType<uint32_t>();
      const uint8_t* data = ReadBufferData(stream, v[1], false);
      real.UploadTextureSubData2D(v[0], data, v[1], static_cast<int>(v[2]), static_cast<int>(v[3]),
                                  static_cast<int>(v[4]), static_cast<int>(v[5]), static_cast<int>(v[6]),
                                  static_cast<int>(v[7]), static_cast<int>(v[8]));
      finish(kR);
      FreeScratch();
      break;
    }
    case kGfxCommandUploadTextureCube: {
      uint32_t v[8];
      for (uint32_t& value : v) value = stream.ReadValueType<uint32_t>();
      const uint8_t* data = ReadBufferData(stream, v[1], false);
      real.UploadTextureCube(v[0], data, v[1], static_cast<int>(v[2]), static_cast<int>(v[3]),
                             static_cast<int>(v[4]), static_cast<int>(v[5]), static_cast<int>(v[6]),
                             static_cast<int>(v[7]));
      finish(kR);
      FreeScratch();
      break;
    }
    case kGfxCommandUploadTexture3D: {
      uint32_t v[8];
      for (uint32_t& value : v) value = stream.ReadValueType<uint32_t>();
      const uint8_t* data = ReadBufferData(stream, v[1], false);
      real.UploadTexture3D(v[0], data, v[1], static_cast<int>(v[2]), static_cast<int>(v[3]), static_cast<int>(v[4]),
                           static_cast<int>(v[5]), static_cast<int>(v[6]), static_cast<int>(v[7]));
      finish(kR);
      FreeScratch();
      break;
    }
    case kGfxCommandBeginFrame:
      real.BeginFrame();
      break;
    case kGfxCommandEndFrame:
      real.EndFrame();
      break;
    case kGfxCommandPresentFrame: {
      // Bit 8 says that a target pointer follows and bit 0 that the client waits for the present.
      // For 0x101 the pointer is read, the frame is presented to it and m_Present is signalled;
      // for 0 neither happens.
      const uint64_t word = FieldCodec<uint64_t>::Read(stream);
      if (((word >> 8) & 1) != 0) {
        real.PresentFrameWithTarget(ReadPointer<void>(stream));
      } else {
        real.PresentFrame();
      }
      if ((word & 1) != 0) m_Present.Signal();
      finish(kR);
      break;
    }
    case kGfxCommandInsertCPUFence:
      stream.PublishReads();
      // The count rises before the signal. The other way round, a waiter could wake, still see the
      // old count and go back to sleep with no further signal due.
      m_CompletedFences.fetch_add(1, std::memory_order_release);
      m_Fences.Signal();
      break;
    case kGfxCommandImmediateBegin: {
      // The low 32 bits are the primitive type and bit 32 tells whether channel assignments
      // follow. 0x100000004 is type 4 with channels; plain 4 has none, so nothing more is read and
      // null is passed.
      const uint64_t word = FieldCodec<uint64_t>::Read(stream);
      ChannelAssigns channels;
      const bool hasChannels = ((word >> 32) & 1) != 0;
      if (hasChannels) channels = FieldCodec<ChannelAssigns>::Read(stream);
      real.ImmediateBegin(static_cast<GfxPrimitiveType>(static_cast<uint32_t>(word)), hasChannels ? &channels : nullptr);
      break;
    }
    case kGfxCommandBeginFrameStats:
      real.BeginFrameStats();
      // Clears the wait time so that the end of the frame subtracts only this frame's. It is taken
      // from the main stream even when the command runs inside a list, since that is where the
      // worker waits for the client.
      m_Main->ResetReaderWaitTime();
      break;
    case kGfxCommandEndFrameStats:
      real.EndFrameStats();
      // The render thread's time is what it spent on commands, not waiting for them.
      real.GetFrameStats().SubtractTimerSeconds(m_Main->GetReaderWaitTime());
      break;
    case kGfxCommandSynchronizeStats: {
      // The lock is shared with GetPublishedStatistics, so a reader gets one whole snapshot and
      // not a mixture of two.
      Mutex::AutoLock lock(m_StatsMutex);
      m_PublishedStats.CopyCountersAndTimerFrom(real.GetFrameStats());
      break;
    }
    case kGfxCommandQuit:
      // Set and tested on the same thread. The client is released by the signal before the thread
      // has actually ended, so the destructor still has to join it.
      m_Quit = true;
      finish(kD);
      break;
    case kGfxCommandCreateIndexBuffer:
    case kGfxCommandCreateVertexBuffer: {
      auto* proxy = ReadPointer<ThreadedBuffer>(stream);
      proxy->real = command == kGfxCommandCreateIndexBuffer ? real.CreateIndexBuffer() : real.CreateVertexBuffer();
      break;
    }
    case kGfxCommandCreateGPUSkinningPoseBuffer: {
      auto* proxy = ReadPointer<ThreadedGPUSkinPoseBuffer>(stream);
      proxy->real = real.CreateGPUSkinningPoseBuffer();
      break;
    }
    case kGfxCommandDeleteGPUSkinningPoseBuffer: {
      auto* proxy = ReadPointer<ThreadedGPUSkinPoseBuffer>(stream);
      // The proxy is freed here and not by the client, because commands queued earlier may still
      // have needed it. It may never have received a real buffer.
      if (proxy->real != nullptr) real.DeleteGPUSkinningPoseBuffer(proxy->real);
      DeleteObjectWithLabel(proxy, kMemGfxThread);
      break;
    }
    case kGfxCommandUpdateSkinPoseBuffer: {
      auto* proxy = ReadPointer<ThreadedGPUSkinPoseBuffer>(stream);
      const uint32_t count = stream.ReadValueType<uint32_t>();
      const uint8_t* bytes = ReadBufferData(stream, static_cast<uint64_t>(count) * sizeof(Matrix4x4f), false);
      // The matrices may sit at any 4-byte boundary of the ring.
      dynamic_array<Matrix4x4f> poses(count, Matrix4x4f::identity, kMemTempAlloc);
      // The array starts as identity matrices, so with no data the device still gets defined
      // poses.
      if (count != 0 && bytes != nullptr) std::memcpy(static_cast<void*>(poses.data()), bytes, count * sizeof(Matrix4x4f));
      real.UpdateSkinPoseBuffer(proxy->real, poses.data(), static_cast<int>(count));
      break;
    }
    case kGfxCommandSkinOnGPU: {
      GfxBuffer* source = FieldCodec<GfxBuffer*>::Read(stream);
      // The word after the stride is read and dropped: it is part of the written layout, and
      // leaving it would shift all the fields behind it.
      const uint32_t stride = stream.ReadValueType<uint32_t>();
      (void)stream.ReadValueType<uint32_t>();
      GfxBuffer* skinData = FieldCodec<GfxBuffer*>::Read(stream);
      GPUSkinPoseBuffer* poses = FieldCodec<GPUSkinPoseBuffer*>::Read(stream);
      GfxBuffer* destination = FieldCodec<GfxBuffer*>::Read(stream);
      const uint32_t vertexCount = stream.ReadValueType<uint32_t>();
      const uint32_t bonesPerVertex = stream.ReadValueType<uint32_t>();
      const uint32_t flags = stream.ReadValueType<uint32_t>();
      const bool runNow = stream.ReadValueType<uint32_t>() != 0;
      real.SkinOnGPU(VertexStream{source, stride}, skinData, poses, destination, static_cast<int>(vertexCount),
                     static_cast<int>(bonesPerVertex), flags, runNow);
      finish(kR);
      break;
    }
    case kGfxCommandDeleteBuffer: {
      auto* proxy = ReadPointer<ThreadedBuffer>(stream);
      if (proxy->real != nullptr) real.DeleteBuffer(proxy->real);
      DeleteObjectWithLabel(proxy, kMemGfxThread);
      break;
    }
    case kGfxCommandUpdateBuffer: {
      auto* proxy = ReadPointer<ThreadedBuffer>(stream);
      const int32_t usageMode = stream.ReadValueType<int32_t>();
      const int32_t usageFlags = stream.ReadValueType<int32_t>();
      const uint64_t size = FieldCodec<uint64_t>::Read(stream);
      const uint32_t dataFlags = stream.ReadValueType<uint32_t>();
      const bool hasData = stream.ReadValueType<uint32_t>() != 0;
      // Bit 0 of dataFlags means the stream holds only the address of the bytes, so the client
      // must keep that memory alive until this command has run. Without data the device gets null
      // together with the full size.
      const uint8_t* data = hasData ? ReadBufferData(stream, size, (dataFlags & 1) != 0) : nullptr;
      real.UpdateBuffer(proxy->real, usageMode, usageFlags, static_cast<size_t>(size), data,
                        static_cast<int>(dataFlags));
      break;
    }
    case kGfxCommandBufferWrite: {
      auto* proxy = ReadPointer<ThreadedBuffer>(stream);
      const uint64_t offset = FieldCodec<uint64_t>::Read(stream);
      const uint64_t size = FieldCodec<uint64_t>::Read(stream);
      // Read before the range is checked, so that a refused write still leaves the stream at the
      // next command.
      const uint8_t* data = ReadBufferData(stream, size, false);
      GfxBuffer* buffer = proxy->real;
      const uint64_t bufferSize = buffer != nullptr ? buffer->GetSize() : 0;
      void* mapped = nullptr;
      // The first test refuses offset 90 with size 20 in a buffer of 100 bytes. The other two
      // catch a sum that wraps: offset 2^64-4 with size 8 adds up to 4 and passes the first test,
      // but the offset alone exceeds the buffer.
      if (buffer != nullptr && bufferSize >= offset + size && bufferSize >= offset && bufferSize >= size)
        mapped = real.BeginBufferWrite(buffer, static_cast<size_t>(offset), static_cast<size_t>(size));
      if (mapped != nullptr) {
        std::memcpy(mapped, data, static_cast<size_t>(size));
        real.EndBufferWrite(buffer, static_cast<size_t>(size));
      } else {
        ORVEX_LOG_ERROR("Illegal offset/size in BeginBufferWrite()");
      }
      break;
    }
    case kGfxCommandGetVertexDeclaration: {
      auto* entry = ReadPointer<ThreadedVertexDeclaration>(stream);
      const VertexChannelsInfo key = FieldCodec<VertexChannelsInfo>::Read(stream);
      entry->real = real.GetVertexDeclaration(key);
      break;
    }
    case kGfxCommandDrawBuffers: {
      GfxBuffer* indices = FieldCodec<GfxBuffer*>::Read(stream);
      const uint32_t streamCount = stream.ReadValueType<uint32_t>();
      const uint32_t rangeCount = stream.ReadValueType<uint32_t>();
      VertexDeclaration* declaration = FieldCodec<VertexDeclaration*>::Read(stream);
      const ChannelAssigns channels = FieldCodec<ChannelAssigns>::Read(stream);
      dynamic_array<VertexStream> streams(streamCount, VertexStream{}, kMemTempAlloc);
      for (uint32_t i = 0; i < streamCount; ++i) {
        GfxBuffer* buffer = FieldCodec<GfxBuffer*>::Read(stream);
        const uint32_t stride = stream.ReadValueType<uint32_t>();
        // Consumes the unused word that follows each stride; without this the next buffer would be
        // read from the wrong place.
        stream.ReadValueType<uint32_t>();
        streams[i] = {buffer, stride};
      }
      // Unlike the vertex streams, which are rebuilt with real buffers, the ranges are used in
      // place. The space is therefore published only after the draw.
      const auto* ranges = reinterpret_cast<const DrawBuffersRange*>(
          stream.GetReadDataPointer(rangeCount * sizeof(DrawBuffersRange), 4));
      real.DrawBuffers(indices, streams.data(), static_cast<int>(streamCount), ranges, static_cast<int>(rangeCount),
                       declaration, channels);
      finish(kR);
      break;
    }
    case kGfxCommandAllocRenderSurface: {
      auto* proxy = ReadPointer<ClientRenderSurface>(stream);
      const bool color = stream.ReadValueType<uint32_t>() != 0;
      proxy->real = real.AllocRenderSurface(color);
      finish(kR);
      break;
    }
    case kGfxCommandCopyRenderSurfaceDesc: {
      // Two statements, not two arguments of one call: C++ leaves the order of argument evaluation
      // open, and the destination comes first in the stream.
      RenderSurfaceBase* destination = RealSurface(stream);
      RenderSurfaceBase* source = RealSurface(stream);
      real.CopyRenderSurfaceDesc(destination, source);
      finish(kR);
      break;
    }
    case kGfxCommandDeallocRenderSurface: {
      auto* proxy = ReadPointer<ClientRenderSurface>(stream);
      if (proxy->real != nullptr) real.DeallocRenderSurface(proxy->real);
      FreeWithLabel(proxy, kMemGfxDevice);
      finish(kR);
      break;
    }
    case kGfxCommandOwnershipToWorker:
      // Acquired before the signal, so the client does not continue until the worker really holds
      // the device.
      real.AcquireThreadOwnership();
      SetRealGfxDeviceThreadOwnership();
      finish(kD);
      break;
    case kGfxCommandOwnershipToClient:
      // Released before the signal, because the client may take the device the moment it wakes.
      real.ReleaseThreadOwnership();
      finish(kD);
      break;
    case kGfxCommandSetComputeBufferData: {
      const ComputeBufferID buffer = stream.ReadValueType<uint32_t>();
      const uint64_t length = FieldCodec<uint64_t>::Read(stream);
      // Gathered in scratch whatever the length, with no route that reads in place as in
      // ReadBufferData.
      m_Scratch.resize_uninitialized(static_cast<size_t>(length));
      stream.ReadStreamingData(m_Scratch.data(), static_cast<uint32_t>(length), 4, kStreamingPieceSize);
      real.SetComputeBufferData(buffer, m_Scratch.data(), static_cast<size_t>(length));
      break;
    }
    case kGfxCommandSetTextureName: {
      // The handle goes into a local first so that it is certainly read before the name, which
      // follows it in the stream. The other naming commands do the same.
      const TextureID texture = stream.ReadValueType<uint32_t>();
      real.SetTextureName(texture, ReadName(stream));
      break;
    }
    case kGfxCommandSetRenderSurfaceName: {
      RenderSurfaceBase* surface = RealSurface(stream);
      real.SetRenderSurfaceName(surface, ReadName(stream));
      break;
    }
    case kGfxCommandSetBufferName: {
      GfxBuffer* buffer = FieldCodec<GfxBuffer*>::Read(stream);
      real.SetBufferName(buffer, ReadName(stream));
      break;
    }
    case kGfxCommandSetGpuProgramName: {
      auto* program = ReadPointer<GpuProgram>(stream);
      real.SetGpuProgramName(program, ReadName(stream));
      break;
    }
    case kGfxCommandSetShadersMainThread: {
      const GpuProgram* programs[kShaderTypeCount];
      const GpuProgramParameters* parameters[kShaderTypeCount];
      const uint8_t* values[kShaderTypeCount] = {};
      for (const GpuProgram*& program : programs) program = ReadPointer<const GpuProgram>(stream);
      for (const GpuProgramParameters*& stage : parameters) stage = ReadPointer<const GpuProgramParameters>(stream);
      for (int stage = 0; stage < kShaderTypeCount; ++stage) {
        // A stage without a program has no size word in the stream either. With programs in two
        // stages only, two size words follow the pointers, each with its padded values; a size of
        // 6 takes 8 bytes.
        if (programs[stage] == nullptr) continue;
        const uint32_t size = stream.ReadValueType<uint32_t>();
        values[stage] = size != 0 ? stream.GetReadDataPointer((size + 3) & ~3u, 4) : nullptr;
      }
      // The stream has been read completely by now, so on a device that is not threadable the
      // command is passed over without losing step.
      if (real.IsThreadable()) static_cast<GfxThreadableDevice&>(real).SetShadersThreadable(programs, parameters, values);
      break;
    }
    case kGfxCommandBeginDynamicVBOFrame:
      ReadAndCall<&GfxDevice::BeginDynamicVBOFrame>(stream, real);
      // The client's staged chunks named real ones of the frame that ended.
      m_StagedChunks.clear();
      finish(kR);
      break;
    case kGfxCommandDynamicVBOChunk: {
      const uint32_t stride = stream.ReadValueType<uint32_t>();
      const uint32_t vertexCount = stream.ReadValueType<uint32_t>();
      const uint32_t indexCount = stream.ReadValueType<uint32_t>();
      const auto mode = static_cast<GfxPrimitiveType>(stream.ReadValueType<uint32_t>());
      // Only the client's handle is used from this; the memory to fill comes from the real chunk
      // obtained below.
      const DynamicVBOChunk staged = stream.ReadValueType<DynamicVBOChunk>();
      DynamicVBOChunk chunk;
      // On a device that cannot draw now the bytes are read and dropped.
      const bool usable = real.IsValidState() && real.GetDynamicVBO().GetChunk(stride, vertexCount, indexCount, mode, &chunk);
      // Widened before multiplying, so the product of two 32-bit values cannot overflow.
      const uint64_t vertexBytes = uint64_t{stride} * vertexCount;
      const uint8_t* vertices = ReadBufferData(stream, vertexBytes, false);
      // Copied before the indices are read, because both reads may use the same scratch memory.
      if (usable && chunk.vertices != nullptr) std::memcpy(chunk.vertices, vertices, static_cast<size_t>(vertexBytes));
      if (indexCount != 0) {
        // Indices are 16 bits wide, hence two bytes each.
        const uint8_t* indices = ReadBufferData(stream, uint64_t{indexCount} * 2, false);
        if (usable && chunk.indices != nullptr) std::memcpy(chunk.indices, indices, size_t{indexCount} * 2);
      }
      if (usable) {
        real.GetDynamicVBO().ReleaseChunk(chunk, vertexCount, indexCount);
        // Links the client's handle to the real chunk for later draws. If no chunk could be had,
        // no link is made and such draws find an empty chunk.
        m_StagedChunks.push_back(StagedChunk{staged.handle, chunk});
      }
      finish(kR);
      break;
    }
    case kGfxCommandDynamicVBODraw: {
      const ChannelAssigns channels = FieldCodec<ChannelAssigns>::Read(stream);
      const uint32_t channelMask = stream.ReadValueType<uint32_t>();
      VertexDeclaration* declaration = FieldCodec<VertexDeclaration*>::Read(stream);
      DynamicVBOChunk chunk = stream.ReadValueType<DynamicVBOChunk>();
      const uint32_t rangeCount = stream.ReadValueType<uint32_t>();
      const auto* ranges = rangeCount != 0 ? reinterpret_cast<const DrawBuffersRange*>(stream.GetReadDataPointer(
                                                 rangeCount * sizeof(DrawBuffersRange), 4))
                                           : nullptr;
      // Handles below -1 were given out by the client; others are passed on as they are. If a
      // handle was recorded more than once, the latest entry wins, since the search runs to the
      // end.
      if (chunk.handle < -1) {
        // A chunk the client staged: the real one it went into, or none (an empty chunk) when it never arrived.
        DynamicVBOChunk found;
        for (const StagedChunk& entry : m_StagedChunks)
          if (entry.clientHandle == chunk.handle) found = entry.chunk;
        chunk = found;
      }
      if (real.IsValidState())
        real.GetDynamicVBO().DrawChunk(chunk, channels, channelMask, declaration, ranges, static_cast<int32_t>(rangeCount));
      finish(kR);
      break;
    }
    case kGfxCommandDisplayListCall: {
      auto* list = ReadPointer<ThreadedDisplayList>(stream);
      // The values of the call's moment follow, one block per kind in the list's own order and counts;
      // they go over the list's bytes before it plays, so no earlier call can still be reading them.
      const GfxPatchInfo& patches = list->GetPatches();
      // Kinds without entries have no block. If a kind has 3 entries of 64 bytes, its block is 192
      // bytes and entry 2 starts at byte 128.
      for (int kind = 0; kind < kGfxPatchKindCount; ++kind) {
        const dynamic_array<GfxPatch>& entries = patches.Get(static_cast<GfxPatchKind>(kind));
        if (entries.empty()) continue;
        const uint32_t size = kGfxPatchValueSize[kind];
        const uint8_t* block = stream.GetReadDataPointer(static_cast<uint32_t>(entries.size()) * size, 4);
        for (size_t i = 0; i < entries.size(); ++i) list->WritePatchValue(entries[i], block + i * size, size);
      }
      // The values are now in the list, so their space can go back before the list plays.
      // PushDisplayList then takes over a reference, which the call must have brought with it.
      // Nothing plays here: the command loop simply reads its next command from the list.
      stream.PublishReads();
      PushDisplayList(*list);
      break;
    }
    case kGfxCommandDisplayListEnd:
      // Read from the list's own stream, this returns control to whatever called the list.
      PopDisplayList();
      break;
    case kGfxCommandSetBackBufferColorDepthSurface: {
      RenderSurfaceBase* color = RealSurface(stream);
      RenderSurfaceBase* depth = RealSurface(stream);
      real.SetBackBufferColorDepthSurface(color, depth);
      break;
    }
    default:
      // No payload is consumed: the stream cannot be decoded past this point.
      ReportUnhandledCommand(gLastCommand.load(std::memory_order_relaxed), command, stream);
      break;
  }
  // Stored after the switch, so that the report of an unhandled command can still name the one
  // before it.
  gLastCommand.store(command, std::memory_order_relaxed);
}
