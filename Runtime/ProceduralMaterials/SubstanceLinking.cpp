/*
 * Links the graphs of a batch of materials into one engine binary, then runs computations on it.
 * PackSubstances pushes each package, lays out its outputs, links, and leaves a counted
 * SubstanceLinkedData in each material's refs; StartSubstanceComputation needs that handle unless
 * the cache supplies every output. The computation queues inputs and outputs in two passes and
 * starts the engine, whose callback puts finished pixels into the caller's map. File-level
 * pointers and maps carry the current block and targets to the callbacks, so they must be set
 * around the engine and linker calls that use them.
 */
#include "Runtime/ProceduralMaterials/SubstanceLinking.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

void SubstancePackageData::Release() {
  // The last holder deletes the object, so a caller must not touch it after giving up its
  // reference.
  if (m_Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

// A second save for a prototype is refused and the first stays, since linked data may already
// borrow a pointer into it.
bool SubstancePackageData::SaveLinkedData(const std::string& prototype, const void* data, size_t size) {
  if (m_Store.count(prototype) != 0) {
    ORVEX_LOG_WARNING("Trying to save linked substance data to a package that already has it");
    return false;
  }
  // Whole 64-bit words keep the buffer aligned. 13 bytes take (13 + 7) / 8 = 2 words, with the
  // last 3 bytes zero.
  std::vector<uint64_t> words((size + 7) / 8);
  std::memcpy(words.data(), data, size);
  m_Store[prototype] = std::move(words);
  return true;
}

void SubstanceLinkedData::Release() {
  if (refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (SubstanceSystem* system = GetSubstanceSystem()) {
    // The system drops its record of this object before the handle goes and the object is deleted.
    system->ForgetLinkedData(*this);
    if (handle != nullptr) system->ReleaseEngineHandle(handle);
  } else if (handle != nullptr) {
    substanceHandleRelease(handle);
  }
  // Freed after the handle, which was initialized on this memory. Borrowed data belongs to the
  // package's store and is left there.
  if (!borrowed && data != nullptr) FreeWithLabel(data, kMemSubstance);
  delete this;
}

// Levels 0 to 2 give 64, 128 and 256 MiB. Level 3 gives 0, and values outside 0 to 3 give 1.
uint64_t SubstanceMemoryBudgetForLevel(int level) {
  switch (level) {
    case 0: return 0x4000000;
    case 1: return 0x8000000;
    case 2: return 0x10000000;
    case 3: return 0;
    default: return 1;
  }
}

namespace {

// The outputs a computation is rendering (linked UID to record) and where their pixels go. One
// computation runs at a time.
std::map<uint32_t, ProceduralTextureOutput> gGenerating;
// Set only while substanceHandleStart runs; pixels delivered at another time are freed.
ProceduralMaterialCache::ComputedOutputs* gComputed = nullptr;

// Takes over the result's pixels: they either go into the map or are freed here. The engine
// reports the linked UID, which is why gGenerating is keyed by it, while the map is keyed by
// texture instance ID.
void OnOutputCompleted(SubstanceHandle*, unsigned uid, size_t, const SubstanceTextureResult* result) {
  const auto it = gGenerating.find(uid);
  if (it == gGenerating.end() || gComputed == nullptr) {
    ProceduralMaterialCache::FreePixels(result->pixels);
    return;
  }
  CachedTextureData& entry = (*gComputed)[it->second.textureInstanceID];
  // An entry may already hold pixels, from the cache or an earlier result; overwriting the pointer
  // would leak them.
  if (entry.pixels != nullptr) ProceduralMaterialCache::FreePixels(entry.pixels);
  entry = CachedTextureData{static_cast<uint8_t*>(result->pixels), result->width, result->height, result->pixelFormat, 0,
                            result->mipCount};
}

// Engine memory comes from the same allocator as cached pixels, so whoever ends up with a result
// can release it with FreePixels.
void* OnAllocate(size_t bytes, size_t) { return ProceduralMaterialCache::AllocatePixels(bytes); }
void OnFree(void* memory) { ProceduralMaterialCache::FreePixels(memory); }

// The block whose UIDs the linker's collision callback renames; one link runs at a time.
ProceduralMaterialData* gCollisionBlock = nullptr;

void OnUIDCollision(SubstanceLinkerHandle*, unsigned kind, unsigned oldUID, unsigned newUID) {
  ProceduralMaterialData* block = gCollisionBlock;
  if (block == nullptr) return;
  if (kind == 0) {
    // Matching uses the high half, which stays the package's UID, and only the low half changes:
    // with 5 renamed to 9, 0x0000000500000005 becomes 0x0000000500000009. The loop runs to the end
    // because several outputs may take their alpha from the renamed one.
    for (ProceduralTextureOutput& o : block->outputs) {
      if (o.PackageUID() == oldUID) o.m_SubstanceTextureUID = (o.m_SubstanceTextureUID & ~0xFFFFFFFFull) | newUID;
      if ((o.m_AlphaSourceUID >> 32) == oldUID) o.m_AlphaSourceUID = (o.m_AlphaSourceUID & ~0xFFFFFFFFull) | newUID;
    }
  } else if (kind == 1) {
    for (SubstanceInput& in : block->m_Inputs)
      if (in.internalIdentifier == oldUID) {
        // internalIdentifier keeps the package's own UID, so the input can be found again at a
        // later link.
        in.linkedUID = newUID;
        break;
      }
  }
}

void SetLinkedUID(uint64_t& pair, uint32_t linked) { pair = (pair & ~0xFFFFFFFFull) | linked; }

// These inputs are fixed into the binary at link time, so they are not pushed later and may be
// absent from the linked input list.
bool IsConstant(const ProceduralMaterialData& block, const SubstanceInput& input) {
  return (block.m_Flags & ProceduralMaterialData::kConstSizeAndSeed) != 0 &&
         (input.name == "$outputsize" || input.name == "$randomseed");
}

void Report(const char* message, int32_t instanceID) { ORVEX_LOG_ERROR_OBJECT(message, instanceID); }

}  // namespace

SubstanceContext* GetSubstanceEngineContext() {
  // The static initializer runs once, even with several first callers. The callbacks are
  // registered before the context is returned, so every handle made from it uses them.
  static SubstanceContext* context = [] {
    SubstanceContext* made = nullptr;
    substanceContextInit(&made);
    substanceContextSetCallback(made, kSubstanceEngineCallbackOutputCompleted, reinterpret_cast<void*>(&OnOutputCompleted));
    substanceContextSetCallback(made, kSubstanceEngineCallbackMalloc, reinterpret_cast<void*>(&OnAllocate));
    substanceContextSetCallback(made, kSubstanceEngineCallbackFree, reinterpret_cast<void*>(&OnFree));
    return made;
  }();
  return context;
}

// Creates one linker output per record, with its channels rearranged, and returns the first
// nonzero linker code, or 0. It needs the linked UIDs as they stand after the package was pushed,
// renames included.
int ShuffleOutputs(SubstanceLinkerHandle* handle, std::vector<ProceduralTextureOutput>& outputs,
                   std::vector<SubstanceInput>& inputs) {
  for (ProceduralTextureOutput& o : outputs) {
    // Saved before SetLinkedUID overwrites the low half below; PackSubstances selects outputs by
    // this value.
    o.carried = static_cast<int32_t>(o.LinkedUID());  // the selection UID
    const uint32_t own = o.LinkedUID();
    SubstanceLinkerChannelTable table{};
    // Target order: ARGB for texture format 5, else RGBA.
    const int order[4] = {0, 1, 2, 3};
    // Slot k takes byTarget[argb[k]], so slot 0 gets alpha (3) and slots 1 to 3 get red, green and
    // blue.
    const int argb[4] = {3, 0, 1, 2};
    const int* targets = o.textureFormat == 5 ? argb : order;
    SubstanceLinkerChannel byTarget[4];
    auto set = [&](int target, uint32_t uid, uint32_t channel, float l0, float l1) {
      byTarget[target] = {uid, channel, l0, l1};
    };
    // Levels 0 to 1 leave a channel as it is and 1 to 0 invert it. Here the three colour channels
    // all hold channel 1 inverted, and alpha holds channel 0 unchanged.
    if (o.lightmapFormat == 3) {
      table.levelsApply = 1;
      for (int c = 0; c < 3; ++c) set(c, own, 1, 1.0f, 0.0f);
      set(3, own, 0, 0.0f, 1.0f);
    } else if (o.lightmapFormat == 4) {
      table.levelsApply = 1;
      // Each channel keeps its place and only channel 1 is inverted.
      for (int c = 0; c < 4; ++c) set(c, own, c, c == 1 ? 1.0f : 0.0f, c == 1 ? 0.0f : 1.0f);
    } else {
      const bool inverted = o.m_AlphaSourceIsInverted;
      // Without inversion every pair of levels is 0 to 1, so they need not be applied.
      table.levelsApply = inverted ? 1 : 0;
      for (int c = 0; c < 3; ++c) set(c, own, c, 0.0f, 1.0f);
      const uint32_t alphaUID = static_cast<uint32_t>(o.m_AlphaSourceUID);
      // Alpha falls back to the output itself when no source is set or its UID is 0. With source
      // UID 7, grayscale and inverted, alpha becomes channel 0 of output 7 with levels 1 to 0.
      const uint32_t source = o.AlphaSource != 0 && alphaUID != 0 ? alphaUID : own;
      set(3, source, o.AlphaSourceIsGrayscale ? 0 : 3, inverted ? 1.0f : 0.0f, inverted ? 0.0f : 1.0f);
    }
    for (int k = 0; k < 4; ++k) table.channels[k] = byTarget[targets[k]];
    unsigned made = 0;
    const unsigned code = substanceLinkerHandleCreateOutput(handle, &made, TextureFormatToKitFormat(o.textureFormat),
                                                            static_cast<unsigned>(o.m_Mipmaps), 2, &table);
    if (code != 0) return static_cast<int>(code);
    // From here the low half names the created output, the UID under which the engine is asked for
    // it and reports it.
    SetLinkedUID(o.m_SubstanceTextureUID, made);
    // An input that alters the alpha source also alters this output. If an input lists 7 and
    // output 3 takes its alpha from 7, the input then lists 3 and 7, so both are rendered
    // together.
    if (o.AlphaSource != 0) {
      const uint32_t alphaPackage = static_cast<uint32_t>(o.m_AlphaSourceUID >> 32);
      for (SubstanceInput& in : inputs)
        if (in.alteredTexturesUID.count(alphaPackage) != 0) in.alteredTexturesUID.insert(o.PackageUID());
    }
  }
  return 0;
}

// blocks and refs run in parallel by index. A failure tied to one block marks that block broken
// and the others go on; a failure of the shared link breaks every accepted block. Success sets
// kLinked and replaces the block's linked data.
void PackSubstances(const std::vector<ProceduralMaterialData*>& blocks, std::vector<SubstanceRequestRefs*>& refs) {
  if (blocks.empty()) return;
  SubstanceLinkerContext* context = nullptr;
  SubstanceLinkerHandle* handle = nullptr;
  // The handle goes before the context it was made from, and both are set to null so that a
  // repeated call does nothing.
  auto releaseLinker = [&] {
    if (handle != nullptr) substanceLinkerHandleRelease(handle);
    if (context != nullptr) substanceLinkerContextRelease(context);
    handle = nullptr;
    context = nullptr;
  };
  if (substanceLinkerContextInit(&context, kSubstanceLinkerVersion, 27) != 0 ||
      substanceLinkerContextSetCallback(context, kSubstanceLinkerCallbackUIDCollision,
                                        reinterpret_cast<void*>(&OnUIDCollision)) != 0 ||
      substanceLinkerHandleInit(&handle, context) != 0) {
    Report("Failed to initialize substance linker", 0);
    for (ProceduralMaterialData* b : blocks) b->m_Flags |= ProceduralMaterialData::kBroken;
    releaseLinker();
    return;
  }
  std::vector<size_t> accepted;
  for (size_t i = 0; i < blocks.size(); ++i) {
    ProceduralMaterialData& b = *blocks[i];
    SubstancePackageData* package = refs[i]->package;
    // Skipped blocks keep their UIDs and any earlier linked data.
    if ((b.m_Flags & ProceduralMaterialData::kBroken) != 0 || b.m_LoadingBehavior == 3 || package == nullptr) continue;
    // Set before the push, during which the linker may report collisions for this block.
    gCollisionBlock = &b;
    // Linked halves may remain from an earlier link, so they restart from the package's UIDs
    // before the linker renames any.
    for (ProceduralTextureOutput& o : b.outputs) SetLinkedUID(o.m_SubstanceTextureUID, o.PackageUID());
    for (SubstanceInput& in : b.m_Inputs) in.linkedUID = in.internalIdentifier;
    for (ProceduralTextureOutput& o : b.outputs) SetLinkedUID(o.m_AlphaSourceUID, static_cast<uint32_t>(o.m_AlphaSourceUID >> 32));
    const std::string prototype = b.m_PrototypeName.c_str();
    // One push serves different prototypes of a package, but a repeated prototype needs another
    // copy. For materials A, B, A of one package, the first and last push and B does not.
    if (!package->pushed || package->pushedPrototypes.count(prototype) != 0) {
      if (substanceLinkerHandlePushAssemblyMemory(handle, package->Assembly().data(), package->Assembly().size()) != 0) {
        Report("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", b.materialInstanceID);
        b.m_Flags |= ProceduralMaterialData::kBroken;
        continue;
      }
      package->pushed = true;
    }
    package->pushedPrototypes.insert(prototype);
    const int shuffled = ShuffleOutputs(handle, b.outputs, b.m_Inputs);
    if (shuffled != 0) {
      Report(FormatString("Failed to pack substance (ShuffleOutputs, %d)", shuffled).c_str(), b.materialInstanceID);
      b.m_Flags |= ProceduralMaterialData::kBroken;
      continue;
    }
    // Values are stored as floats and passed as integers, with the fraction cut off.
    if ((b.m_Flags & ProceduralMaterialData::kConstSizeAndSeed) != 0) {
      for (const SubstanceInput& in : b.m_Inputs) {
        if (!IsConstant(b, in)) continue;
        int32_t value[4];
        for (int c = 0; c < 4; ++c) value[c] = static_cast<int32_t>(in.value.scalar[c]);
        if (substanceLinkerHandleFixInput(handle, in.linkedUID, value) != 0) break;
      }
    }
    accepted.push_back(i);
  }
  // No block is being pushed any more, so a later collision report must rename nothing.
  gCollisionBlock = nullptr;
  if (accepted.empty()) {
    releaseLinker();
    return;
  }
  auto breakAccepted = [&] {
    for (size_t i : accepted) blocks[i]->m_Flags |= ProceduralMaterialData::kBroken;
  };
  // Starts from an empty selection, so the link holds only the outputs selected below.
  if (substanceLinkerHandleSelectOutputs(handle, Substance_Linker_Select_Clear, 0) != 0) {
    Report("Failed to pack substances (substanceLinkerHandleSelectOutputs)", 0);
    breakAccepted();
    releaseLinker();
    return;
  }
  // Runs from the end so that erasing entry k does not shift the entries still to be visited.
  for (size_t k = accepted.size(); k-- > 0;) {
    ProceduralMaterialData& b = *blocks[accepted[k]];
    for (const ProceduralTextureOutput& o : b.outputs) {
      const unsigned code = substanceLinkerHandleSelectOutputs(handle, Substance_Linker_Select_Select, static_cast<uint32_t>(o.carried));
      if (code != 0) {
        Report(FormatString("Failed to pack substance (Substance_Linker_Select_Select, %d)", static_cast<int>(code)).c_str(),
               b.materialInstanceID);
        b.m_Flags |= ProceduralMaterialData::kBroken;
        accepted.erase(accepted.begin() + static_cast<ptrdiff_t>(k));
        break;
      }
    }
  }
  if (accepted.empty()) {
    releaseLinker();
    return;
  }
  auto* linked = new SubstanceLinkedData();
  // This function's own reference, dropped on every way out. Blocks take theirs separately.
  linked->Retain();
  ProceduralMaterialData& first = *blocks[accepted[0]];
  SubstancePackageData* firstPackage = refs[accepted[0]]->package;
  const std::string firstPrototype = first.m_PrototypeName.c_str();
  // A stored link can be reused only when it holds a single material, and only if that material
  // asks for it to be kept.
  const bool lone = accepted.size() == 1 && (first.m_Flags & ProceduralMaterialData::kKeepLinkedData) != 0;
  size_t size = 0;
  // Reuses the package's bytes and skips the link; size stays 0.
  if (lone && firstPackage->HasLinkedData(firstPrototype)) {
    linked->data = static_cast<uint8_t*>(const_cast<void*>(firstPackage->GetLinkedData(firstPrototype)));
    linked->borrowed = true;
  } else {
    // The result is copied, into the package's store or a new buffer, before releaseLinker lets go
    // of the linker that made it.
    const uint8_t* result = nullptr;
    if (substanceLinkerHandleLink(handle, &result, &size) != 0) {
      Report("Failed to pack substances (substanceLinkerHandleLink)", first.materialInstanceID);
      breakAccepted();
      releaseLinker();
      linked->Release();
      return;
    }
    if (lone && firstPackage->SaveLinkedData(firstPrototype, result, size)) {
      linked->data = static_cast<uint8_t*>(const_cast<void*>(firstPackage->GetLinkedData(firstPrototype)));
      linked->borrowed = true;
    } else {
      if (lone)
        ORVEX_LOG_WARNING(FormatString("Failed to save SBSBIN data for material %s", firstPrototype.c_str()).c_str());
      linked->data = static_cast<uint8_t*>(AllocateWithLabel(size, 32, kMemSubstance, 1, __FILE__, __LINE__));
      if (linked->data == nullptr) {
        Report("Could not allocate memory for Substance linked data", 0);
        breakAccepted();
        releaseLinker();
        linked->Release();
        return;
      }
      std::memcpy(linked->data, result, size);
    }
  }
  for (size_t i = 0; i < blocks.size(); ++i)
    if (refs[i]->package != nullptr) {
      // The push marks describe the linker released just below; the next batch starts with an
      // empty one and must push again.
      refs[i]->package->pushed = false;
      refs[i]->package->pushedPrototypes.clear();
    }
  releaseLinker();
  if (substanceHandleInit(&linked->handle, GetSubstanceEngineContext(), linked->data, linked->borrowed ? 0 : size) != 0) {
    // Set to null so that Release does not hand a failed handle back to the engine.
    linked->handle = nullptr;
    Report("Failed to pack substances (substanceHandleInit)", first.materialInstanceID);
    breakAccepted();
    linked->Release();
    return;
  }
  for (size_t i : accepted) {
    ProceduralMaterialData& b = *blocks[i];
    bool ok = true;
    // Inputs are pushed by index, so each linked UID is looked up in the handle's list, which ends
    // at the first nonzero code. 0xFFFFFFFF marks an input not found; that breaks the block unless
    // the input was fixed at link time.
    for (SubstanceInput& in : b.m_Inputs) {
      SubstanceInputDesc desc;
      uint32_t index = 0xFFFFFFFF;
      for (unsigned d = 0; substanceHandleGetInputDesc(linked->handle, d, &desc) == 0; ++d)
        if (desc.uid == in.linkedUID) {
          index = d;
          break;
        }
      in.internalIndex = index;
      if (index == 0xFFFFFFFF && !IsConstant(b, in)) ok = false;
    }
    if (!ok) {
      Report("Failed to pack substances (SubstanceInputDesc)", b.materialInstanceID);
      b.m_Flags |= ProceduralMaterialData::kBroken;
      continue;
    }
    // Each block holds its own reference, taken before its previous linked data is released.
    linked->Retain();
    linked->users.fetch_add(1, std::memory_order_acq_rel);
    b.m_Flags |= ProceduralMaterialData::kLinked;
    if (refs[i]->linked != nullptr) refs[i]->linked->Release();
    refs[i]->linked = linked;
  }
  // If no block passed the input check, this was the last reference and the linked data is deleted
  // here.
  linked->Release();
}

namespace {

// The system takes the message when there is one. Otherwise it is logged with the code appended,
// as in "Error Code (3)".
void Post(const char* message, const ProceduralMaterialData& block, unsigned code) {
  if (SubstanceSystem* system = GetSubstanceSystem()) {
    system->PostError(message, block.materialInstanceID, code);
    return;
  }
  ORVEX_LOG_ERROR_OBJECT(FormatString("%s Error Code (%u)", message, code).c_str(), block.materialInstanceID);
}

// Pass 0 pushes values and gathers the package UIDs of affected outputs. Pass 1 pushes hints
// without values and clears the dirty and changed flags, which must last until then because both
// passes read them.
void ApplyInputs(ProceduralMaterialData& block, SubstanceHandle* handle, bool& changed, int pass,
                 std::set<uint32_t>& outputs) {
  size_t images = 0;
  for (SubstanceInput& in : block.m_Inputs) {
    // Counted before any input is skipped, so the index keeps matching the block's inputImages.
    const size_t imageIndex = in.internalType == 5 ? images++ : 0;
    const bool constant = IsConstant(block, in);
    const bool dirty = (in.flags & SubstanceInput::kDirty) != 0;
    if (dirty) changed = true;
    if (!dirty && constant) continue;
    if (pass == 1) {
      if ((in.flags & (SubstanceInput::kChanged | SubstanceInput::kHint)) != 0) {
        // An input barred from hints still counts as a change and still loses its changed flag.
        if ((in.flags & SubstanceInput::kNeverHint) == 0) {
          const unsigned code = substanceHandlePushSetInput(handle, kSubstancePushHint, in.internalIndex,
                                                            static_cast<unsigned>(in.internalType), nullptr, 0);
          if (code != 0) Post("Failed to apply substance input as hint", block, code);
        }
        changed = true;
        in.flags &= ~SubstanceInput::kChanged;
      }
      if (dirty) {
        changed = true;
        in.flags &= ~SubstanceInput::kDirty;
      }
      continue;
    }
    // Image inputs are pushed in every pass 0, changed or not. Constant ones are left out because
    // the link already fixed their values.
    if ((dirty || (in.flags & SubstanceInput::kChanged) != 0 || in.internalType == 5) && !constant) {
      SubstanceInputValue value{};
      SubstanceImageInput imageValue{};
      bool push = true;
      if (in.internalType >= 0 && in.internalType <= 3) {
        for (int c = 0; c < 4; ++c) value.floats[c] = in.value.scalar[c];
      } else if (IsSubstanceIntegerType(in.internalType)) {
        // Conversion cuts toward zero: 2.9 becomes 2.
        for (int c = 0; c < 4; ++c) value.ints[c] = static_cast<int32_t>(in.value.scalar[c]);
      } else if (in.internalType == 5) {
        SubstanceInputImage* image = imageIndex < block.inputImages.size() ? &block.inputImages[imageIndex] : nullptr;
        // The texture's pixels are read on the main thread, once, when a computation first needs them.
        if (image != nullptr && image->pixels.empty())
          if (SubstanceSystem* system = GetSubstanceSystem()) system->RequestInputImage(block.materialInstanceID, *image);
        // Without pixels the error is posted and nothing is pushed for this input, but the loop
        // continues with the rest.
        if (image == nullptr || image->pixels.empty()) {
          Post("Failed to apply substance input image", block, 0);
          push = false;
        } else {
          imageValue = SubstanceImageInput{image->width, image->height, image->pixels.data()};
        }
      } else {
        Post("Unsupported substance input type", block, 0);
        push = false;
      }
      const void* pushed = in.internalType == 5 ? static_cast<const void*>(&imageValue) : &value;
      if (push && substanceHandlePushSetInput(handle, 0, in.internalIndex, static_cast<unsigned>(in.internalType), pushed, 0) != 0)
        Post("Failed to apply substance input", block, 0);
    }
    outputs.insert(in.alteredTexturesUID.begin(), in.alteredTexturesUID.end());
  }
}

// Turns the wanted package UIDs into the list of linked UIDs given to the engine, and rebuilds
// gGenerating to match. Outputs without a texture or already read from the cache are left out.
void ApplyOutputs(ProceduralMaterialData& block, SubstanceHandle* handle, bool& changed, int pass,
                  std::set<uint32_t>& outputs, const std::set<uint32_t>& fromCache) {
  // A texture that has never received pixels is generated even when no input changed.
  if (pass == 0)
    for (const ProceduralTextureOutput& o : block.outputs)
      if (o.textureInstanceID != 0 && !o.hasData) {
        outputs.insert(o.PackageUID());
        changed = true;
      }
  gGenerating.clear();
  std::vector<unsigned> list;
  for (const ProceduralTextureOutput& o : block.outputs)
    if (o.textureInstanceID != 0 && outputs.count(o.PackageUID()) != 0 && fromCache.count(o.PackageUID()) == 0) {
      gGenerating[o.LinkedUID()] = o;
      list.push_back(o.LinkedUID());
    }
  // With nothing to render, changed is reset, so a start that is not a full one ends early. Pass 1
  // may set changed again, but outputs is then empty and the second call resets it.
  if (list.empty()) {
    outputs.clear();
    changed = false;
    return;
  }
  const unsigned code = substanceHandlePushOutputs(handle, pass == 0 ? 2 : 0x802, list.data(),
                                                   static_cast<unsigned>(list.size()), 0);
  if (code != 0) Post("Failed to apply substance texture outputs", block, code);
}

}  // namespace

// Returns false only when there was nothing to compute. A broken or unlinked block also returns
// true, with whatever the cache supplied left in computed.
bool StartSubstanceComputation(ProceduralMaterialData& block, SubstanceRequestRefs& refs,
                               ProceduralMaterialCache::ComputedOutputs& computed) {
  if ((block.m_Flags & ProceduralMaterialData::kBroken) != 0) return true;
  std::set<uint32_t> fromCache;
  // Tried before the linked handle is looked at, so a block whose files are all present needs no
  // link. After a partial read, fromCache names the outputs to leave out of rendering and writing.
  if (ProceduralMaterialCache::ReadAll(block, fromCache, computed)) {
    for (SubstanceInput& in : block.m_Inputs) in.flags &= ~SubstanceInput::kDirty;
    block.m_Flags &= ~ProceduralMaterialData::kRegenerateAll;
    return true;
  }
  if (refs.linked == nullptr || refs.linked->handle == nullptr) return true;
  SubstanceHandle* handle = refs.linked->handle;
  if (SubstanceSystem* system = GetSubstanceSystem()) {
    system->ActivateBudget(*refs.linked);
  } else {
    SubstanceHardResources budget{};
    for (uint8_t& slot : budget.processors) slot = 9;
    budget.memoryBudget = SubstanceMemoryBudgetForLevel(refs.linked->budgetLevel);
    substanceHandleSetMemoryBudget(handle, 0, &budget, nullptr, 0);
  }
  // Read before the flag is cleared: the request for a full regeneration is used up by this
  // computation, while kGenerateAll stays set and applies to each one.
  const bool full = (block.m_Flags & ProceduralMaterialData::kRegenerateAll) != 0;
  block.m_Flags &= ~ProceduralMaterialData::kRegenerateAll;
  bool changed = false;
  std::set<uint32_t> outputs;
  // The order matters: values first, since they name the affected outputs, then those outputs,
  // then the same two steps again as pass 1.
  ApplyInputs(block, handle, changed, 0, outputs);
  if (full || (block.m_Flags & ProceduralMaterialData::kGenerateAll) != 0)
    for (const ProceduralTextureOutput& o : block.outputs) outputs.insert(o.PackageUID());
  ApplyOutputs(block, handle, changed, 0, outputs, fromCache);
  ApplyInputs(block, handle, changed, 1, outputs);
  ApplyOutputs(block, handle, changed, 1, outputs, fromCache);
  if (!full && (block.m_Flags & ProceduralMaterialData::kGenerateAll) == 0 && !changed) {
    // Both passes may already have queued work on the handle, so it is flushed on this path too.
    substanceHandleFlush(handle);
    return false;
  }
  // The callback can reach the caller's map only during the start call; the pointer is cleared
  // right after, so it cannot outlast the map.
  gComputed = &computed;
  const unsigned code = substanceHandleStart(handle, 0);
  gComputed = nullptr;
  if (code != 0) Post("Failed to start substance computation", block, code);
  substanceHandleFlush(handle);
  // Runs after a failed start as well, with whatever outputs were completed. Those read from the
  // cache are not written again.
  ProceduralMaterialCache::WriteAll(block, computed, fromCache);
  return true;
}
