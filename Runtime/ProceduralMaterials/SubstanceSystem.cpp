/*
 * Runs texture generation on a processing thread and brings the results back to the main thread
 * through lists of commands. Main-thread calls append to the work list; Update hands that list
 * over when the thread is idle, and the thread links or computes and posts its results to a second
 * list guarded by the processing lock. Update then executes those results and uploads finished
 * pixels to the textures. Link and compute requests work on a copy of the material's data that is
 * merged back later, so the material may change meanwhile. One command switch serves both threads.
 */
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Jobs/ProcessorCount.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormats/Image.h"

using Orvex::ProceduralMaterial;

namespace {

SubstanceSystem* gSubstanceSystem = nullptr;

// A list that held more than this many commands gives its storage back after execution.
constexpr size_t kKeptListCapacity = 32;
// Finished outputs of at most this many materials are uploaded per update.
constexpr size_t kMaterialsAppliedPerUpdate = 40;

// Finds only an object already in memory, and compares the class ID before the cast because the
// number may belong to an object of another class. Callers must expect null.
ProceduralMaterial* LookupMaterial(int32_t instanceID) {
  Object* object = LookupObjectInMemory(instanceID);
  return object != nullptr && object->GetCachedClassID() == kClassIDProceduralMaterial
             ? static_cast<ProceduralMaterial*>(object)
             : nullptr;
}

ProceduralMaterial* ResolveMaterial(int32_t instanceID) { return PPtr<ProceduralMaterial>(instanceID).Get(); }

}  // namespace

SubstanceSystem* GetSubstanceSystem() { return gSubstanceSystem; }
void SetSubstanceSystem(SubstanceSystem* system) { gSubstanceSystem = system; }

// Gives back the references that CopyOf or linking put in the block, so whoever deletes a block
// must not release them as well.
SubstanceBlock::~SubstanceBlock() {
  if (refs.linked != nullptr) refs.linked->Release();
  if (refs.package != nullptr) refs.package->Release();
}

SubstanceSystem::SubstanceSystem(int32_t processorUsage)
    : m_ProcessorUsage(processorUsage),
      m_WorkList(kMemSubstance),
      m_ThreadList(kMemSubstance),
      m_ResultList(kMemSubstance) {
  // Both semaphores must exist before the thread runs, since ThreadLoop waits on one of them at
  // once.
  m_WorkSemaphore.Create();
  m_DoneSemaphore.Create();
  m_Thread.SetName("Procedural");
  m_Thread.Run(&SubstanceSystem::ThreadEntry, this);
}

SubstanceSystem::~SubstanceSystem() {
  // The flag is set before the signals because the thread may sleep on either semaphore, in
  // ThreadLoop or in RequestInputImage, and looks at the flag when it wakes.
  m_Quit.store(true);
  m_WorkSemaphore.Signal();
  m_DoneSemaphore.Signal();
  // Once the thread has ended nobody else touches the lists, so the cleanup below takes no lock.
  m_Thread.WaitForExit(false);
  // What never reached the thread or the main thread again is dropped here; each block once.
  for (dynamic_array<SubstanceCommand>* list : {&m_WorkList, &m_ThreadList, &m_ResultList})
    for (SubstanceCommand& c : *list) {
      if (c.kind == kSubstanceStoreOutput) ProceduralMaterialCache::FreePixels(c.pixels.pixels);
      if (c.kind == kSubstanceReleaseHandle) substanceHandleRelease(c.handle);
      // These five kinds own their block. A new kind that carries one has to be added here, or its
      // block leaks when the system goes away with the command still queued.
      if (c.kind == kSubstanceParkBudget || c.kind == kSubstanceCompute || c.kind == kSubstanceAddPendingLink ||
          c.kind == kSubstanceApplyAndCompute || c.kind == kSubstanceApplyData)
        delete c.block;
    }
  for (SubstanceBlock* block : m_PendingLinks) delete block;
  for (auto& [material, outputs] : m_FinishedOutputs)
    for (FinishedOutput& o : outputs) ProceduralMaterialCache::FreePixels(o.pixels.pixels);
  if (gSubstanceSystem == this) gSubstanceSystem = nullptr;
}

void* SubstanceSystem::ThreadEntry(void* self) {
  static_cast<SubstanceSystem*>(self)->ThreadLoop();
  return nullptr;
}

void SubstanceSystem::ThreadLoop() {
  for (;;) {
    m_WorkSemaphore.WaitForSignal();
    // Checked after waking and before executing: a list handed over just before quitting stays in
    // m_ThreadList, where the destructor drops it.
    if (m_Quit.load()) return;
    ExecuteCommands(m_ThreadList);
    // Cleared only after ExecuteCommands has emptied the list, because a zero here lets Update
    // swap the next list in.
    m_ThreadBusy.store(0);
  }
}

// Main thread.

void SubstanceSystem::AppendWork(const SubstanceCommand& command) {
  // The work list belongs to the main thread and needs no lock. The count raised here falls only
  // after the command has been executed.
  m_WorkList.push_back(command);
  m_QueuedCommands.fetch_add(1);
}

void SubstanceSystem::Update(bool skipAnimation) {
  // The link command goes behind the kSubstanceAddPendingLink commands already in the list, so the
  // thread first gathers their blocks and then links them together. Three materials queued since
  // the last update get one link command, not three.
  if (m_PendingLinkCount.exchange(0) > 0) {
    SubstanceCommand link;
    link.kind = kSubstanceLinkPending;
    AppendWork(link);
  }
  int32_t expected = 0;
  // Only tries the lock, so the main thread does not stall while the thread posts results; these
  // then wait for a later update.
  if (m_ProcessingLock.compare_exchange_strong(expected, 1)) {
    ExecuteCommands(m_ResultList);
    ReleaseProcessingLock();
  }
  expected = 0;
  // The lists change hands only while the thread is idle. It left m_ThreadList empty, so the swap
  // also gives the main thread an empty work list. If the thread is busy, commands keep gathering
  // here.
  if (!m_WorkList.empty() && m_ThreadBusy.compare_exchange_strong(expected, 1)) {
    std::swap(m_WorkList, m_ThreadList);
    m_WorkSemaphore.Signal();
  }
  ServeTextureRequest();
  // Animation is held back during WaitForAllQueued, since each step could queue new work and keep
  // the wait from ending.
  if (!m_WaitingForAll && !skipAnimation && IsPlaying()) {
    const TimeManager* time = GetTimeManagerPtr();
    const float now = time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
    for (size_t i = 0; i < m_AnimatedMaterials.size();) {
      ProceduralMaterial* material = ResolveMaterial(m_AnimatedMaterials[i]);
      // A material that no longer resolves is dropped, and i stays put because the next entry has
      // moved into its place.
      if (material == nullptr) {
        m_AnimatedMaterials.erase(m_AnimatedMaterials.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      material->UpdateAnimation(now);
      ++i;
    }
  }
  ApplyFinishedOutputs();
}

void SubstanceSystem::ApplyFinishedOutputs() {
  // The count is fixed before the loop and each step erases one entry. With 100 materials waiting,
  // three updates take 40, 40 and 20.
  const size_t n = std::min(m_FinishedOutputs.size(), kMaterialsAppliedPerUpdate);
  for (size_t step = 0; step < n; ++step) {
    auto entry = m_FinishedOutputs.begin();
    std::vector<FinishedOutput>& outputs = entry->second;
    ProceduralMaterial* material = LookupMaterial(entry->first);
    if (material != nullptr) {
      std::vector<uint8_t*> uploaded;
      for (FinishedOutput& o : outputs) {
        Object* object = LookupObjectInMemory(o.texture);
        auto* texture = object != nullptr && object->GetCachedClassID() == kClassIDProceduralTexture
                            ? static_cast<ProceduralTexture*>(object)
                            : nullptr;
        // A texture that has gone still has its pixels freed and its output counted off, otherwise
        // IsProcessing would stay true.
        if (texture != nullptr) {
          texture->UploadSubstanceData(o.pixels);
          for (ProceduralTextureOutput& out : material->GetData().outputs)
            if (out.textureInstanceID == o.texture) out.hasData = true;
          uploaded.push_back(o.pixels.pixels);
        } else {
          ProceduralMaterialCache::FreePixels(o.pixels.pixels);
        }
        m_OutputsToApply.fetch_sub(1);
      }
      ProceduralMaterialData& data = material->GetData();
      // The flag says this material counts as a user of its linked data. Clearing it together with
      // the decrement keeps ReleaseGeneratedData from counting the same use off twice.
      if ((data.m_Flags & ProceduralMaterialData::kLinked) != 0) {
        data.m_Flags &= ~ProceduralMaterialData::kLinked;
        if (material->GetLinkedData() != nullptr) material->GetLinkedData()->users.fetch_sub(1);
      }
      material->m_PendingRequests -= 1;
      // A material's buffers go only once all its textures have taken theirs.
      for (uint8_t* pixels : uploaded) ProceduralMaterialCache::FreePixels(pixels);
    } else {
      for (FinishedOutput& o : outputs) ProceduralMaterialCache::FreePixels(o.pixels.pixels);
      m_OutputsToApply.fetch_sub(static_cast<int32_t>(outputs.size()));
    }
    m_FinishedOutputs.erase(entry);
  }
  if (n >= 1 && m_OutputsToApply.load() == 0) {
    // The device has no CPU fences: the thread's wait at this point of its list passes at once.
    m_FencesInFlight.fetch_add(1);
    SubstanceCommand fence;
    fence.kind = kSubstanceWaitFence;
    AppendWork(fence);
  }
}

bool SubstanceSystem::IsProcessing() const {
  // The three counters follow work through its stages. ExecuteCommands lowers the first only after
  // a command has run, and thus after the results or outputs it produced were counted, so the sum
  // does not touch zero between those stages.
  return m_QueuedCommands.load() > 0 || m_OutputsToApply.load() > 0 || m_FencesInFlight.load() > 0;
}

void SubstanceSystem::WaitForAllQueued(SubstanceProgress* progress) {
  m_WaitingForAll = true;
  // The pending links are the processing thread's; the links still queued are counted by their commands.
  int32_t count = m_PendingLinkCount.load();
  if (progress != nullptr) progress->total += static_cast<float>(count);
  while (IsProcessing()) {
    // The main thread has to keep updating here: the processing thread may be waiting for it to
    // read a texture or to execute results. A caller on another thread just sleeps and relies on
    // the main thread's updates.
    if (Thread::CurrentThreadIsMainThread()) Update(false);
    if (progress != nullptr) {
      const int32_t now = m_PendingLinkCount.load();
      // Adds the drop in pending links since the last round. From 3 to 0 adds 3; a rise from 1 to
      // 2 adds nothing. The cap is needed because links queued during the wait were not counted in
      // the total.
      progress->done = std::min(progress->done + static_cast<float>(std::max(count - now, 0)), progress->total);
      if (progress->output != nullptr)
        *progress->output = progress->total == 0 ? 1.0f : progress->done * progress->scale / progress->total;
      count = now;
    }
    Thread::Sleep(0.001);
  }
  if (progress != nullptr && progress->output != nullptr)
    *progress->output = progress->total == 0 ? 1.0f : progress->done * progress->scale / progress->total;
  m_WaitingForAll = false;
}

void SubstanceSystem::ServeTextureRequest() {
  int32_t expected = 1;
  // Takes the request by turning the flag from 1 to 0, so one request is answered once and updates
  // without a request leave at once.
  if (!m_RequestPending.compare_exchange_strong(expected, 0)) return;
  SubstanceInputImage& image = *m_RequestImage;
  Texture2D* texture = PPtr<Texture2D>(m_RequestTexture).Get();
  bool copied = false;
  if (texture != nullptr) {
    image.width = static_cast<uint32_t>(std::max(texture->GetDataWidth(), 1));
    image.height = static_cast<uint32_t>(std::max(texture->GetDataHeight(), 1));
    // The buffer gets its final size before ImageReference takes its address. Four bytes per
    // pixel: 256 x 128 needs 131072 bytes. Widening to size_t first keeps the product out of
    // 32-bit arithmetic.
    image.pixels.assign(size_t{image.width} * image.height * 4, 0);
    ImageReference destination(static_cast<int>(image.width), static_cast<int>(image.height),
                               static_cast<int>(image.width * 4), kTexFormatRGBA32, image.pixels.data());
    copied = texture->ExtractImage(destination, 2, true, 0);
    if (copied) {
      // Textures keep their rows bottom-up; the kit takes them top-down.
      destination.FlipImageY();
    } else {
      ProceduralMaterial* material = ResolveMaterial(m_RequestMaterial);
      const char* name = material != nullptr ? material->GetName() : "";
      const char* format = texture->GetTexData() == nullptr
                               ? "ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport"
                               : "ProceduralMaterial(%s): Texture input is compressed in undecompressable format, you "
                                 "should switch it to RAW, then reimport the material";
      ORVEX_LOG_ERROR_OBJECT(FormatString(format, name).c_str(), texture->GetInstanceID());
    }
  }
  // The waiting thread gets an image even on failure: opaque red at the texture's size, or at the
  // size already in the image when there is no texture, with 1 x 1 if either side is zero.
  if (!copied) {
    if (image.width == 0 || image.height == 0) image.width = image.height = 1;
    image.pixels.resize(size_t{image.width} * image.height * 4);
    for (size_t p = 0; p < image.pixels.size(); p += 4) {
      image.pixels[p] = 255;
      image.pixels[p + 1] = 0;
      image.pixels[p + 2] = 0;
      image.pixels[p + 3] = 255;
    }
  }
  // Stored after the pixels are complete, since the processing thread reads them as soon as it
  // sees this flag; the signal comes last to wake it.
  m_RequestServed.store(1);
  m_DoneSemaphore.Signal();
}

// Makes a block the thread can work on without touching the material. The added references keep
// the package and linked data alive even if the material lets go of them first; the block's
// destructor returns them.
SubstanceBlock* SubstanceSystem::CopyOf(ProceduralMaterial& material) {
  auto* block = new SubstanceBlock;
  block->data = material.GetData();
  block->data.materialInstanceID = material.GetInstanceID();
  if (material.GetPackageData() != nullptr) {
    material.GetPackageData()->Retain();
    block->refs.package = material.GetPackageData();
  }
  if (material.GetLinkedData() != nullptr) {
    material.GetLinkedData()->Retain();
    block->refs.linked = material.GetLinkedData();
  }
  return block;
}

// Without an engine handle the material is sent to linking first, and the compute follows when the
// linked block comes back. With a handle it queues either a parking of the budget or a compute.
// The caller has already raised m_PendingRequests for a compute, so dropped duplicates lower it
// again.
void SubstanceSystem::QueueSubstance(ProceduralMaterial& material, int mode) {
  if (material.IsBroken()) return;
  material.CheckFrozen("QueueSubstance");
  SubstanceHandle* handle = material.GetEngineHandle();
  if (handle != nullptr) {
    if (mode == kQueuePark) {
      // A handle is shared by all materials linked together, so parking releases the input images
      // of each one registered for it, not just this material's.
      for (int32_t id : MaterialsOfHandle(handle))
        if (ProceduralMaterial* other = ResolveMaterial(id)) ReleaseSubstanceInputImages(other->GetData());
      // Parking works on the shared linked data, so one queued command is enough for all the
      // materials that use it.
      for (const SubstanceCommand& c : m_WorkList)
        if (c.kind == kSubstanceParkBudget && c.block->refs.linked == material.GetLinkedData()) return;
      SubstanceCommand park;
      park.kind = kSubstanceParkBudget;
      park.block = CopyOf(material);
      AppendWork(park);
      return;
    }
    for (const SubstanceCommand& c : m_WorkList)
      if (c.kind == kSubstanceCompute && c.block->data.materialInstanceID == material.GetInstanceID()) {
        material.m_PendingRequests -= 1;
        return;
      }
    SubstanceCommand compute;
    compute.kind = kSubstanceCompute;
    compute.block = CopyOf(material);
    AppendWork(compute);
    return;
  }
  const int32_t behavior = material.GetLoadingBehavior();
  // Set before QueueForLinking copies the data, because LinkPending reads the flag from the copy
  // to decide whether a compute follows.
  if (IsPlaying() && (behavior == 0 || behavior == 5))
    material.GetData().m_Flags |= ProceduralMaterialData::kComputeWhenLinkedWhilePlaying;
  if (QueueForLinking(material) && !(IsPlaying() && behavior == 3)) material.m_PendingRequests -= 1;
}

// True means only that a link for this material was already in the work list. False covers a newly
// queued link as well as a material that is broken or already linked, so it is no sign of failure.
bool SubstanceSystem::QueueForLinking(ProceduralMaterial& material) {
  if (material.IsBroken() || material.GetEngineHandle() != nullptr) return false;
  for (const SubstanceCommand& c : m_WorkList)
    if (c.kind == kSubstanceAddPendingLink && c.block->data.materialInstanceID == material.GetInstanceID()) return true;
  SubstanceCommand link;
  link.kind = kSubstanceAddPendingLink;
  link.block = CopyOf(material);
  AppendWork(link);
  m_PendingLinkCount.fetch_add(1);
  return false;
}

void SubstanceSystem::SetInputValue(ProceduralMaterial& material, SubstanceInput& input, const SubstanceValue& value) {
  if (!material.IsBroken()) material.ApplyInputValue(input, value);
}

void SubstanceSystem::AddAnimatedMaterial(ProceduralMaterial& material) {
  if ((material.GetFlags() & ProceduralMaterialData::kAnimated) == 0) return;
  if (!IsAnimated(material.GetInstanceID())) m_AnimatedMaterials.push_back(material.GetInstanceID());
}

void SubstanceSystem::RemoveAnimatedMaterial(int32_t instanceID) {
  const auto it = std::find(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), instanceID);
  if (it != m_AnimatedMaterials.end()) m_AnimatedMaterials.erase(it);
}

bool SubstanceSystem::IsAnimated(int32_t instanceID) const {
  return std::find(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), instanceID) != m_AnimatedMaterials.end();
}

void SubstanceSystem::UnregisterMaterial(SubstanceHandle* handle, int32_t instanceID) {
  Mutex::AutoLock lock(m_HandlesMutex);
  const auto it = m_MaterialsByHandle.find(handle);
  if (it != m_MaterialsByHandle.end()) it->second.erase(instanceID);
}

void SubstanceSystem::RegisterMaterial(SubstanceHandle* handle, int32_t instanceID) {
  Mutex::AutoLock lock(m_HandlesMutex);
  m_MaterialsByHandle[handle].insert(instanceID);
}

// Returns a copy so that the caller can walk it and resolve materials without holding the mutex.
std::set<int32_t> SubstanceSystem::MaterialsOfHandle(SubstanceHandle* handle) {
  Mutex::AutoLock lock(m_HandlesMutex);
  const auto it = m_MaterialsByHandle.find(handle);
  return it != m_MaterialsByHandle.end() ? it->second : std::set<int32_t>();
}

// Removes the traces of linked data that is going away. The exchange clears the budget owner only
// if it is this one; a stale pointer there would be used by the next ActivateBudget.
void SubstanceSystem::ForgetLinkedData(SubstanceLinkedData& linked) {
  {
    Mutex::AutoLock lock(m_HandlesMutex);
    m_MaterialsByHandle.erase(linked.handle);
  }
  SubstanceLinkedData* expected = &linked;
  m_BudgetOwner.compare_exchange_strong(expected, nullptr);
}

void SubstanceSystem::ReleaseEngineHandle(SubstanceHandle* handle) {
  // While a batch runs, the thread may be using the handle, so the release is queued behind it.
  // Otherwise the release is immediate, and so it is on the processing thread itself.
  if (Thread::CurrentThreadIsMainThread() && m_ThreadBusy.load() > 0) {
    SubstanceCommand release;
    release.kind = kSubstanceReleaseHandle;
    release.handle = handle;
    AppendWork(release);
    return;
  }
  substanceHandleRelease(handle);
}

void SubstanceSystem::SetEngineReady() { m_EngineReady.store(1); }

// Either thread.

void SubstanceSystem::EmptyList(dynamic_array<SubstanceCommand>& list) {
  // Judged by the number of commands just executed: 32 keep the storage for the next batch, 33
  // give it back.
  if (list.size() > kKeptListCapacity && list.owns_data())
    list = dynamic_array<SubstanceCommand>(list.label());
  else
    list.clear();
}

// The thread runs its own list here and Update runs the result list while holding the processing
// lock. Commands created meanwhile go to another list, so the reference c stays valid. A block
// passes to the case that handles it, which deletes it or hands it on.
void SubstanceSystem::ExecuteCommands(dynamic_array<SubstanceCommand>& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    SubstanceCommand& c = list[i];
    switch (c.kind) {
      case kSubstanceAddHandleMaterial: {
        Mutex::AutoLock lock(m_HandlesMutex);
        m_MaterialsByHandle[c.handle].insert(c.material);
        break;
      }
      case kSubstanceParkBudget:
        if (c.block->refs.linked != nullptr) SetMemoryBudget(*c.block->refs.linked, false);
        delete c.block;
        break;
      case kSubstanceReportError: {
        ProceduralMaterial* material = ResolveMaterial(c.material);
        const auto text =
            FormatString("%s Material(%s) Error Code (%u)", c.message, material != nullptr ? material->GetName() : "INVALID",
                         c.code);
        ReportLogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError,
                         material != nullptr ? material->GetInstanceID() : 0, 0, nullptr);
        break;
      }
      case kSubstanceLinkPending: LinkPending(); break;
      case kSubstanceEngineReady: m_EngineReady.store(1); break;
      case kSubstanceCompute: Compute(c.block); break;
      case kSubstanceParkAfterBatch:
        // LinkPending posts this after the batch's blocks, so the park enters the work list behind
        // the computes they queued. Ahead of them it would shrink the budget before the work.
        if (ProceduralMaterial* material = ResolveMaterial(c.material)) QueueSubstance(*material, kQueuePark);
        break;
      case kSubstanceAddPendingLink: m_PendingLinks.push_back(c.block); break;
      case kSubstanceApplyAndCompute:
        // The data is applied first because it brings the engine handle; without that handle
        // QueueSubstance would send the material to linking again.
        if (ProceduralMaterial* material = ApplyData(c.block)) QueueSubstance(*material, kQueueCompute);
        break;
      case kSubstanceReleaseHandle: substanceHandleRelease(c.handle); break;
      case kSubstanceApplyData: ApplyData(c.block); break;
      case kSubstanceStoreOutput:
        // Pixels are only collected here, by material; ApplyFinishedOutputs uploads them in
        // portions.
        m_FinishedOutputs[c.material].push_back({c.texture, c.pixels});
        m_OutputsToApply.fetch_add(1);
        break;
      case kSubstanceWaitFence: m_FencesInFlight.fetch_sub(1); break;
      case kSubstanceComputeSkipped:
        if (ProceduralMaterial* material = LookupMaterial(c.material)) material->m_PendingRequests -= 1;
        break;
      default: break;
    }
    m_QueuedCommands.fetch_sub(1);
  }
  EmptyList(list);
}

// Consumes the block whether or not the material still exists. The material is looked up again
// after the data is applied, so the caller gets null if it is gone.
ProceduralMaterial* SubstanceSystem::ApplyData(SubstanceBlock* block) {
  const int32_t id = block->data.materialInstanceID;
  ProceduralMaterial* material = ResolveMaterial(id);
  if (material != nullptr) {
    material->ApplyGeneratedData(*block);
    material = ResolveMaterial(id);
  }
  delete block;
  return material;
}

// Pass lock as false only while already holding the processing lock: it is not recursive, and a
// second acquire on the same thread would wait for itself.
void SubstanceSystem::PostResult(const SubstanceCommand& command, bool lock) {
  if (lock) AcquireProcessingLock();
  m_ResultList.push_back(command);
  m_QueuedCommands.fetch_add(1);
  if (lock) ReleaseProcessingLock();
}

// Waits until the lock is free, while Update merely tries it. The failed exchange writes the value
// it found into expected, which is why expected is set back to 0 before each new try.
void SubstanceSystem::AcquireProcessingLock() {
  int32_t expected = 0;
  while (!m_ProcessingLock.compare_exchange_strong(expected, 1)) {
    m_LockWaiter.store(1);
    // The holder may have let go between the failed try and the flag: try once more before sleeping.
    expected = 0;
    if (m_ProcessingLock.compare_exchange_strong(expected, 1)) {
      int32_t waiting = 1;
      m_LockWaiter.compare_exchange_strong(waiting, 0);
      return;
    }
    // Waking does not prove the lock is free, as the semaphore also announces served texture
    // requests and may hold an old signal. The loop therefore tries again.
    m_DoneSemaphore.WaitForSignal();
    expected = 0;
  }
}

void SubstanceSystem::ReleaseProcessingLock() {
  // The lock is freed before the waiter flag is read. In the opposite order a waiter could set its
  // flag in between and sleep with nobody left to signal it.
  m_ProcessingLock.store(0);
  int32_t waiting = 1;
  if (m_LockWaiter.compare_exchange_strong(waiting, 0)) m_DoneSemaphore.Signal();
}

// Processing thread.

void SubstanceSystem::LinkPending() {
  if (m_PendingLinks.empty()) return;
  std::vector<ProceduralMaterialData*> blocks;
  std::vector<SubstanceRequestRefs*> refs;
  for (SubstanceBlock* b : m_PendingLinks) {
    blocks.push_back(&b->data);
    refs.push_back(&b->refs);
  }
  // Runs without the processing lock, so the main thread can go on executing results during the
  // linking.
  PackSubstances(blocks, refs);
  bool park = false;
  const bool playing = IsPlaying();
  // Held over the whole batch so that the main thread sees all its results together, with the park
  // command last.
  AcquireProcessingLock();
  for (SubstanceBlock* b : m_PendingLinks) {
    const int32_t behavior = b->data.m_LoadingBehavior;
    const bool zeroOrFive = behavior == 0 || behavior == 5;
    SubstanceCommand c;
    c.block = b;
    // A broken block only returns its state. So does one with behavior 0 or 5 linked during play
    // without the flag: its compute waits for a later request. Behavior 2 during play is computed
    // and the batch parked afterwards; behavior 0 outside play is computed without parking.
    if ((b->data.m_Flags & ProceduralMaterialData::kBroken) != 0 ||
        ((b->data.m_Flags & ProceduralMaterialData::kComputeWhenLinkedWhilePlaying) == 0 && playing && zeroOrFive)) {
      c.kind = kSubstanceApplyData;
    } else {
      c.kind = kSubstanceApplyAndCompute;
      if (!zeroOrFive) park = true;
    }
    PostResult(c, false);
  }
  if (park) {
    SubstanceCommand c;
    c.kind = kSubstanceParkAfterBatch;
    // Read while the lock is still held: after the release the main thread may execute the posted
    // commands and delete the blocks. The handle is shared, so one material of the batch can stand
    // for it.
    c.material = m_PendingLinks.back()->data.materialInstanceID;
    PostResult(c, false);
  }
  ReleaseProcessingLock();
  m_PendingLinks.clear();
}

void SubstanceSystem::Compute(SubstanceBlock* block) {
  // Until the engine is ready the request ends here, and the skipped command lets the main thread
  // count it off.
  if (m_EngineReady.load() < 1) {
    SubstanceCommand skipped;
    skipped.kind = kSubstanceComputeSkipped;
    skipped.material = block->data.materialInstanceID;
    PostResult(skipped, true);
    delete block;
    return;
  }
  m_ComputingData = block;
  m_ComputedOutputs.clear();
  const bool ok = StartSubstanceComputation(block->data, block->refs, m_ComputedOutputs);
  AcquireProcessingLock();
  SubstanceCommand apply;
  apply.kind = kSubstanceApplyData;
  apply.block = block;
  const int32_t material = block->data.materialInstanceID;
  // The block goes ahead of its outputs, so the material has the new linked data and flags before
  // any pixels are uploaded. From here the result list owns the block, though the lock keeps it
  // alive until the release below.
  PostResult(apply, false);
  if (ok) {
    for (auto& [texture, pixels] : m_ComputedOutputs) {
      SubstanceCommand store;
      store.kind = kSubstanceStoreOutput;
      store.material = material;
      store.texture = texture;
      store.pixels = pixels;
      PostResult(store, false);
    }
  } else {
    SubstanceCommand skipped;
    skipped.kind = kSubstanceComputeSkipped;
    skipped.material = material;
    PostResult(skipped, false);
  }
  ReleaseProcessingLock();
  m_ComputedOutputs.clear();
  m_ComputingData = nullptr;
}

// Called on the processing thread, which sleeps until the main thread has filled the image. The
// image must stay valid for that time. On shutdown the call returns with the image possibly
// unfilled.
void SubstanceSystem::RequestInputImage(int32_t materialInstanceID, SubstanceInputImage& image) {
  m_RequestMaterial = materialInstanceID;
  m_RequestTexture = image.textureInstanceID;
  m_RequestImage = &image;
  // Served is reset before pending is raised. The other way round, an answer given in between
  // would be wiped out and the wait would not end.
  m_RequestServed.store(0);
  m_RequestPending.store(1);
  // The semaphore also wakes a waiter for the processing lock: wait until this request is the one served.
  while (m_RequestServed.load() == 0 && !m_Quit.load()) m_DoneSemaphore.WaitForSignal();
}

void SubstanceSystem::PostError(const char* message, int32_t materialInstanceID, uint32_t code) {
  SubstanceCommand c;
  c.kind = kSubstanceReportError;
  c.material = materialInstanceID;
  c.code = code;
  c.message = message;
  PostResult(c, true);
}

// Usage 2 keeps half the processors and at least one, usage 1 keeps the first, other values keep
// all 32 entries. With usage 2 and 8 processors, entries 0 to 3 get 9 and entries 4 to 31 get 1;
// with a single processor entry 0 still gets 9.
SubstanceHardResources SubstanceSystem::BuildResources(int32_t processorUsage, int32_t processorCount, uint64_t budget) {
  SubstanceHardResources r;
  std::memset(&r, 0, sizeof(r));
  const int32_t half = processorCount < 1 ? 0 : processorCount / 2;
  const int32_t n = std::max(half, 1);
  for (int32_t i = 0; i < 32; ++i) {
    const bool unused = (processorUsage == 2 && i >= n) || (processorUsage == 1 && i > 0);
    r.processors[i] = unused ? 1 : 9;
  }
  r.memoryBudget = budget;
  return r;
}

// Level 4 gives 1 byte when parked and 64 MiB when working. Level 2 gives 256 MiB in both cases,
// and the 0 of level 3 passes through unchanged.
uint64_t SubstanceSystem::BudgetBytes(int level, bool working) {
  const uint64_t budget = SubstanceMemoryBudgetForLevel(level);
  // The one-byte budget parks a handle; a working handle gets 64 MiB instead.
  return working && budget == 1 ? 0x4000000 : budget;
}

// Sets the working or the parked level and then starts the handle to bring the change into effect.
// Failures are logged and not returned, so the caller goes on either way.
void SubstanceSystem::SetMemoryBudget(SubstanceLinkedData& linked, bool working) {
  const uint64_t budget = BudgetBytes(working ? linked.budgetLevel : linked.parkedLevel, working);
  const SubstanceHardResources resources = BuildResources(m_ProcessorUsage, GetProcessorCount(), budget);
  if (substanceHandleSetMemoryBudget(linked.handle, 0, &resources, nullptr, 0) != 0)
    ORVEX_LOG_ERROR("Failed to set substance memory budget");
  if (substanceHandleStart(linked.handle, 0) != 0) ORVEX_LOG_ERROR("Failed to update substance memory budget");
}

// Keeps at most one linked data recorded as holding a working budget. If A owns it and B is
// activated, A is parked, B gets its budget and B is recorded. With the same handle the parking is
// skipped, as the next call sets the budget anyway.
void SubstanceSystem::ActivateBudget(SubstanceLinkedData& linked) {
  SubstanceLinkedData* old = m_BudgetOwner.exchange(nullptr);
  if (old != nullptr && old->handle != linked.handle) SetMemoryBudget(*old, false);
  SetMemoryBudget(linked, true);
  m_BudgetOwner.store(&linked);
}

void* SubstanceSystem::OnMalloc(size_t size, size_t alignment) {
  void* memory = AllocateWithLabel(size, alignment, kMemSubstance, 1, __FILE__, __LINE__);
  if (memory == nullptr)
    ORVEX_LOG_ERROR(FormatString("Could not allocate %d bytes in OnMalloc (SubstanceSystem)", static_cast<int>(size)).c_str());
  return memory;
}

// The material's side of generation.

namespace Orvex {

void ProceduralMaterial::SetPackageData(SubstancePackageData* package) {
  // Retained before the old one is released, so that setting the same package again cannot drop
  // its last reference in between.
  if (package != nullptr) package->Retain();
  if (m_PackageData != nullptr) m_PackageData->Release();
  m_PackageData = package;
}

SubstanceHandle* ProceduralMaterial::GetEngineHandle() const {
  return m_LinkedData != nullptr ? m_LinkedData->handle : nullptr;
}

// A pending clone is completed instead, and that path queues its own link. With behavior 3 during
// play nothing is generated. The request is counted before queuing because QueueSubstance takes
// the count back for a duplicate.
void ProceduralMaterial::RebuildTextures() {
  if ((m_Data.m_Flags & ProceduralMaterialData::kClonePending) != 0) {
    AwakeClone();
    return;
  }
  if (IsPlaying() && m_Data.m_LoadingBehavior == 3) return;
  SubstanceSystem* system = GetSubstanceSystem();
  if (system == nullptr) return;
  m_PendingRequests += 1;
  system->QueueSubstance(*this, SubstanceSystem::kQueueCompute);
}

// Finishes a clone when it is first rebuilt: until then it shares the source's texture entries.
// The flag goes first, so later rebuilds take the normal path. With behavior 3 during play the
// shared textures stay.
void ProceduralMaterial::AwakeClone() {
  m_Data.m_Flags &= ~ProceduralMaterialData::kClonePending;
  if (IsPlaying() && m_Data.m_LoadingBehavior == 3) return;
  for (PPtr<ProceduralTexture>& entry : m_Textures) {
    ProceduralTexture* clone = ProceduralTexture::Create(entry.Get(), this);
    entry = clone;
  }
  // Every input is marked and a full regeneration asked for before QueueForLinking, which copies
  // the data as it stands at that moment.
  for (SubstanceInput& input : m_Data.m_Inputs) input.flags |= SubstanceInput::kDirty;
  m_Data.m_Flags |= ProceduralMaterialData::kRegenerateAll;
  SetupOutputs();
  if (m_Data.m_LoadingBehavior == 0 || m_Data.m_LoadingBehavior == 5)
    m_Data.m_Flags |= ProceduralMaterialData::kComputeWhenLinkedWhilePlaying;
  if (SubstanceSystem* system = GetSubstanceSystem())
    if (!system->QueueForLinking(*this)) m_PendingRequests += 1;
}

// Builds a second material that shares the source's package and, for now, its textures; AwakeClone
// replaces these later. The linked data is not taken over, so the clone needs a link of its own
// before it can compute. Returns null if the object cannot be produced.
ProceduralMaterial* CloneProceduralMaterialData(ProceduralMaterial& source) {
  auto* material =
      static_cast<ProceduralMaterial*>(ProduceObject(kClassIDProceduralMaterial, 0, kMemBaseObject, CreationMode::Register));
  if (material == nullptr) return nullptr;
  material->Reset();
  material->m_SubstancePackage = source.m_SubstancePackage;
  material->m_Width = source.m_Width;
  material->m_Height = source.m_Height;
  material->m_GenerateMipmaps = source.m_GenerateMipmaps;
  material->m_Textures = source.m_Textures;
  material->m_AnimationUpdateRate = source.m_AnimationUpdateRate;
  ProceduralMaterialData& to = material->GetData();
  const ProceduralMaterialData& from = source.GetData();
  to.materialInstanceID = material->GetInstanceID();
  to.m_PrototypeName = from.m_PrototypeName;
  to.m_Inputs = from.m_Inputs;
  to.m_LoadingBehavior = from.m_LoadingBehavior;
  to.m_Hash = from.m_Hash;
  to.m_Flags = (from.m_Flags & ~0xA8u) | ProceduralMaterialData::kClonePending | ProceduralMaterialData::kKeepLinkedData;
  // What an instance of a plain material takes of its source: name, shader and saved properties.
  material->SetName(source.GetName());
  material->m_SavedProperties = source.m_SavedProperties;
  material->m_ShaderKeywords = source.m_ShaderKeywords;
  material->SetShader(source.m_Shader.Get());
  material->SetPackageData(source.GetPackageData());
  if ((from.m_Flags & ProceduralMaterialData::kFrozen) == 0) material->SetupOutputs();
  return material;
}

void RebuildProceduralMaterials(bool unload, bool reload) {
  dynamic_array<Object*> found(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDProceduralMaterial, found, true);
  if (found.empty()) return;
  SubstanceSystem* system = GetSubstanceSystem();
  // Work in flight is finished first, since its outputs could otherwise be uploaded into textures
  // that are unloaded below.
  if (system != nullptr) system->WaitForAllQueued(nullptr);
  for (Object* object : found) {
    auto& material = *static_cast<ProceduralMaterial*>(object);
    bool regenerate = reload;
    if (unload)
      for (const PPtr<ProceduralTexture>& entry : material.m_Textures) {
        ProceduralTexture* texture = entry.Get();
        if (texture == nullptr) continue;
        const int32_t state = texture->GetOutput().state;
        if (state == ProceduralTextureOutput::kStateBaked || state == ProceduralTextureOutput::kStateGenerated) {
          // The state is kept twice, in the texture and in the material's list of outputs, so both
          // are cleared to stay in step.
          texture->GetOutput().hasData = false;
          for (ProceduralTextureOutput& out : material.GetData().outputs)
            if (out.textureInstanceID == texture->GetInstanceID()) out.hasData = false;
          texture->UnloadFromDevice();
        } else {
          regenerate = false;
        }
      }
    material.GetData().m_Flags |= ProceduralMaterialData::kRebuilt;
    if (!regenerate) continue;
    // These materials get their baked data uploaded again instead of being computed.
    if (material.GetLoadingBehavior() == 3) {
      for (const PPtr<ProceduralTexture>& entry : material.m_Textures)
        if (ProceduralTexture* texture = entry.Get()) texture->UploadBakedData();
      continue;
    }
    for (SubstanceInput& input : material.GetData().m_Inputs) input.flags |= SubstanceInput::kDirty;
    material.GetData().m_Flags |= ProceduralMaterialData::kRegenerateAll;
    material.RebuildTextures();
  }
  if (system != nullptr) system->WaitForAllQueued(nullptr);
}

// Merges the copy the thread worked on into the live material, which may have changed since.
// Results come from the block, while newer input values and most flags stay the material's own.
void ProceduralMaterial::ApplyGeneratedData(SubstanceBlock& block) {
  const ProceduralMaterialData& from = block.data;
  // Only a different number of inputs counts as diverged. Then no input is taken over, since the
  // indexes need not match, and kRegenerateAll stays set.
  bool diverged = from.m_Inputs.size() != m_Data.m_Inputs.size();
  for (size_t i = 0; !diverged && i < from.m_Inputs.size(); ++i) {
    const SubstanceInput& mine = m_Data.m_Inputs[i];
    const SubstanceInput& theirs = from.m_Inputs[i];
    // A value set after the request was copied stays, with the marks that ask for its generation.
    const bool same = std::memcmp(mine.value.scalar, theirs.value.scalar, sizeof(mine.value.scalar)) == 0 &&
                      mine.value.texture == theirs.value.texture;
    // If the copy was made with 0.5 and the value has since become 0.7, the 0.7 and its flags stay
    // and the input's other fields come from the block. Values are compared byte by byte.
    if (same) {
      m_Data.m_Inputs[i] = theirs;
    } else {
      SubstanceInput kept = mine;
      m_Data.m_Inputs[i] = theirs;
      m_Data.m_Inputs[i].value = kept.value;
      m_Data.m_Inputs[i].flags = kept.flags;
    }
  }
  constexpr uint32_t kTaken = ProceduralMaterialData::kBroken | ProceduralMaterialData::kLinked |
                              ProceduralMaterialData::kConstSizeAndSeed | ProceduralMaterialData::kCacheWritten;
  // The four flags in kTaken come from the block even when clear there, so an old value in the
  // material is overwritten. The others keep what the main thread set meanwhile.
  uint32_t flags = (m_Data.m_Flags & ~kTaken) | (from.m_Flags & kTaken);
  if (!diverged && (from.m_Flags & ProceduralMaterialData::kRegenerateAll) == 0)
    flags &= ~ProceduralMaterialData::kRegenerateAll;
  m_Data.m_Flags = flags;
  // Pixels read for an image input stay with the material until its texture changes or its budget parks.
  for (size_t i = 0; i < m_Data.inputImages.size() && i < from.inputImages.size(); ++i)
    if (m_Data.inputImages[i].textureInstanceID == from.inputImages[i].textureInstanceID && m_Data.inputImages[i].pixels.empty())
      m_Data.inputImages[i] = from.inputImages[i];
  // Identifiers are taken only where the same texture still sits at the same index, because the
  // outputs may have been set up anew since the copy.
  for (size_t k = 0; k < m_Data.outputs.size() && k < from.outputs.size(); ++k)
    if (m_Data.outputs[k].textureInstanceID == from.outputs[k].textureInstanceID) {
      m_Data.outputs[k].m_SubstanceTextureUID = from.outputs[k].m_SubstanceTextureUID;
      m_Data.outputs[k].m_AlphaSourceUID = from.outputs[k].m_AlphaSourceUID;
    }
  // The material takes its own reference, as the block's goes when ApplyData deletes it. The old
  // linked data is released only after the new one is retained.
  if (block.refs.linked != m_LinkedData) {
    if (block.refs.linked != nullptr) block.refs.linked->Retain();
    if (m_LinkedData != nullptr) m_LinkedData->Release();
    m_LinkedData = block.refs.linked;
  }
  if (m_LinkedData != nullptr && m_LinkedData->handle != nullptr)
    if (SubstanceSystem* system = GetSubstanceSystem()) system->RegisterMaterial(m_LinkedData->handle, GetInstanceID());
}

void ProceduralMaterial::UpdateAnimation(float time) {
  SubstanceInput* input = FindInput("$time");
  if (input == nullptr) return;
  // The time is in seconds and the rate in milliseconds. At a rate of 40, a step from 1.00 to 1.03
  // is skipped and one to 1.05 regenerates. The stored time is then the current one, so a long
  // frame leads to one regeneration and not several.
  if ((time - m_LastAnimationTime) * 1000.0f < static_cast<float>(m_AnimationUpdateRate)) return;
  m_LastAnimationTime = time;
  // Starts from the present value so that only the first component changes.
  SubstanceValue value = input->value;
  value.scalar[0] = time;
  ApplyInputValue(*input, value);
  RebuildTextures();
}

void ProceduralMaterial::ReleaseGeneratedData() {
  SubstanceSystem* system = GetSubstanceSystem();
  if (system != nullptr) {
    system->RemoveAnimatedMaterial(GetInstanceID());
    // Must come before the release below, which may free the linked data whose handle is read
    // here.
    if (m_LinkedData != nullptr) system->UnregisterMaterial(m_LinkedData->handle, GetInstanceID());
  }
  if (m_LinkedData != nullptr) {
    // The user count falls only if this material is still counted. Clearing the flag and the
    // pointers makes a second call leave the counts alone.
    if ((m_Data.m_Flags & ProceduralMaterialData::kLinked) != 0) m_LinkedData->users.fetch_sub(1);
    m_Data.m_Flags &= ~ProceduralMaterialData::kLinked;
    m_LinkedData->Release();
    m_LinkedData = nullptr;
  }
  if (m_PackageData != nullptr) {
    m_PackageData->Release();
    m_PackageData = nullptr;
  }
}

}  // namespace Orvex
