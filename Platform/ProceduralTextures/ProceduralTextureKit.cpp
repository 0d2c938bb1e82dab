/*
 * Gathers procedural-texture graphs into one block of linked data, then renders chosen outputs of
 * such a block to RGBA8 textures. A linker handle collects graphs, made outputs, fixed inputs and
 * a selection; creating, fixing and selecting look UIDs up among what is already there, so
 * packages are pushed first and linking comes last. An engine handle decodes the linked data once,
 * keeps the current value of each input and queues pushed inputs and outputs until a start, which
 * applies, renders and delivers them before it returns. Both kinds of handle hold a bare pointer
 * to their context.
 */
#include "Platform/ProceduralTextures/ProceduralTextureKit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>

#include "Platform/ProceduralTextures/KitGraph.h"

// Shared by linker handles, which reach the callback through a bare pointer when a package is
// pushed, so the context has to stay alive for as long as its handles take packages.
struct SubstanceLinkerContext {
  SubstanceLinkerUIDCollisionCallback collision = nullptr;
};

// What one link has gathered so far. Inputs, graph outputs and made outputs share one number
// space, recorded in usedUIDs.
struct SubstanceLinkerHandle {
  SubstanceLinkerContext* context = nullptr;
  void* userData = nullptr;
  std::vector<ptk::Graph> graphs;
  std::set<uint32_t> usedUIDs;
  std::vector<ptk::FixedInput> fixed;
  std::vector<ptk::LinkedOutput> made;
  // UIDs of made outputs in the order they were selected, without repeats; the linked data lists
  // its outputs in this order.
  std::vector<uint32_t> selected;
  // The bytes of the last link. The caller is given a pointer into this vector, not a copy.
  std::vector<uint8_t> linked;
};

namespace {

// Takes one more than the largest UID in use, which the ordered set keeps at its end: {3, 7} gives
// 8, and an empty set gives 1. The number is claimed at once, so two calls in a row give different
// ones.
uint32_t FreshUID(SubstanceLinkerHandle* h) {
  const uint32_t uid = h->usedUIDs.empty() ? 1 : *h->usedUIDs.rbegin() + 1;
  h->usedUIDs.insert(uid);
  return uid;
}

// The graph output of a UID among the linker's graphs.
bool FindGraphOutput(const std::vector<ptk::Graph>& graphs, uint32_t uid, size_t* graph, size_t* output) {
  for (size_t g = 0; g < graphs.size(); ++g)
    for (size_t o = 0; o < graphs[g].outputs.size(); ++o)
      if (graphs[g].outputs[o].uid == uid) {
        *graph = g;
        *output = o;
        return true;
      }
  // Neither out parameter has been written here, so callers must test the result before reading
  // them.
  return false;
}

}  // namespace

extern "C" {

unsigned substanceLinkerContextInit(SubstanceLinkerContext** context, unsigned version, unsigned) {
  if (context == nullptr || version != kSubstanceLinkerVersion) return kSubstanceInvalidArgument;
  *context = new (std::nothrow) SubstanceLinkerContext();
  // The nothrow new yields null instead of an exception, so a failed allocation comes back as an
  // error code with *context set to null.
  return *context != nullptr ? kSubstanceOk : kSubstanceOutOfMemory;
}

unsigned substanceLinkerContextSetCallback(SubstanceLinkerContext* context, unsigned slot, void* callback) {
  if (context == nullptr || slot != kSubstanceLinkerCallbackUIDCollision) return kSubstanceInvalidArgument;
  // The callback travels as an untyped pointer and is cast back here, so the caller must pass a
  // function of exactly this signature. Null turns the reports off.
  context->collision = reinterpret_cast<SubstanceLinkerUIDCollisionCallback>(callback);
  return kSubstanceOk;
}

unsigned substanceLinkerContextRelease(SubstanceLinkerContext* context) {
  if (context == nullptr) return kSubstanceInvalidArgument;
  delete context;
  return kSubstanceOk;
}

unsigned substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context) {
  if (handle == nullptr || context == nullptr) return kSubstanceInvalidArgument;
  *handle = new (std::nothrow) SubstanceLinkerHandle();
  if (*handle == nullptr) return kSubstanceOutOfMemory;
  (*handle)->context = context;
  return kSubstanceOk;
}

void substanceLinkerHandleSetUserData(SubstanceLinkerHandle* handle, void* userData) {
  if (handle != nullptr) handle->userData = userData;
}
void* substanceLinkerHandleGetUserData(SubstanceLinkerHandle* handle) {
  return handle != nullptr ? handle->userData : nullptr;
}

// Decodes into a local list and checks the total before touching the handle, so a package that
// can't be read, or one that would take the link past kMaxGraphs, leaves the handle as it was.
unsigned substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* data, size_t size) {
  if (handle == nullptr || data == nullptr) return kSubstanceInvalidArgument;
  std::vector<ptk::Graph> graphs;
  if (!ptk::ReadPackage(static_cast<const uint8_t*>(data), size, &graphs)) return kSubstanceInvalidData;
  if (handle->graphs.size() + graphs.size() > ptk::kMaxGraphs) return kSubstanceInvalidData;
  // A UID already in the link (a second copy of a package, or two packages that chose the same numbers)
  // is renamed, and whoever holds the old one is told.
  std::vector<std::pair<unsigned, std::pair<uint32_t, uint32_t>>> renamed;
  std::set<uint32_t> seenHere;
  // With 5 and 9 in use, an incoming input 5 becomes 10 and is noted as {1, {5, 10}}. If the same
  // package holds a 10 of its own further on, that number is taken by then and moves to 11.
  for (ptk::Graph& g : graphs) {
    for (ptk::Input& in : g.inputs) {
      if (handle->usedUIDs.count(in.uid) != 0 || !seenHere.insert(in.uid).second) {
        const uint32_t fresh = FreshUID(handle);
        renamed.push_back({1u, {in.uid, fresh}});
        in.uid = fresh;
      } else {
        // Claimed now rather than after the loop, so later UIDs of the same package are checked
        // against it and FreshUID counts from it.
        handle->usedUIDs.insert(in.uid);
      }
    }
    for (ptk::Output& out : g.outputs) {
      if (handle->usedUIDs.count(out.uid) != 0 || !seenHere.insert(out.uid).second) {
        const uint32_t fresh = FreshUID(handle);
        renamed.push_back({0u, {out.uid, fresh}});
        out.uid = fresh;
      } else {
        handle->usedUIDs.insert(out.uid);
      }
    }
  }
  for (ptk::Graph& g : graphs) handle->graphs.push_back(std::move(g));
  // The callbacks run last, when the graphs are already in the handle, so one that calls back into
  // the linker can look up the new UIDs.
  if (handle->context->collision != nullptr)
    for (const auto& r : renamed) handle->context->collision(handle, r.first, r.second.first, r.second.second);
  return kSubstanceOk;
}

// Describes a texture whose four channels are each drawn from one channel of a graph output. The
// handle and *newUID change only after all four channels pass, so a refused table adds nothing and
// uses up no UID.
unsigned substanceLinkerHandleCreateOutput(SubstanceLinkerHandle* handle, unsigned* newUID, unsigned format,
                                           unsigned mipmaps, unsigned, const SubstanceLinkerChannelTable* table) {
  if (handle == nullptr || newUID == nullptr || table == nullptr) return kSubstanceInvalidArgument;
  if (format != kSubstancePixelFormatRGBA8) return kSubstanceUnsupportedFormat;
  ptk::LinkedOutput made;
  made.format = format;
  // Zero stands for the full mip chain; the engine cuts a larger count down to what the texture's
  // size allows.
  made.mipmaps = mipmaps;
  made.levelsApply = table->levelsApply;
  size_t firstGraph = 0;
  for (int c = 0; c < 4; ++c) {
    const SubstanceLinkerChannel& ch = table->channels[c];
    size_t g, o;
    if (!FindGraphOutput(handle->graphs, ch.sourceUID, &g, &o)) return kSubstanceUnknownUID;
    // The engine adds this number to the start of a four-byte texel, so anything above 3 would
    // read from the next texel.
    if (ch.sourceChannel > 3) return kSubstanceInvalidArgument;
    // The channels of one texture share one size, so they come from one graph.
    if (c == 0) firstGraph = g;
    else if (g != firstGraph) return kSubstanceInvalidArgument;
    made.channels[c] = {ch.sourceUID, ch.sourceChannel, ch.levelAt0, ch.levelAt1};
  }
  made.uid = FreshUID(handle);
  handle->made.push_back(made);
  *newUID = made.uid;
  return kSubstanceOk;
}

// Pins an integer input for the linked data. The engine takes the pinned value in place of the
// default and leaves the input out of its index, so it can't be pushed there.
unsigned substanceLinkerHandleFixInput(SubstanceLinkerHandle* handle, unsigned inputUID, const int32_t value[4]) {
  if (handle == nullptr || value == nullptr) return kSubstanceInvalidArgument;
  for (const ptk::Graph& g : handle->graphs)
    for (const ptk::Input& in : g.inputs)
      if (in.uid == inputUID) {
        if (!ptk::IsIntegerType(in.type)) return kSubstanceTypeMismatch;
        ptk::FixedInput f;
        f.uid = inputUID;
        // All four integers are copied whatever the input's type, so value must point at four even
        // for a single-integer input.
        std::memcpy(f.value, value, sizeof(f.value));
        // Fixing an input again replaces the earlier value, which keeps one entry per UID in the
        // list.
        handle->fixed.erase(std::remove_if(handle->fixed.begin(), handle->fixed.end(),
                                           [&](const ptk::FixedInput& e) { return e.uid == inputUID; }),
                            handle->fixed.end());
        handle->fixed.push_back(f);
        return kSubstanceOk;
      }
  return kSubstanceUnknownUID;
}

unsigned substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, unsigned mode, unsigned outputUID) {
  if (handle == nullptr) return kSubstanceInvalidArgument;
  if (mode == Substance_Linker_Select_Clear) {
    handle->selected.clear();
    return kSubstanceOk;
  }
  if (mode != Substance_Linker_Select_Select) return kSubstanceInvalidArgument;
  // A made output is selected by its own UID, or by the graph output its first channel comes from.
  bool found = false;
  // The loop doesn't stop at a match: several made outputs can draw their first channel from the
  // same graph output, and its UID selects them all.
  for (const ptk::LinkedOutput& o : handle->made)
    if (o.uid == outputUID || o.channels[0].sourceUID == outputUID) {
      // An output can be reached by either UID and by repeated calls, yet it must be written to
      // the linked data once.
      if (std::find(handle->selected.begin(), handle->selected.end(), o.uid) == handle->selected.end())
        handle->selected.push_back(o.uid);
      found = true;
    }
  return found ? kSubstanceOk : kSubstanceUnknownUID;
}

// Builds the bytes anew from the handle's present state on each call, so more can be pushed or
// selected and the link repeated.
unsigned substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const uint8_t** data, size_t* size) {
  if (handle == nullptr || data == nullptr || size == nullptr) return kSubstanceInvalidArgument;
  if (handle->selected.empty()) return kSubstanceNothingToLink;
  ptk::Linked linked;
  // Every pushed graph goes in, whether or not a selected output draws from it.
  linked.graphs = handle->graphs;
  linked.fixed = handle->fixed;
  // The outer loop runs over the selection, so outputs are written in the order of selection, not
  // of creation.
  for (uint32_t uid : handle->selected)
    for (const ptk::LinkedOutput& o : handle->made)
      if (o.uid == uid) linked.outputs.push_back(o);
  // The caller's pointer leads into this buffer, so it must be used or copied before the next link
  // or the handle's release.
  ptk::WriteLinked(linked, &handle->linked);
  *data = handle->linked.data();
  *size = handle->linked.size();
  return kSubstanceOk;
}

unsigned substanceLinkerHandleRelease(SubstanceLinkerHandle* handle) {
  if (handle == nullptr) return kSubstanceInvalidArgument;
  delete handle;
  return kSubstanceOk;
}

}  // extern "C"

// ---- Engine ----

struct SubstanceContext {
  // Without this callback a start still renders, then frees each texture at once.
  SubstanceOutputCompletedCallback completed = nullptr;
  // When null, DefaultAllocate supplies the texture memory.
  SubstanceMallocCallback allocate = nullptr;
  SubstanceFreeCallback release = nullptr;
};

namespace {

// Positions rather than pointers; the same pair finds the input in linked.graphs and its current
// value in state, which are laid out alike.
struct InputRef {
  uint32_t graph;
  uint32_t input;
};

struct PendingInput {
  // An index into described, not a position within a graph.
  uint32_t index;
  ptk::InputState value;
};

struct PendingOutput {
  uint32_t uid;
  // Handed back unchanged to the completed callback.
  size_t userData;
};

void* DefaultAllocate(size_t bytes, size_t alignment) {
  // aligned_alloc takes a size that is a multiple of the alignment, so the size is rounded up: 20
  // bytes at alignment 16 become 32. Zero bytes become one whole alignment unit.
  const size_t rounded = (bytes + alignment - 1) / alignment * alignment;
  return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}

}  // namespace

struct SubstanceHandle {
  SubstanceContext* context = nullptr;
  ptk::Linked linked;
  // A pushed value stays in force for later starts until another push replaces it.
  std::vector<std::vector<ptk::InputState>> state;  // per graph, per input
  std::vector<InputRef> described;                  // the inputs that are not fixed, in index order
  std::vector<PendingInput> pendingInputs;
  std::vector<PendingOutput> pendingOutputs;
  uint64_t memoryBudget = 0;
};

extern "C" {

unsigned substanceContextInit(SubstanceContext** context) {
  if (context == nullptr) return kSubstanceInvalidArgument;
  *context = new (std::nothrow) SubstanceContext();
  return *context != nullptr ? kSubstanceOk : kSubstanceOutOfMemory;
}

unsigned substanceContextSetCallback(SubstanceContext* context, unsigned slot, void* callback) {
  if (context == nullptr) return kSubstanceInvalidArgument;
  switch (slot) {
    case kSubstanceEngineCallbackOutputCompleted:
      context->completed = reinterpret_cast<SubstanceOutputCompletedCallback>(callback);
      return kSubstanceOk;
    case kSubstanceEngineCallbackMalloc:
      context->allocate = reinterpret_cast<SubstanceMallocCallback>(callback);
      return kSubstanceOk;
    case kSubstanceEngineCallbackFree:
      context->release = reinterpret_cast<SubstanceFreeCallback>(callback);
      return kSubstanceOk;
    default:
      return kSubstanceInvalidArgument;
  }
}

unsigned substanceContextRelease(SubstanceContext* context) {
  if (context == nullptr) return kSubstanceInvalidArgument;
  delete context;
  return kSubstanceOk;
}

// Decodes the linked data and gives each input its starting value. *handle is written only on
// success.
unsigned substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const void* linkedData, size_t size) {
  if (handle == nullptr || context == nullptr || linkedData == nullptr) return kSubstanceInvalidArgument;
  // The data must start on an 8-byte boundary, so a caller that copies or loads the linked bytes
  // has to keep that alignment.
  if ((reinterpret_cast<uintptr_t>(linkedData) & 7) != 0) return kSubstanceInvalidArgument;
  auto* h = new (std::nothrow) SubstanceHandle();
  if (h == nullptr) return kSubstanceOutOfMemory;
  if (!ptk::ReadLinked(static_cast<const uint8_t*>(linkedData), size, &h->linked)) {
    delete h;
    return kSubstanceInvalidData;
  }
  h->context = context;
  h->state.resize(h->linked.graphs.size());
  for (uint32_t g = 0; g < h->linked.graphs.size(); ++g) {
    const ptk::Graph& graph = h->linked.graphs[g];
    h->state[g].resize(graph.inputs.size());
    for (uint32_t i = 0; i < graph.inputs.size(); ++i) {
      std::memcpy(h->state[g][i].raw, graph.inputs[i].defaultValue, 16);
      const auto fixed = std::find_if(h->linked.fixed.begin(), h->linked.fixed.end(),
                                      [&](const ptk::FixedInput& f) { return f.uid == graph.inputs[i].uid; });
      if (fixed != h->linked.fixed.end()) {
        std::memcpy(h->state[g][i].raw, fixed->value, 16);
      } else {
        // Indices run through the graphs in order and skip fixed inputs. If graph 0 has a fixed
        // input and a free one, and graph 1 has one free input, index 0 is {0, 1} and index 1 is
        // {1, 0}.
        h->described.push_back({g, i});
      }
    }
  }
  *handle = h;
  return kSubstanceOk;
}

// Callers can list the inputs by counting up from 0 until the index is out of range. The value
// given is the graph's default, not one pushed since.
unsigned substanceHandleGetInputDesc(SubstanceHandle* handle, unsigned index, SubstanceInputDesc* desc) {
  if (handle == nullptr || desc == nullptr) return kSubstanceInvalidArgument;
  if (index >= handle->described.size()) return kSubstanceIndexOutOfRange;
  const InputRef ref = handle->described[index];
  const ptk::Input& in = handle->linked.graphs[ref.graph].inputs[ref.input];
  desc->uid = in.uid;
  desc->type = in.type;
  std::memcpy(&desc->defaultValue, in.defaultValue, 16);
  return kSubstanceOk;
}

// Queues a value for the next start. Index and type are checked even for a hint, so a wrong hint
// fails like a wrong value.
unsigned substanceHandlePushSetInput(SubstanceHandle* handle, unsigned flags, unsigned index, unsigned type,
                                     const void* value, size_t) {
  if (handle == nullptr) return kSubstanceInvalidArgument;
  if (index >= handle->described.size()) return kSubstanceIndexOutOfRange;
  const InputRef ref = handle->described[index];
  const ptk::Input& in = handle->linked.graphs[ref.graph].inputs[ref.input];
  if (in.type != type) return kSubstanceTypeMismatch;
  // A hint says a value is coming; this kit renders only at start, so it needs nothing of one.
  if ((flags & kSubstancePushHint) != 0) return kSubstanceOk;
  if (value == nullptr) return kSubstanceInvalidArgument;
  PendingInput pending;
  pending.index = index;
  if (type == Substance_IType_Image) {
    const auto* image = static_cast<const SubstanceImageInput*>(value);
    // The sides are limited before they are multiplied, so the 32-bit product reaches 16,777,216
    // at most and can't wrap. Null pixels are accepted only for an image without texels.
    if (image->width > 4096 || image->height > 4096 || (image->pixels == nullptr && image->width * image->height != 0))
      return kSubstanceInvalidArgument;
    pending.value.imageWidth = image->width;
    pending.value.imageHeight = image->height;
    // Copied: the caller may free its image before the start.
    pending.value.image.assign(image->pixels, image->pixels + static_cast<size_t>(image->width) * image->height * 4);
  } else if (ptk::IsValueType(type)) {
    // Reads four bytes per component, so a type of three components needs 12 readable bytes at
    // value.
    std::memcpy(pending.value.raw, value, ptk::ComponentCount(type) * 4);
  } else {
    return kSubstanceTypeMismatch;
  }
  handle->pendingInputs.push_back(std::move(pending));
  return kSubstanceOk;
}

unsigned substanceHandlePushOutputs(SubstanceHandle* handle, unsigned flags, const unsigned* uids, unsigned count,
                                    size_t userData) {
  if (handle == nullptr || (uids == nullptr && count != 0)) return kSubstanceInvalidArgument;
  if ((flags & kSubstancePushByUID) == 0) return kSubstanceInvalidArgument;
  // All UIDs are checked before any is queued, so one unknown UID leaves the queue unchanged. The
  // start relies on this when it looks the outputs up again.
  for (unsigned k = 0; k < count; ++k)
    if (std::none_of(handle->linked.outputs.begin(), handle->linked.outputs.end(),
                     [&](const ptk::LinkedOutput& o) { return o.uid == uids[k]; }))
      return kSubstanceUnknownUID;
  if ((flags & kSubstancePushHint) != 0) return kSubstanceOk;
  for (unsigned k = 0; k < count; ++k) {
    // An output already waiting is not queued twice and keeps the userData of its first push.
    if (std::none_of(handle->pendingOutputs.begin(), handle->pendingOutputs.end(),
                     [&](const PendingOutput& p) { return p.uid == uids[k]; }))
      handle->pendingOutputs.push_back({uids[k], userData});
  }
  return kSubstanceOk;
}

// Applies the queued inputs, then renders the queued outputs one by one, calling the completed
// callback for each from inside this call.
unsigned substanceHandleStart(SubstanceHandle* handle, unsigned) {
  if (handle == nullptr) return kSubstanceInvalidArgument;
  for (PendingInput& p : handle->pendingInputs) {
    const InputRef ref = handle->described[p.index];
    // Applied in push order, so the last of several values for one input wins.
    handle->state[ref.graph][ref.input] = std::move(p.value);
  }
  handle->pendingInputs.clear();
  std::vector<PendingOutput> outputs;
  // The queue is emptied before any callback runs: outputs pushed from a callback wait for the
  // next start, and an early return doesn't leave the old ones behind.
  outputs.swap(handle->pendingOutputs);

  // Each graph renders once per start, whatever number of its outputs is asked for.
  std::map<size_t, ptk::GraphRenderer> renderers;
  unsigned result = kSubstanceOk;
  for (const PendingOutput& p : outputs) {
    const ptk::LinkedOutput& made = *std::find_if(handle->linked.outputs.begin(), handle->linked.outputs.end(),
                                                  [&](const ptk::LinkedOutput& o) { return o.uid == p.uid; });
    std::vector<uint8_t> sources[4];
    size_t graph = 0;
    for (int c = 0; c < 4; ++c) {
      size_t g, o;
      if (!FindGraphOutput(handle->linked.graphs, made.channels[c].sourceUID, &g, &o)) return kSubstanceInvalidData;
      graph = g;
      auto it = renderers.find(g);
      if (it == renderers.end()) {
        ptk::GraphRenderer renderer(handle->linked.graphs[g], handle->state[g]);
        // Every node of a graph may be kept while it renders: a graph too large for the working limit
        // is refused rather than left to exhaust the process.
        const uint64_t working = static_cast<uint64_t>(renderer.Width()) * renderer.Height() * 16 *
                                 std::max<size_t>(1, handle->linked.graphs[g].nodes.size());
        // At 1024 by 1024 with 10 nodes the estimate is 1,048,576 * 16 * 10 = 167,772,160 bytes.
        // Going over the limit ends the whole start, so the outputs after this one are not
        // rendered either.
        if (working > ptk::kMaxWorkingBytes) return kSubstanceOutOfMemory;
        it = renderers.emplace(g, std::move(renderer)).first;
      }
      it->second.RenderOutput(static_cast<uint32_t>(o), &sources[c]);
    }
    const ptk::GraphRenderer& renderer = renderers.at(graph);
    const uint32_t w = static_cast<uint32_t>(renderer.Width()), h = static_cast<uint32_t>(renderer.Height());
    const uint32_t full = ptk::FullMipCount(w, h);
    // Zero takes the full chain, and a larger request is cut to it.
    const uint32_t mips = made.mipmaps == 0 ? full : std::min(made.mipmaps, full);
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    for (size_t t = 0; t < static_cast<size_t>(w) * h; ++t)
      for (int c = 0; c < 4; ++c) {
        const ptk::ChannelSource& ch = made.channels[c];
        const uint8_t b = sources[c][t * 4 + ch.sourceChannel];
        // Levels map byte 0 to levelAt0 and byte 255 to levelAt1, linearly between. With levels 1
        // and 0 the channel is inverted: byte 51 is 0.2 of the way, so ToByte receives 0.8.
        pixels[t * 4 + c] = made.levelsApply != 0 ? ptk::ToByte(ch.levelAt0 + (ch.levelAt1 - ch.levelAt0) * (b / 255.0f)) : b;
      }
    ptk::BuildMips(w, h, mips, &pixels);
    SubstanceMallocCallback allocate = handle->context->allocate != nullptr ? handle->context->allocate : DefaultAllocate;
    void* memory = allocate(pixels.size(), 16);
    if (memory == nullptr) {
      // Only this output is lost; the loop goes on, and the error is returned once the others are
      // done.
      result = kSubstanceOutOfMemory;
      continue;
    }
    std::memcpy(memory, pixels.data(), pixels.size());
    SubstanceTextureResult texture{memory, pixels.size(), static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                                   static_cast<uint8_t>(made.format), static_cast<uint8_t>(mips)};
    // The receiver owns the memory from this call on. With nobody to receive it, it is freed here.
    if (handle->context->completed != nullptr) {
      handle->context->completed(handle, p.uid, p.userData, &texture);
    } else if (handle->context->release != nullptr) {
      handle->context->release(memory);
    } else {
      std::free(memory);
    }
  }
  return result;
}

unsigned substanceHandleFlush(SubstanceHandle* handle) {
  if (handle == nullptr) return kSubstanceInvalidArgument;
  // Every start renders before it returns, so nothing is ever left to flush but what was pushed after it.
  handle->pendingInputs.clear();
  // Input values applied by earlier starts stay in state; only the queued ones are dropped.
  handle->pendingOutputs.clear();
  return kSubstanceOk;
}

unsigned substanceHandleSetMemoryBudget(SubstanceHandle* handle, unsigned, const SubstanceHardResources* settings,
                                        void*, unsigned) {
  if (handle == nullptr || settings == nullptr) return kSubstanceInvalidArgument;
  // Recorded for the getter only; the start measures against kMaxWorkingBytes, not against this
  // budget.
  handle->memoryBudget = settings->memoryBudget;
  return kSubstanceOk;
}

uint64_t substanceHandleGetMemoryBudget(const SubstanceHandle* handle) {
  return handle != nullptr ? handle->memoryBudget : 0;
}

unsigned substanceHandleRelease(SubstanceHandle* handle) {
  if (handle == nullptr) return kSubstanceInvalidArgument;
  delete handle;
  return kSubstanceOk;
}

}  // extern "C"
