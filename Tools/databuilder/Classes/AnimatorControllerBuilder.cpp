// "AnimatorController": name; parameter <name> float|int|bool|trigger [<default>] (repeated, in order);
// clip <file> <local ID> (repeated: the clip list the leaves index); layer <name> <weight> [additive]
// (repeated: each layer plays a state machine of its own); state <name> clip <clip index>, state <name> 1d
// <parameter> (<threshold> <clip index>)..., state <name> 2d <x parameter> <y parameter>
// (<x> <y> <clip index>)... (a simple directional tree) (repeated: a state of the last layer's machine,
// the first its default). Identifiers are the CRC-32 of the names; the name table maps every parameter,
// layer and state name. The constant is made in the controller's own allocator, its stored size is the
// layout a reader gives it. behaviour <state> <file> <local ID> (repeated: a state machine behaviour of
// that state of the last layer, in the order of the lines).
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Kinemo/BlendTreeEvaluation.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/StreamedBytes.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Tools/databuilder/ClassBuilder.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace animator_controller_builder {
namespace {

// The default is held as a float whatever the type. Rebuild cuts it to a whole number for an int,
// so 2.7 becomes 2, and for a bool or trigger it only tests whether the value differs from 0.
struct PendingParameter {
  std::string name;
  uint32_t type;
  float value;
};
// For "1d" x is the threshold and y stays 0, for "2d" both give the position, and for "clip" both
// stay 0. clip is a position in the controller's clip list, not an ID.
struct PendingLeaf {
  float x, y;
  uint32_t clip;
};
// Here x and y are parameter names, not coordinates. Both are empty for "clip", and y is empty for
// "1d".
struct PendingState {
  std::string name;
  std::string kind;  // "clip", "1d" or "2d"
  std::string x, y;
  std::vector<PendingLeaf> leaves;
};
// threshold stays 0 for the modes if and ifnot, which take no number.
struct PendingCondition {
  uint32_t mode;
  std::string parameter;
  float threshold;
};
// from and to are positions in the states of the same layer. The initial values below apply when
// the line names no such option.
struct PendingTransition {
  int32_t from;  // -1: from any state
  uint32_t to;
  float duration;
  float offset = 0;
  // Copied into the constant even when hasExitTime is false; only the exit option sets that flag.
  float exitTime = 0.9f;
  bool hasExitTime = false;
  bool fixed = false;
  uint32_t interruption = kinemo::kInterruptionNone;
  bool ordered = true;
  bool toSelf = false;
  std::vector<PendingCondition> conditions;
};
// state is a position in the layer's states, and the behaviour itself is held by instance ID.
struct PendingBehaviour {
  uint32_t state;
  int32_t instanceID;
};
// Transitions and behaviours refer to states by position, so states may only be appended.
// Inserting or removing one would make those numbers point at other states.
struct PendingLayer {
  std::string name;
  float weight;
  bool additive;
  std::vector<PendingState> states;
  std::vector<PendingTransition> transitions;
  std::vector<PendingBehaviour> behaviours;
};
struct PendingController {
  std::vector<PendingParameter> parameters;
  std::vector<PendingLayer> layers;
};
// Lines arrive one at a time, while the constant needs all of them together. What has been parsed
// is therefore kept per object, and the constant is built again from it.
std::map<const Object*, PendingController> gPending;

// Hashes the bytes of the name without a terminator, so case matters. Parameters, conditions and
// blend trees all go through this function, which is what makes their identifiers agree.
uint32_t Crc(const std::string& text) { return CRC32End(CRC32Update(CRC32Begin(), text.data(), text.size())); }

// Writes the count and the array together so that they cannot disagree. With n equal to 0 the
// array is set to null and null is returned, so callers may only index the result below n.
template <class E>
E* Fill(kinemo::memory::Allocator& allocator, uint32_t& count, kinemo::OffsetPtr<E>& array, uint32_t n) {
  count = n;
  E* elements = n == 0 ? nullptr : kinemo::NewElements<E>(allocator, n);
  array.Set(elements);
  return elements;
}

// Builds the tree of one state. A "clip" state is a single leaf node; the other kinds have the
// blending root at node 0 and their leaves after it, so three leaves give four nodes.
kinemo::BlendTreeConstant* TreeOf(const PendingState& state, kinemo::memory::Allocator& allocator) {
  auto* tree = kinemo::NewDefault<kinemo::BlendTreeConstant>(allocator);
  const bool single = state.kind == "clip";
  const uint32_t nodes = single ? 1 : 1 + static_cast<uint32_t>(state.leaves.size());
  auto* slots = Fill(allocator, tree->m_NodeCount, tree->m_NodeArray, nodes);
  for (uint32_t i = 0; i < nodes; ++i) {
    auto* node = kinemo::NewDefault<kinemo::BlendTreeNodeConstant>(allocator);
    slots[i].Set(node);
    // Every node gets all three data blocks, leaves included. The root's blocks have to exist
    // before the code below writes thresholds or positions through them.
    node->m_Blend1dData.Set(kinemo::NewDefault<kinemo::Blend1dDataConstant>(allocator));
    node->m_Blend2dData.Set(kinemo::NewDefault<kinemo::Blend2dDataConstant>(allocator));
    node->m_BlendDirectData.Set(kinemo::NewDefault<kinemo::BlendDirectDataConstant>(allocator));
    // Without a root, node 0 takes leaf 0. Otherwise node i takes leaf i - 1, and the root keeps
    // its default clip ID.
    if (single || i > 0) {
      node->m_ClipID = state.leaves[single ? 0 : i - 1].clip;
      node->m_Duration = 1;
    }
  }
  // The only node is already a complete leaf, so there are no children or blend parameters to fill
  // in.
  if (single) return tree;
  kinemo::BlendTreeNodeConstant& root = *slots[0];
  const uint32_t children = nodes - 1;
  uint32_t* indices = Fill(allocator, root.m_ChildCount, root.m_ChildIndices, children);
  // Children are node positions, shifted by one because the root is node 0: three leaves give 1,
  // 2, 3.
  for (uint32_t k = 0; k < children; ++k) indices[k] = k + 1;
  // The parameter is stored as the hash of its name, which equals the ID Rebuild gives that
  // parameter's entry. The parameter line may therefore come after the state line.
  root.m_BlendEventID = Crc(state.x);
  if (state.kind == "1d") {
    root.m_BlendType = kinemo::kBlend1d;
    float* thresholds = Fill(allocator, root.m_Blend1dData->m_ChildCount, root.m_Blend1dData->m_ChildThresholdArray, children);
    // thresholds[k] belongs to the child in indices[k], so both arrays have to keep the order of
    // the leaves.
    for (uint32_t k = 0; k < children; ++k) thresholds[k] = state.leaves[k].x;
  } else {
    root.m_BlendType = kinemo::kBlendSimpleDirectional2d;
    root.m_BlendEventYID = Crc(state.y);
    Vector2f* positions = Fill(allocator, root.m_Blend2dData->m_ChildCount, root.m_Blend2dData->m_ChildPositionArray, children);
    for (uint32_t k = 0; k < children; ++k) positions[k] = Vector2f{state.leaves[k].x, state.leaves[k].y};
  }
  return tree;
}

// Copies a parsed transition into its constant. The destination is already a state position, so
// only the condition parameters still need hashing.
void FillTransition(const PendingTransition& pending, kinemo::TransitionConstant& transition,
                    kinemo::memory::Allocator& allocator) {
  const uint32_t count = static_cast<uint32_t>(pending.conditions.size());
  auto* slots = Fill(allocator, transition.m_ConditionConstantCount, transition.m_ConditionConstantArray, count);
  for (uint32_t c = 0; c < count; ++c) {
    auto* condition = kinemo::NewDefault<kinemo::ConditionConstant>(allocator);
    condition->m_ConditionMode = pending.conditions[c].mode;
    condition->m_EventID = Crc(pending.conditions[c].parameter);
    condition->m_EventThreshold = pending.conditions[c].threshold;
    slots[c].Set(condition);
  }
  transition.m_DestinationState = pending.to;
  transition.m_TransitionDuration = pending.duration;
  transition.m_TransitionOffset = pending.offset;
  transition.m_ExitTime = pending.exitTime;
  transition.m_HasExitTime = pending.hasExitTime;
  transition.m_HasFixedDuration = pending.fixed;
  transition.m_InterruptionSource = pending.interruption;
  transition.m_OrderedInterruption = pending.ordered;
  transition.m_CanTransitionToSelf = pending.toSelf;
}

// The transitions from one state (-1: any state), in the order written.
void FillTransitions(const PendingLayer& layer, int32_t from, uint32_t& count,
                     kinemo::OffsetPtr<kinemo::OffsetPtr<kinemo::TransitionConstant>>& array,
                     kinemo::memory::Allocator& allocator) {
  // Holds pointers into layer.transitions, which is const here and does not change while they are
  // in use. A state without transitions gets a count of 0 and a null array.
  std::vector<const PendingTransition*> chosen;
  for (const PendingTransition& transition : layer.transitions)
    if (transition.from == from) chosen.push_back(&transition);
  auto* slots = Fill(allocator, count, array, static_cast<uint32_t>(chosen.size()));
  for (size_t t = 0; t < chosen.size(); ++t) {
    auto* transition = kinemo::NewDefault<kinemo::TransitionConstant>(allocator);
    FillTransition(*chosen[t], *transition, allocator);
    slots[t].Set(transition);
  }
}

// Builds the state machine of one layer. States keep their parsed positions, because each
// transition's m_DestinationState is such a position.
kinemo::StateMachineConstant* MachineOf(const PendingLayer& layer, kinemo::memory::Allocator& allocator) {
  auto* machine = kinemo::NewDefault<kinemo::StateMachineConstant>(allocator);
  machine->m_MotionSetCount = 1;
  const uint32_t count = static_cast<uint32_t>(layer.states.size());
  auto* slots = Fill(allocator, machine->m_StateConstantCount, machine->m_StateConstantArray, count);
  for (uint32_t s = 0; s < count; ++s) {
    const PendingState& pending = layer.states[s];
    auto* state = kinemo::NewDefault<kinemo::StateConstant>(allocator);
    slots[s].Set(state);
    // The machine has one motion set, so each state has one index entry, and its value 0 selects
    // the only tree placed in the array below.
    int32_t* index = Fill(allocator, state->m_MotionSetCount, state->m_BlendTreeConstantIndexArray, 1);
    index[0] = 0;
    auto* trees = Fill(allocator, state->m_BlendTreeCount, state->m_BlendTreeConstantArray, 1);
    trees[0].Set(TreeOf(pending, allocator));
    // The three identifiers hash different strings. For state "Run" in layer "Base" they are
    // "Run", "Base.Run" and "Base/Run". RebuildBehaviours builds its keys from the last form, so
    // the two must change together.
    state->m_NameID = Crc(pending.name);
    state->m_PathID = Crc(layer.name + "." + pending.name);
    state->m_FullPathID = Crc(layer.name + "/" + pending.name);
    // Takes only the transitions whose source is this state. Those marked -1 are left for the
    // machine's own list after the loop.
    FillTransitions(layer, static_cast<int32_t>(s), state->m_TransitionConstantCount, state->m_TransitionConstantArray,
                    allocator);
  }
  FillTransitions(layer, -1, machine->m_AnyStateTransitionConstantCount, machine->m_AnyStateTransitionConstantArray,
                  allocator);
  return machine;
}

// The bytes a reader's chained allocator gives the stored constant, counted by reading it back.
uint32_t LayoutSize(kinemo::ControllerConstant& constant, kinemo::memory::Allocator& allocator) {
  // The constant is first written to a byte stream, using the allocator it was built in.
  std::vector<uint8_t> bytes = StreamedBytes(0, [&](StreamedWriter& writer) {
    kinemo::SetConstantAllocator(writer, &allocator);
    writer.Transfer(constant, "m_Controller");
  });
  uint8_t* block = bytes.data();
  // Presents the stream as a single block covering all its bytes. The cache reads from that
  // memory, so bytes has to outlive the reading below.
  MemoryCacherReadBlocks cache(&block, static_cast<int32_t>(bytes.size()), bytes.size());
  kinemo::memory::ChainedAllocator measure;
  // The room is reserved up front, as a multiple of the stream's size plus 4096 bytes. The result
  // is a difference of two addresses, which only makes sense if everything read lies in one
  // continuous block.
  measure.Reserve(kinemo::kMaximumLayoutBytesPerStreamByte * bytes.size() + 4096);
  // An allocation of size 0 with alignment 16 marks where measuring starts.
  const uint8_t* start = static_cast<const uint8_t*>(measure.Allocate(0, 16));
  StreamedReader reader(0, kMemTempAlloc);
  // Has to be set before the transfer, so that what the reader allocates for the constant is taken
  // from measure and counted.
  kinemo::SetConstantAllocator(reader, &measure);
  reader.GetCachedReader().InitRead(cache, 0, bytes.size());
  // The top-level constant is allocated after start was taken, so its own size is part of the
  // result.
  auto* read = kinemo::NewDefault<kinemo::ControllerConstant>(measure);
  reader.Transfer(*read, "m_Controller");
  reader.GetCachedReader().End();
  return static_cast<uint32_t>(measure.Cursor() - start);
}

// Builds a new constant from everything parsed so far and hands it to the controller. Nothing is
// patched in place, so the result depends only on the pending lines and not on which of them came
// last.
void Rebuild(AnimatorController& controller, const PendingController& pending) {
  kinemo::memory::ChainedAllocator& allocator = controller.GetAllocator();
  auto* constant = kinemo::NewDefault<kinemo::ControllerConstant>(allocator);
  const uint32_t layers = static_cast<uint32_t>(pending.layers.size());
  auto* layerSlots = Fill(allocator, constant->m_LayerCount, constant->m_LayerArray, layers);
  // There is one machine per layer in the same order, which is why the layer's number also serves
  // as its m_StateMachineIndex.
  auto* machineSlots = Fill(allocator, constant->m_StateMachineCount, constant->m_StateMachineArray, layers);
  for (uint32_t l = 0; l < layers; ++l) {
    auto* layer = kinemo::NewDefault<kinemo::LayerConstant>(allocator);
    layer->m_SkeletonMask.Set(kinemo::NewDefault<kinemo::SkeletonMask>(allocator));
    layer->m_StateMachineIndex = l;
    layer->m_DefaultWeight = pending.layers[l].weight;
    layer->m_LayerBlendingMode = pending.layers[l].additive ? kinemo::kLayerBlendingAdditive : kinemo::kLayerBlendingOverride;
    layerSlots[l].Set(layer);
    machineSlots[l].Set(MachineOf(pending.layers[l], allocator));
  }
  auto* values = kinemo::NewDefault<kinemo::ValueArrayConstant>(allocator);
  kinemo::ValueConstant* entries =
      Fill(allocator, values->m_Count, values->m_ValueArray, static_cast<uint32_t>(pending.parameters.size()));
  // Counts the next free position for each kind of storage; a missing key starts at 0. Parameters
  // float, bool, float, trigger get the positions 0, 0, 1, 1, because bools and triggers share one
  // storage.
  std::map<char, uint32_t> next;
  for (size_t k = 0; k < pending.parameters.size(); ++k) {
    const uint32_t type = pending.parameters[k].type;
    const char storage = type == kinemo::kFloatType ? 'f' : type == kinemo::kIntType ? 'i' : 'b';
    entries[k] = kinemo::ValueConstant{Crc(pending.parameters[k].name), 0, type, next[storage]++};
  }
  constant->m_Values.Set(values);
  // Called once the entries carry their types and positions, since the loop below writes the
  // defaults at those positions.
  kinemo::ValueArray* defaults = kinemo::CreateValueArray(values, allocator);
  for (size_t k = 0; k < pending.parameters.size(); ++k) {
    const PendingParameter& parameter = pending.parameters[k];
    // The position counts within the parameter's own storage and is not k. In the order float,
    // bool, float the third parameter has k = 2 but goes to m_FloatValues[1].
    const uint32_t index = entries[k].m_Index;
    if (parameter.type == kinemo::kFloatType)
      defaults->m_FloatValues[index] = parameter.value;
    else if (parameter.type == kinemo::kIntType)
      defaults->m_IntValues[index] = static_cast<int32_t>(parameter.value);
    else
      defaults->m_BoolValues[index] = parameter.value != 0;
  }
  constant->m_DefaultValues.Set(defaults);
  // LayoutSize writes out and reads back the whole constant, so layers, machines, values and
  // defaults must all be attached before this call.
  controller.SetControllerConstant(constant, LayoutSize(*constant, allocator));
  AnimatorController::NameTable& names = controller.GetNameTable();
  names.clear();
  for (const PendingParameter& parameter : pending.parameters) names.emplace(Crc(parameter.name), EngineString(parameter.name.c_str()));
  for (const PendingLayer& layer : pending.layers) {
    names.emplace(Crc(layer.name), EngineString(layer.name.c_str()));
    // States are entered under the hash of the bare name, the same as m_NameID. The path
    // identifiers get no entry.
    for (const PendingState& state : layer.states) names.emplace(Crc(state.name), EngineString(state.name.c_str()));
  }
}

// The behaviour list holds each behaviour once; a state's range lists its behaviours in the order of
// their lines. Ranges are keyed by the state's full path and its layer, sorted as readers expect.
void RebuildBehaviours(AnimatorController& controller, const PendingController& pending) {
  BehaviourReferences& list = controller.GetBehaviourReferences();
  kinemo::StateMachineBehaviourVectorDescription& description = controller.GetBehaviourDescription();
  // All three outputs are emptied first because this runs again for every behaviour line;
  // otherwise earlier behaviours would be listed repeatedly.
  list.clear();
  description.m_StateMachineBehaviourRanges.clear();
  description.m_StateMachineBehaviourIndices.clear();
  // Runs parallel to indices: ranges[k] holds the key of a state and indices[k] its behaviours.
  std::vector<kinemo::StateKeyRange> ranges;
  std::vector<std::vector<uint32_t>> indices;
  for (size_t l = 0; l < pending.layers.size(); ++l) {
    const PendingLayer& layer = pending.layers[l];
    for (uint32_t s = 0; s < layer.states.size(); ++s) {
      std::vector<uint32_t> listed;
      for (const PendingBehaviour& behaviour : layer.behaviours) {
        if (behaviour.state != s) continue;
        // Looks for the behaviour among those already listed and appends it only if it is new. A
        // behaviour used by two states has one list entry, and both states store its position.
        uint32_t index = 0;
        while (index < list.size() && list[index].GetInstanceID() != behaviour.instanceID) ++index;
        if (index == list.size()) list.push_back(PPtr<MonoBehaviour>(behaviour.instanceID));
        listed.push_back(index);
      }
      // A state without behaviours gets no range at all, rather than an empty one.
      if (listed.empty()) continue;
      kinemo::StateKeyRange range;
      // The key hashes the same string as the state's m_FullPathID, joined with "/", and adds the
      // layer's number.
      range.key = {Crc(layer.name + "/" + layer.states[s].name), static_cast<int32_t>(l)};
      ranges.push_back(range);
      indices.push_back(listed);
    }
  }
  // Positions are sorted instead of the ranges themselves, so that each range stays paired with
  // its entry in indices.
  std::vector<size_t> order(ranges.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ranges[a].key < ranges[b].key; });
  for (size_t k : order) {
    kinemo::StateKeyRange range = ranges[k];
    // The start is the number of indices written so far, so it has to be read before this state's
    // indices are appended. Two states with 2 and 1 behaviours get start and count 0, 2 and then
    // 2, 1.
    range.range = {static_cast<uint32_t>(description.m_StateMachineBehaviourIndices.size()),
                   static_cast<uint32_t>(indices[k].size())};
    for (uint32_t index : indices[k]) description.m_StateMachineBehaviourIndices.push_back(index);
    description.m_StateMachineBehaviourRanges.push_back(range);
  }
}

// Fills state from one line. On failure it may be partly filled, and the caller then drops it.
bool ParseState(const Property& property, BuildContext& context, PendingState& state) {
  const std::vector<std::string>& v = property.values;
  if (v.size() < 3) {
    context.Error(property.line, "'state' takes a name, a kind and its leaves");
    return false;
  }
  state.name = v[0];
  state.kind = v[1];
  // first is the position of the first leaf value and stride the number of values per leaf. The
  // clip index comes last in each leaf.
  size_t first = 0, stride = 0;
  if (state.kind == "clip") {
    first = 2;
    stride = 1;
  } else if (state.kind == "1d") {
    state.x = v[2];
    first = 3;
    stride = 2;
  } else if (state.kind == "2d" && v.size() >= 4) {
    state.x = v[2];
    state.y = v[3];
    first = 4;
    stride = 3;
  } else {
    context.Error(property.line, "a state is 'clip', '1d' or '2d'");
    return false;
  }
  // For "Move 1d Speed 0 0 1.5 1" there are 7 values and first is 3, so 4 remain and make two
  // leaves of 2. A stride of 1 divides every count, so "clip" needs its own test for exactly one
  // leaf.
  if (v.size() <= first || (v.size() - first) % stride != 0 || (state.kind == "clip" && v.size() != 3)) {
    context.Error(property.line, "'state " + state.kind + "' has an incomplete leaf");
    return false;
  }
  for (size_t k = first; k < v.size(); k += stride) {
    PendingLeaf leaf{0, 0, 0};
    int64_t clip = 0;
    // The stride stands for the kind here: from 2 on a leaf has an x, and only at 3 does it have a
    // y.
    if (stride >= 2 && !ParseFloat(property, context, k, &leaf.x)) return false;
    if (stride == 3 && !ParseFloat(property, context, k + 1, &leaf.y)) return false;
    // The clip index is wrapped in a property of its own, because ParseInteger takes no value
    // position the way ParseFloat does. The line number is kept for messages.
    Property clipValue{property.key, {v[k + stride - 1]}, property.line};
    // The index is held to 0 to 65535 but not compared with the clip list, so a state may be
    // written before its clips.
    if (!ParseInteger(clipValue, context, 0, 0xFFFF, &clip)) return false;
    leaf.clip = static_cast<uint32_t>(clip);
    state.leaves.push_back(leaf);
  }
  return true;
}

// Returns the first state with exactly this name, or -1. Since -1 also means "any state" in
// PendingTransition, callers have to test for it before storing the result.
int32_t StateIndex(const PendingLayer& layer, const std::string& name) {
  for (size_t s = 0; s < layer.states.size(); ++s)
    if (layer.states[s].name == name) return static_cast<int32_t>(s);
  return -1;
}

// Parses a "transition" or "any" line. States are looked up in the layer as it stands, so both
// ends must already have been named.
bool ParseTransition(const Property& property, BuildContext& context, const PendingLayer& layer,
                     PendingTransition& transition) {
  const std::vector<std::string>& v = property.values;
  const bool any = property.key == "any";
  // Position of the destination. In "transition Idle Run 0.25" it is 1, after the source; in "any
  // Run 0.25" it is 0. The duration follows it directly.
  const size_t first = any ? 0 : 1;
  if (v.size() < first + 2) {
    context.Error(property.line, "'" + property.key + "' takes " + (any ? "" : "a source state, ") +
                                     "a destination state and a duration");
    return false;
  }
  transition.from = any ? -1 : StateIndex(layer, v[0]);
  const int32_t to = StateIndex(layer, v[first]);
  // A source of -1 is an error only for "transition"; for "any" it is the intended value. The
  // destination always has to exist, and this makes the cast to unsigned below valid.
  if ((!any && transition.from < 0) || to < 0) {
    context.Error(property.line, "a transition joins states of its layer named before it");
    return false;
  }
  transition.to = static_cast<uint32_t>(to);
  if (!ParseFloat(property, context, first + 1, &transition.duration)) return false;
  const std::map<std::string, uint32_t> interruptions = {
      {"none", kinemo::kInterruptionNone},
      {"source", kinemo::kInterruptionSource},
      {"destination", kinemo::kInterruptionDestination},
      {"source-destination", kinemo::kInterruptionSourceThenDestination},
      {"destination-source", kinemo::kInterruptionDestinationThenSource}};
  const std::map<std::string, uint32_t> modes = {
      {"if", kinemo::kConditionIf},           {"ifnot", kinemo::kConditionIfNot},
      {"greater", kinemo::kConditionGreater}, {"less", kinemo::kConditionLess},
      {"equals", kinemo::kConditionEquals},   {"notequal", kinemo::kConditionNotEqual}};
  // Each branch moves k past the values it uses, and the loop then steps to the next option. An
  // option with too few values fails its own condition and ends in the error branch.
  for (size_t k = first + 2; k < v.size(); ++k) {
    const std::string& option = v[k];
    if (option == "fixed") {
      transition.fixed = true;
    } else if (option == "unordered") {
      transition.ordered = false;
    } else if (option == "self") {
      transition.toSelf = true;
    } else if ((option == "exit" || option == "offset") && k + 1 < v.size()) {
      float* target = option == "exit" ? &transition.exitTime : &transition.offset;
      if (!ParseFloat(property, context, ++k, target)) return false;
      // Giving an exit time also switches it on, while an offset has no such flag.
      if (option == "exit") transition.hasExitTime = true;
    } else if (option == "interrupt" && k + 1 < v.size() && interruptions.count(v[k + 1]) != 0) {
      transition.interruption = interruptions.at(v[++k]);
    } else if (option == "when" && k + 2 < v.size() && modes.count(v[k + 2]) != 0) {
      // In "when Speed greater 0.5" k starts at "when", and adding 2 puts it on "greater". The
      // next step reads 0.5 as the threshold. "when Jump if" ends on the mode, so the next word is
      // a new option.
      PendingCondition condition{modes.at(v[k + 2]), v[k + 1], 0};
      k += 2;
      const bool compares = condition.mode != kinemo::kConditionIf && condition.mode != kinemo::kConditionIfNot;
      if (compares) {
        if (k + 1 >= v.size()) {
          context.Error(property.line, "a comparison takes a threshold");
          return false;
        }
        if (!ParseFloat(property, context, ++k, &condition.threshold)) return false;
      }
      // Each "when" adds another condition, kept in the order written.
      transition.conditions.push_back(condition);
    } else {
      context.Error(property.line, "a transition option is fixed, exit <time>, offset <time>, interrupt <source>, "
                                   "unordered, self or when <parameter> <mode> [<threshold>]");
      return false;
    }
  }
  return true;
}

// Handles one property line. New parameters, layers, states and transitions are parsed into local
// values and stored only on success, so a refused line leaves the pending lists as they were.
bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& controller = static_cast<AnimatorController&>(object);
  // The first line for an object creates its empty record here.
  PendingController& pending = gPending[&object];
  const std::vector<std::string>& v = property.values;
  if (property.key == "name") {
    if (!SingleValue(property, context)) return false;
    controller.SetName(v[0].c_str());
    return true;
  }
  if (property.key == "clip") {
    if (v.size() != 2) {
      context.Error(property.line, "'clip' takes a file and a local ID");
      return false;
    }
    // An instance ID of 0 means that the reference could not be resolved.
    const int32_t clip = context.ReferenceTo(v[0], v[1], property.line);
    if (clip == 0) return false;
    // Clips go straight into the controller, and their order gives the numbers that leaves use.
    // Repeated clips are not merged, since that would shift the numbers after them.
    controller.GetClipReferences().push_back(PPtr<AnimationClip>(clip));
  } else if (property.key == "parameter") {
    const std::map<std::string, uint32_t> types = {
        {"float", kinemo::kFloatType}, {"int", kinemo::kIntType}, {"bool", kinemo::kBoolType}, {"trigger", kinemo::kTriggerType}};
    if (v.size() < 2 || v.size() > 3 || types.count(v[1]) == 0) {
      context.Error(property.line, "'parameter' takes a name, float, int, bool or trigger, and a default");
      return false;
    }
    PendingParameter parameter{v[0], types.at(v[1]), 0};
    if (v.size() == 3 && !ParseFloat(property, context, 2, &parameter.value)) return false;
    pending.parameters.push_back(parameter);
  } else if (property.key == "layer") {
    // The name is read before the number of values is checked, so an empty line needs its own
    // guard.
    PendingLayer layer{v.empty() ? std::string() : v[0], 0, false, {}, {}, {}};
    if (v.size() < 2 || v.size() > 3 || (v.size() == 3 && v[2] != "additive")) {
      context.Error(property.line, "'layer' takes a name, a weight and maybe 'additive'");
      return false;
    }
    if (!ParseFloat(property, context, 1, &layer.weight)) return false;
    layer.additive = v.size() == 3;
    pending.layers.push_back(layer);
  } else if (property.key == "state") {
    if (pending.layers.empty()) {
      context.Error(property.line, "a state belongs to a layer named before it");
      return false;
    }
    PendingState state;
    if (!ParseState(property, context, state)) return false;
    // States, transitions and behaviours go to the last layer, so a new "layer" line closes the
    // one before it.
    pending.layers.back().states.push_back(state);
  } else if (property.key == "transition" || property.key == "any") {
    if (pending.layers.empty()) {
      context.Error(property.line, "a transition belongs to a layer named before it");
      return false;
    }
    PendingTransition transition;
    if (!ParseTransition(property, context, pending.layers.back(), transition)) return false;
    pending.layers.back().transitions.push_back(transition);
  } else if (property.key == "behaviour") {
    if (pending.layers.empty() || v.size() != 3) {
      context.Error(property.line, "'behaviour' takes a state of the last layer, a file and a local ID");
      return false;
    }
    const int32_t state = StateIndex(pending.layers.back(), v[0]);
    if (state < 0) {
      context.Error(property.line, "a behaviour belongs to a state of its layer named before it");
      return false;
    }
    // The state name is taken off first, leaving just the file and local ID, the form in which the
    // Animator's references are passed too.
    const MonoBehaviour* behaviour =
        ReferencedObject<MonoBehaviour>(Property{property.key, {v[1], v[2]}, property.line}, context, "MonoBehaviour");
    if (behaviour == nullptr) return false;
    pending.layers.back().behaviours.push_back(PendingBehaviour{static_cast<uint32_t>(state), behaviour->GetInstanceID()});
    // Only the behaviour data is rebuilt, as the constant holds none of it. Later lines merely
    // append layers and states, so the keys and layer numbers stored here remain valid.
    RebuildBehaviours(controller, pending);
    return true;
  } else {
    context.Error(property.line, "AnimatorController has no property '" + property.key + "'");
    return false;
  }
  // Reached after each accepted clip, parameter, layer, state or transition, so the controller
  // matches the lines read so far without a closing step. Names and behaviours return earlier
  // because they are not in the constant.
  Rebuild(controller, pending);
  return true;
}

// Unlike the Animator's builder, this one is given no Prepare function.
const ClassBuilder kBuilder{"AnimatorController", kClassIDAnimatorController, &Apply};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace animator_controller_builder
}  // namespace databuilder
