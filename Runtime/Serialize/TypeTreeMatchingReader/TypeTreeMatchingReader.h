#pragma once
// The reader for data stored under an older layout. The file keeps that layout as a TypeTree; the
// class's transfer function runs as usual, and for every field it names the reader looks the field up
// among the stored node's children (by name, or by a former name from RenamedFieldTable), computes
// where its bytes lie, and answers whether to read it there, descend into it, convert it from another
// stored type, or leave it alone because the old layout lacks it. Nothing is read sequentially: every
// value is fetched at a computed absolute position.
//
// Stored trees and data are outside input. Every read is confined to the object's stored byte range
// (reads outside it yield zeros and report the file as corrupted, once); a stored count whose elements
// cannot fit in the bytes after it is reported the same way and taken as 0, before anything is
// allocated or looped over. After such a failure DidFail() is true and the object is not whole.
//
// The reader's parts, one file each in this folder: the name look-up (FieldLookup.cpp), the element
// replay of placed containers (ElementReplay.h, .cpp), the recording of a whole object's lookups and
// its flat plan on the stored tree (LookupRecording.h, PlanRecording.cpp) and their replay by later
// objects of the class (PlanReplay.h, .cpp); reads at stored positions, counts and the rest of the
// transfer interface stay in TypeTreeMatchingReader.cpp.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TransferReferenceHooks.h"
#include "Runtime/Serialize/TransferTraits.h"
#include "Runtime/Serialize/TypeConversion.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/LookupRecording.h"

class TypeTreeMatchingReader : public TransferBase {
 public:
  TypeTreeMatchingReader();
  ~TypeTreeMatchingReader();
  TypeTreeMatchingReader(const TypeTreeMatchingReader&) = delete;
  TypeTreeMatchingReader& operator=(const TypeTreeMatchingReader&) = delete;

  static constexpr bool IsReading() { return true; }
  static constexpr bool IsWriting() { return false; }

  // Stores the stored root and the object's range [basePosition, basePosition + storedSize); the caller
  // opens the returned block reader on that range. Once the block reader has ended, the reader may be
  // opened again on another object (under any tree, of any class): it then reads as a new one would.
  CachedBlockReader& Init(TypeTreeIterator storedRoot, int64_t basePosition, int64_t storedSize, uint32_t flags,
                          MemLabel label);
  // Whoever takes the block reader may move it to another block: a replayed element then stops reading
  // from the one it found locked.
  CachedBlockReader& GetCachedReader() {
    if (m_PlanStep != nullptr) LeavePlan();
    SyncCursor();
    m_Replay.bytes = nullptr;
    m_ObjectBytes = nullptr;
    return m_Cache;
  }
  // A read left the range or a stored count did not fit.
  bool DidFail() const { return m_Cache.IsOutOfBounds(); }

  // What was found (FieldMatch); the field is open unless it is kFieldNotStored.
  // The replayed elements of a container stay inline; the rest is out of line. (Either replay is off
  // while the other runs: the object's pauses for a container's elements.)
  FieldMatch BeginTransfer(const char* name, const char* typeName, TypeConverter* converter, bool acceptAnyType) {
    // A plan runs only with the element replay off, which is asked first so that elements pay nothing.
    if (m_Replay.mode == Replay::kReplaying) {
      const int32_t replayed = ReplayStep(name, typeName, converter, acceptAnyType);
      if (replayed != kNotReplayed) return static_cast<FieldMatch>(replayed);
    } else if (m_PlanStep != nullptr) {
      const int32_t planned = PlanOpen(name, typeName, converter, acceptAnyType);
      if (planned != kNotReplayed) return static_cast<FieldMatch>(planned);
    } else if (m_Layout.mode == Layout::kReplaying) {
      int64_t position = 0;
      const TypeTreeLookupRecording::Step* step =
          QuickLayoutStep(name, typeName, converter != nullptr, acceptAnyType, true, position);
      if (step != nullptr) {
        m_DidReadLastField = false;
        if (converter != nullptr) *converter = step->converter;
        if (step->result != kFieldNotStored) {
          const TypeTree* tree = TopField().node.Tree();
          PushField(TypeTreeIterator(tree, step->match), typeName, position,
                    step->firstChild == TypeTreeLookupRecording::kNoNode ? TypeTreeIterator()
                                                                          : TypeTreeIterator(tree, step->firstChild));
        }
        return step->result;
      }
    }
    return BeginTransferOutOfLine(name, typeName, converter, acceptAnyType);
  }
  [[gnu::always_inline]] void EndTransfer() {
    if (m_PlanStep != nullptr && PlanClose()) return;
    if (m_Layout.mode == Layout::kRecording) RecordPlanClose();
    if (!m_Fields.empty()) m_Fields.pop_back();
    m_DidReadLastField = true;
    if (m_Fields.empty() && m_Layout.mode != Layout::kOff) FinishLayout();
  }
  // False when the array is not stored. count keeps its value when "size" is not stored.
  bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& count) {
    if (m_PlanStep != nullptr && PlanArray(name, typeName, count)) return true;
    return BeginArrayTransferOutOfLine(name, typeName, count);
  }
  void EndArrayTransfer() {
    if (m_PlanStep != nullptr && PlanCloseArray()) return;
    EndArrayTransferOutOfLine();
  }

  void SetVersion(int version);
  bool IsCurrentVersion() const;
  bool IsOldVersion(int version) const;
  bool IsStoredVersionAtMost(int version) const;
  bool DidReadLastField() const { return m_DidReadLastField; }
  // Replaces the class name of the open field, used for former-name lookups of its children.
  void SetCurrentTypeName(const char* typeName);

  // Every field is read at its recorded position, so padding needs no handling here.
  void Align() {}

  template <class T>
  void Transfer(T& data, const char* name = nullptr, uint32_t metaFlags = 0) {
    (void)metaFlags;
    if constexpr (TransferKindOf<T> == TransferKind::Plain) {
      // The replays' own paths first, each inline; the rest out of line, so that an element's fields
      // pay for nothing they do not use.
      if (m_Replay.mode == Replay::kReplaying) {
        if (ReplayPlainField(data, name)) return;
        TransferByLookup(data, name);
        return;
      }
      if (m_PlanStep != nullptr && PlanPlain(data, name)) return;
      TransferPlainRecorded(data, name);
    } else {
      TransferByLookup(data, name);
    }
  }

  // The plain value of the open field, at its stored position.
  template <class T>
  void TransferBasicData(T& data) {
    if (m_PlanStep != nullptr) LeavePlan();
    ReadPlainAt(data, m_Fields.back().position);
  }

  void TransferTypeless(uint32_t& byteCount, const char* name = nullptr, uint32_t metaFlags = 0);
  void TransferTypelessData(uint32_t byteCount, void* destination);
  void TransferStreamingInfo(const char* name, StreamingInfo& info);

  template <MemLabel Label>
  void TransferString(LabelledString<Label>& text) {
    int32_t count = static_cast<int32_t>(text.size());
    if (!BeginArrayTransfer("Array", "Array", count)) return;
    text.resize(static_cast<size_t>(count));
    if (count > 0)
      ReadElements<char>(count, text.data(), [&](int32_t k, bool placed) {
        char& c = text[static_cast<size_t>(k)];
        if (placed)
          ReadBody(c);
        else
          Transfer(c, "data");
      });
    EndArrayTransfer();
  }

  // A converter's stored value: width bytes, unreversed, at the position of the field matched last; answers
  // whether the data is byte-swapped.
  static bool ReadStoredBytesForConverter(TypeTreeMatchingReader& reader, void* bytes, int width);

  // Absolute position of the open field's stored data.
  int64_t GetCurrentPosition() const {
    if (m_PlanStep != nullptr) return m_PlanFrames[m_PlanDepth - 1].position;
    return m_Fields.empty() ? m_Base : m_Fields.back().position;
  }

 private:
  friend struct TransferDispatch;

  struct FieldEntry {
    TypeTreeIterator node;
    const char* typeName;
    int64_t position;
    int32_t expectedVersion;
    TypeTreeIterator searchNode;
    int64_t searchPosition;
  };
  struct ArrayEntry {
    int32_t elementIndex;
    int64_t cachedPosition;
    int32_t cachedIndex;
    size_t arrayNode;  // the stored array the entry walks, so element placement never uses another's
  };
  // What the replays answer when they do not answer a call (any other answer is a FieldMatch).
  static constexpr int32_t kNotReplayed = 0x7fffffff;
  // The element node's name, one address wherever containers are read, so its recorded lookups match.
  static constexpr char kElementName[] = "data";

  // ---- The name look-up (FieldLookup.cpp)
  FieldMatch BeginTransferOutOfLine(const char* name, const char* typeName, TypeConverter* converter,
                                    bool acceptAnyType);
  FieldMatch LookUpField(const char* name, const char* typeName, TypeConverter* converter, bool acceptAnyType);
  // Element i of an open array lies after i elements: places position (the element node's) there and
  // counts the element, when parent is the array the innermost array entry walks.
  int64_t PlaceArrayElement(const FieldEntry& parent, TypeTreeIterator match, int64_t position);

  // ---- The element replay (ElementReplay.h, ElementReplay.cpp)
  // The lookups of one element of an array whose stored elements have a fixed size and no padding,
  // recorded on the first element and replayed on the others. Inside such an element every position is
  // its start plus a constant, and a lookup depends only on the calls before it in the element, so an
  // element that makes the same calls (the same name and type strings, at the same depth) gets the same
  // answers at shifted positions. A call that differs ends the replay for that element and the lookups
  // answer the rest of it.
  struct ReplayedLookup {
    const char* name;
    const char* typeName;
    bool acceptAnyType;
    bool wantsConverter;
    FieldMatch result;
    TypeConverter converter;
    size_t depth;  // fields open before the call
    // The opened field, unless result is kFieldNotStored. The parents' search state is left as it is:
    // any node with its own position is a valid place for a lookup to start, so a lookup after a replay
    // stays right.
    TypeTreeIterator node;
    TypeTreeIterator firstChild;
    int64_t position;
  };
  struct Replay {
    enum Mode { kOff, kRecording, kReplaying };
    Mode mode = kOff;
    bool usable = false;  // the recording may be replayed
    size_t cursor = 0;
    int64_t base = 0;  // start of the element recorded or replayed; positions are kept relative to it
    // The replayed element's stored bytes when they all lie in range and in the locked block, else null.
    const uint8_t* bytes = nullptr;
    int64_t size = 0;
    dynamic_array<ReplayedLookup> steps;
    explicit Replay(MemLabel label) : steps(label) {}
  };
  void RecordStep(const char* name, const char* typeName, TypeConverter* converter, bool acceptAnyType,
                  FieldMatch result);
  int32_t ReplayStep(const char* name, const char* typeName, TypeConverter* converter, bool acceptAnyType);
  // A plain field of a replayed element, read without opening its entry: nothing runs between its
  // opening and closing, so only what both leave behind is done. Calls the replay does not answer this
  // way (another path, a conversion) go through BeginTransfer.
  template <class T>
  [[gnu::always_inline]] bool ReplayPlainField(T& data, const char* name);
  // Something the recording cannot reproduce happened inside the element (a renamed type, a nested
  // array): the recording is dropped and the lookups do the work.
  void AbandonReplay();

  // ---- Whole-object recordings (LookupRecording.h, PlanRecording.cpp; replayed in PlanReplay.h, .cpp)
  // The lookups of a whole object, remembered per (stored tree, class) on the stored tree and shared by
  // every later object of that class read under it. A lookup's answer depends only on the open field's
  // stored node and search node, the parent's type name when the former-name table was consulted, and
  // the call's strings and flags; each recorded step keeps those and is taken only when all of them are
  // the same (strings by content), so an object that takes another path gets the plain lookup for that
  // call. Positions are never recorded: the stored nodes skipped to reach a match are, and variable-size
  // ones are skipped again over this object's bytes. The elements of a container are left to the
  // element replay above.
  struct Layout {
    enum Mode : uint8_t { kOff, kRecording, kReplaying };
    Mode mode = kOff;
    uint32_t cursor = 0;  // next step expected while replaying
    const TypeTreeLookupRecording* replaying = nullptr;
    TypeTreeLookupRecording* recording = nullptr;  // owned until published
  };
  // Pauses the object's recording or replay while a container's elements are read.
  class LayoutPause {
   public:
    explicit LayoutPause(Layout& layout) : m_Layout(layout), m_Mode(layout.mode) { layout.mode = Layout::kOff; }
    ~LayoutPause() { m_Layout.mode = m_Mode; }
    LayoutPause(const LayoutPause&) = delete;
    LayoutPause& operator=(const LayoutPause&) = delete;

   private:
    Layout& m_Layout;
    Layout::Mode m_Mode;
  };
  // The flat plan of a whole object (TypeTreeLookupRecording::plan). It is recorded on an object whose
  // every lookup found, under its own name and type, the stored node right after the one found before
  // it (or the first child), every skipped node being read whole, with no conversion, no former name and
  // containers of plain elements read as one block. For such a tree each field starts where the one
  // before it ended (aligned as the stored node says), so a later object replays the calls against the
  // plan with one running position, reading from the object's locked bytes, and keeps only one frame
  // per open field (its position and the last field found in it). The moment a call differs from the
  // plan, a read would leave the object's bytes, a count does not fit or anyone asks for the open field,
  // the frames become the field stack the lookups would have built (LeavePlan) and the recorded lookups
  // go on from the matching step: positions, reads and their order stay those of the lookups.
  using PlanStep = TypeTreeLookupRecording::PlanStep;
  struct PlanFrame {
    int64_t position;
    int64_t lastPosition;
    uint32_t openStep;  // kNoNode for the root
    uint32_t lastNode;  // kNoNode while nothing in it was found
  };
  static constexpr uint32_t kPlanMaxDepth = 16;
  // The plan being recorded, on the recording being made.
  struct PlanRecording {
    struct Frame {
      uint32_t node;
      uint32_t lastMatch;
      bool array;
      bool lastComplete;   // the last match's stored length is what the plan steps over
      bool lastReadCount;  // the last match holds a count the plan reads
      bool readCount;
    };
    bool valid = false;
    uint32_t depth = 0;
    uint32_t pending = 0;  // lookups made and not yet taken by a step
    uint32_t swallow = 0;  // closes of fields the plan reads in one step
    // The lookup made last.
    uint32_t parentNode = 0;
    uint32_t searchNode = 0;
    uint32_t match = 0;
    uint32_t layoutIndex = 0;
    FieldMatch result = kFieldNotStored;
    bool lookupFits = false;  // recorded, without former names, its strings fixed
    const char* name = nullptr;
    const char* typeName = nullptr;
    uint8_t call = 0;
    Frame frames[kPlanMaxDepth];
  };

  // Recording.
  FieldMatch RecordLayoutLookUp(const char* name, const char* typeName, TypeConverter* converter, bool acceptAnyType);
  void RecordLayoutStep(const char* name, const char* typeName, TypeConverter* converter, bool acceptAnyType,
                        size_t parentNode, size_t searchNode, const char* parentTypeName, FieldMatch result);
  // Called with the root open: replays the class's recording, or starts one.
  void BeginLayout(const char* classTypeName);
  // Called when the root closes: publishes what was recorded.
  void FinishLayout();
  // Inline: every object's Init and destructor call it.
  void DiscardLayout() {
    if (m_Layout.recording != nullptr) FreeTypeTreeLookupRecordings(m_Layout.recording);
    m_Layout = Layout{};
    m_PlanStep = nullptr;
    m_PlanRecording.valid = false;
  }
  bool TakePlanLookup(uint8_t kind, PlanStep& step);
  // The plan's recorder, fed by the calls of the object being recorded.
  void RecordPlanLookup(uint8_t kind, FieldMatch result);
  void RecordPlanSize(FieldMatch result);
  void RecordPlanElements(size_t elementSize, const char* typeName, bool composite);
  void RecordPlanClose();
  void RecordPlanCloseArray();
  void DropPlanRecording() { m_PlanRecording.valid = false; }
  // Appends a closing step for the open field or array and leaves its frame: the parent's frame.
  PlanRecording::Frame& AppendPlanCloseStep(uint8_t kind, uint32_t node, uint32_t element, int32_t length,
                                            uint8_t flags);

  // Replay.
  int32_t ReplayLayoutStep(const char* name, const char* typeName, TypeConverter* converter, bool acceptAnyType);
  // A plain field's call (a converter wanted, no type but its own accepted): kFieldNotStored, or
  // kFieldStoredVariable or kFieldStoredFixed with its position when found, kNotReplayed when the
  // recording does not answer it unopened (nothing changed then).
  int32_t ReplayLayoutPlainField(const char* name, const char* typeName, int64_t& position);
  // The recorded step at the cursor when it answers this call inline (a conversion only when
  // mayConvert): the cursor moves past it, the open field's search state moves to the match, and position
  // is the match's. Null, with nothing changed, otherwise.
  [[gnu::always_inline]] const TypeTreeLookupRecording::Step* QuickLayoutStep(const char* name, const char* typeName,
                                                                              bool wantsConverter, bool acceptAnyType,
                                                                              bool mayConvert, int64_t& position);
  // Position after the stored nodes the step skips to reach its match, starting at position.
  int64_t SkipRecorded(const TypeTreeLookupRecording::Step& step, int64_t position);
  // The index of the recorded step that answers this call in the state met, the cursor moved past it;
  // or kNoLayoutStep.
  static constexpr uint32_t kNoLayoutStep = UINT32_MAX;
  uint32_t MatchLayoutStep(const char* name, const char* typeName, TypeConverter* converter, bool acceptAnyType);
  // What the step's lookup does to the open field; answers the matched field's position.
  int64_t ApplyLayoutStep(uint32_t step);
  // The same for a recorded element step (its parent an array, its match not the count), with the
  // fixed-size case inline.
  int64_t PlaceRecordedElement(const FieldEntry& parent, uint32_t match, int64_t position);
  static int64_t PlanNext(const PlanStep& step, int64_t position);
  template <class T>
  [[gnu::always_inline]] bool PlanPlain(T& data, const char* name);
  [[gnu::always_inline]] int32_t PlanOpen(const char* name, const char* typeName, TypeConverter* converter,
                                          bool acceptAnyType);
  // False when the root closes (the plan ends) or the close is not the plan's.
  [[gnu::always_inline]] bool PlanClose();
  [[gnu::always_inline]] bool PlanArray(const char* name, const char* typeName, int32_t& count);
  [[gnu::always_inline]] bool PlanCloseArray();
  template <class E>
  [[gnu::always_inline]] bool PlanElements(int32_t count, E* contiguous, bool composite);
  void StartPlan();
  const TypeTreeNode& PlanTopNode() const;
  // Builds the field stack the lookups would have built by now and hands the rest to them.
  void LeavePlan();

  // ---- Reads at stored positions (TypeTreeMatchingReader.cpp)
  // The open field; callers make sure one is open (the stack's own checked access costs every field).
  FieldEntry& TopField() { return m_Fields.data()[m_Fields.size() - 1]; }
  const FieldEntry& TopField() const { return m_Fields.data()[m_Fields.size() - 1]; }
  // Written in place: an entry built aside and copied in is read back before its stores have landed.
  [[gnu::always_inline]] void PushField(TypeTreeIterator node, const char* typeName, int64_t position,
                                        TypeTreeIterator firstChild) {
    const size_t size = m_Fields.size();
    if (__builtin_expect(size == m_Fields.capacity(), 0)) m_Fields.reserve(size * 2);
    m_Fields.resize_uninitialized(size + 1);
    FieldEntry& entry = m_Fields.data()[size];
    entry.node = node;
    entry.typeName = typeName;
    entry.position = position;
    entry.expectedVersion = 1;
    entry.searchNode = firstChild;
    entry.searchPosition = position;
  }
  // Reads straight from the locked block leave the block reader's cursor behind; it is put where the
  // last of them ended before anyone can see it.
  void SyncCursor() {
    if (m_PendingCursor < 0) return;
    uint8_t last;
    m_Cache.ReadAt(last, static_cast<uint64_t>(m_PendingCursor - 1));
    m_PendingCursor = -1;
  }

  bool BeginArrayTransferOutOfLine(const char* name, const char* typeName, int32_t& count);
  void EndArrayTransferOutOfLine();

  // A plain field without a replay running: the recorded lookup inline when it answers, then the lookup.
  template <class T>
  [[gnu::noinline]] void TransferPlainRecorded(T& data, const char* name) {
    if (m_Layout.mode == Layout::kReplaying) {
      // As the element replay: a found plain field is read where the recording places it, unopened.
      int64_t position = 0;
      const TypeTreeLookupRecording::Step* step =
          QuickLayoutStep(name, GetTransferTypeString<T>(), true, false, false, position);
      if (step != nullptr) {
        if (step->result == kFieldNotStored) {
          m_DidReadLastField = false;
          return;
        }
        ReadPlainAt(data, position);
        m_DidReadLastField = true;
        return;
      }
      const int32_t replayed = ReplayLayoutPlainField(name, GetTransferTypeString<T>(), position);
      if (replayed == kFieldNotStored) return;
      if (replayed != kNotReplayed) {
        ReadPlainAt(data, position);
        m_DidReadLastField = true;
        return;
      }
    }
    TransferByLookup(data, name);
  }
  template <class T>
  void TransferByLookup(T& data, const char* name) {
    constexpr bool kPlain = TransferKindOf<T> == TransferKind::Plain;
    TypeConverter converter = nullptr;
    int32_t result = kNotReplayed;
    if constexpr (!kPlain) {
      if (m_PlanStep != nullptr) result = PlanOpen(name, GetTransferTypeString<T>(), &converter, true);
    }
    if (result == kNotReplayed) result = BeginTransfer(name, GetTransferTypeString<T>(), &converter, !kPlain);
    if (m_Layout.mode == Layout::kRecording)
      RecordPlanLookup(kPlain ? TypeTreeLookupRecording::PlanStep::kPlain : TypeTreeLookupRecording::PlanStep::kOpen,
                       static_cast<FieldMatch>(result));
    if (result == kFieldNotStored) return;
    if (result == kFieldStoredAsOtherType) {
      if (converter != nullptr) converter(&data, *this);
    } else {
      ReadBody(data);
    }
    EndTransfer();
  }

  // The value's own read with its node open on top.
  template <class T>
  void ReadBody(T& data) {
    TransferDispatch::ByKind(*this, *this, data);
  }

  template <class C>
  void TransferArray(C& array) {
    using Traits = ArrayTransferTraits<C>;
    using E = typename Traits::Element;
    int32_t count = static_cast<int32_t>(array.size());
    if (!BeginArrayTransfer("Array", "Array", count)) return;
    Traits::ResizeForRead(array, static_cast<size_t>(count), m_MemLabel);
    if (count > 0)
      ReadElements<E>(count, array.data(), [&](int32_t k, bool placed) {
        E& element = array[static_cast<size_t>(k)];
        if (placed)
          ReadBody(element);
        else
          Transfer(element, "data");
      });
    EndArrayTransfer();
  }

  // Entries are stored in key order and inserted at the end without searching.
  template <class M>
  void TransferMap(M& map) {
    using Entry = std::pair<typename M::key_type, typename M::mapped_type>;
    int32_t count = static_cast<int32_t>(map.size());
    if (!BeginArrayTransfer("Array", "Array", count)) return;
    map.clear();
    if (count > 0)
      ReadElements<Entry>(count, static_cast<Entry*>(nullptr), [&](int32_t, bool placed) {
        Entry entry{};
        if (placed)
          ReadBody(entry);
        else
          Transfer(entry, "data");
        map.emplace_hint(map.end(), std::move(entry));
      });
    EndArrayTransfer();
  }

  // Visits count elements of the open array as each (k, placed): placed means the element's node is
  // open with its position computed, so only its body is read; otherwise each element is looked up.
  // A fixed-size stored element is placed by arithmetic; plain elements whose stored form equals
  // their memory form arrive in one block read when contiguous is given.
  template <class E, class Each>
  void ReadElements(int32_t count, E* contiguous, Each&& each) {
    constexpr bool kComposite = TransferKindOf<E> != TransferKind::Plain;
    if (m_PlanStep != nullptr) {
      if constexpr (kIsBlockCopyElement<E>) {
        if (contiguous != nullptr && PlanElements(count, contiguous, kComposite)) return;
      }
      if (m_PlanStep != nullptr) LeavePlan();
    }
    int32_t probe = kNotReplayed;
    if constexpr (kIsBlockCopyElement<E>) {
      int64_t position = 0;
      const TypeTreeLookupRecording::Step* quick =
          contiguous != nullptr && m_Replay.mode != Replay::kReplaying && m_Layout.mode == Layout::kReplaying
              ? QuickLayoutStep(kElementName, GetTransferTypeString<E>(), false, kComposite, true, position)
              : nullptr;
      if (quick != nullptr) {
        // The elements' node is opened only when they are not read as one block.
        m_DidReadLastField = false;
        probe = quick->result;
        const TypeTree* tree = TopField().node.Tree();
        if (probe == kFieldStoredFixed &&
            tree->Nodes().data()[quick->match].m_ByteSize == static_cast<int32_t>(sizeof(E))) {
          ReadBytesAt(contiguous, position, static_cast<uint64_t>(count) * sizeof(E));
          if (HasFlag(kTransferSwapEndianess) && sizeof(E) > 1)
            for (int32_t k = 0; k < count; ++k) contiguous[k] = ByteSwapped(contiguous[k]);
          m_DidReadLastField = true;
          return;
        }
        if (probe != kFieldNotStored)
          PushField(TypeTreeIterator(tree, quick->match), GetTransferTypeString<E>(), position,
                    quick->firstChild == TypeTreeLookupRecording::kNoNode ? TypeTreeIterator()
                                                                           : TypeTreeIterator(tree, quick->firstChild));
      }
    }
    if (probe == kNotReplayed) probe = BeginTransfer(kElementName, GetTransferTypeString<E>(), nullptr, kComposite);
    if (probe == kFieldStoredFixed) {
      const TypeTreeIterator elementNode = TopField().node;
      const int64_t first = TopField().position;
      const int64_t size = elementNode.Node().m_ByteSize;
      if constexpr (kIsBlockCopyElement<E>) {
        if (contiguous != nullptr && size == static_cast<int64_t>(sizeof(E))) {
          ReadBytesAt(contiguous, first, static_cast<uint64_t>(count) * sizeof(E));
          if (HasFlag(kTransferSwapEndianess) && sizeof(E) > 1)
            for (int32_t k = 0; k < count; ++k) contiguous[k] = ByteSwapped(contiguous[k]);
          if (m_Layout.mode == Layout::kRecording) RecordPlanElements(sizeof(E), GetTransferTypeString<E>(), kComposite);
          EndTransfer();
          return;
        }
      }
      if (m_Layout.mode == Layout::kRecording) DropPlanRecording();
      if constexpr (kComposite && std::is_default_constructible_v<E>) {
        if (contiguous != nullptr && count >= kStreamedElementsMinimum && m_Replay.mode == Replay::kOff &&
            ReadElementsStreamed(count, contiguous, elementNode, first, size)) {
          EndTransfer();
          return;
        }
      }
      const LayoutPause pause(m_Layout);
      const TypeTreeIterator firstChild = elementNode.FirstChild();
      // Only the outermost placed array replays; one nested inside an element (not possible for a
      // fixed-size element, but cheap to rule out) gives up the outer recording.
      const bool replay = m_Replay.mode == Replay::kOff;
      if (!replay) AbandonReplay();
      const size_t elementDepth = m_Fields.size();
      for (int32_t k = 0; k < count; ++k) {
        FieldEntry& top = TopField();
        top.position = first + static_cast<int64_t>(k) * size;
        top.searchPosition = top.position;
        top.searchNode = firstChild;
        if (!m_Arrays.empty()) m_Arrays.back().elementIndex = k + 1;
        if (replay) {
          m_Replay.base = top.position;
          m_Replay.cursor = 0;
          if (k == 0) {
            m_Replay.steps.clear();
            m_Replay.usable = true;
            m_Replay.mode = Replay::kRecording;
          } else {
            m_Replay.mode = m_Replay.usable ? Replay::kReplaying : Replay::kOff;
            m_Replay.bytes = InRange(top.position, static_cast<uint64_t>(size))
                                 ? m_Cache.LockedBytesAt(static_cast<uint64_t>(top.position), static_cast<uint64_t>(size))
                                 : nullptr;
            m_Replay.size = size;
          }
        }
        each(k, true);
        if (replay) {
          // An element that left fields open, or closed its own, is not one the recording describes.
          if (m_Fields.size() != elementDepth) m_Replay.usable = false;
          m_Replay.mode = Replay::kOff;
        }
      }
      SyncCursor();
      EndTransfer();
      return;
    }
    if (m_Layout.mode == Layout::kRecording) DropPlanRecording();
    if constexpr (!kComposite) {
      // Plain elements are all asked for under one name and type, so each one's lookup would answer what
      // the probe answered: they are read without asking again (a long string whose characters are
      // stored under another type would otherwise pay a lookup per character). Inside a placed element
      // this holds as well: no element's own calls reach the element replay, so the recording and its
      // replay both go on after the container.
      if (contiguous != nullptr && ReadPlainElementsAsProbed(count, contiguous, probe)) return;
    }
    if (probe != kFieldNotStored) EndTransfer();
    if (!m_Arrays.empty()) m_Arrays.back().elementIndex = 0;
    const LayoutPause pause(m_Layout);
    for (int32_t k = 0; k < count; ++k) each(k, false);
  }

  // Arrays at least this long may be checked for a stored element layout equal to the current one: the
  // check describes the element type once, which only pays off over many elements.
  static constexpr int32_t kStreamedElementsMinimum = 32;

  // Fixed-size composite elements whose stored layout equals the current one, with no references
  // among their fields, lie one after the other exactly as the streamed reader reads them: they are
  // read that way, a run per cache block (an element split by a block boundary from a copy of its
  // bytes), instead of a lookup (or a replayed one) per field. False, with nothing read, when they do
  // not qualify.
  template <class E>
  bool ReadElementsStreamed(int32_t count, E* elements, TypeTreeIterator elementNode, int64_t first, int64_t size) {
    const uint64_t total = static_cast<uint64_t>(count) * static_cast<uint64_t>(size);
    if (size <= 0 || size > INT32_MAX / 2 || (first & 3) != 0 || !InRange(first, total) ||
        m_Cache.GetCache() == nullptr || m_Cache.IsOutOfBounds() || !StoredLikeCurrent<E>(elementNode))
      return false;
    const int32_t startBlock = m_Cache.GetLockedBlock();
    dynamic_array<uint8_t> split(kMemTempAlloc);
    int32_t k = 0;
    while (k < count) {
      const uint64_t position = static_cast<uint64_t>(first) + static_cast<uint64_t>(k) * static_cast<uint64_t>(size);
      m_Cache.SetPosition(position);
      if (m_Cache.IsOutOfBounds()) return false;
      const uint8_t* bytes = nullptr;
      const uint64_t held = m_Cache.LockedBytesFrom(position, &bytes);
      // A view's length is an int32_t.
      const uint64_t fits = std::min<uint64_t>(held, uint64_t{INT32_MAX / 2}) / static_cast<uint64_t>(size);
      int32_t run = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(count - k), fits));
      if (run == 0) {
        split.resize_uninitialized(static_cast<size_t>(size));
        ReadBytesAt(split.data(), static_cast<int64_t>(position), static_cast<uint64_t>(size));
        bytes = split.data();
        run = 1;
      }
      if (!StreamElements(elements + k, run, bytes, static_cast<uint64_t>(run) * static_cast<uint64_t>(size)))
        return false;  // cannot happen for equal layouts; the lookups then read every element again
      k += run;
    }
    // The object's bytes seen in the block locked before are gone once another block was locked.
    if (m_Cache.GetLockedBlock() != startBlock) {
      m_Replay.bytes = nullptr;
      m_ObjectBytes = nullptr;
    }
    if (!m_Arrays.empty()) m_Arrays.back().elementIndex = count;
    m_PendingCursor = first + static_cast<int64_t>(total);
    SyncCursor();
    return true;
  }

  // Reads count elements from exactly their bytes with the streamed reader of the file's byte order.
  template <class E>
  bool StreamElements(E* elements, int32_t count, const uint8_t* bytes, uint64_t length) {
    uint8_t* block = const_cast<uint8_t*>(bytes);  // the streamed reader only reads it
    MemoryCacherReadBlocks view(&block, static_cast<int32_t>(length), length);
    const auto readAll = [&](auto& reader) {
      reader.GetCachedReader().InitRead(view, 0, length);
      for (int32_t k = 0; k < count; ++k) reader.Transfer(elements[k], kElementName);
      return reader.GetCachedReader().End() == length && !reader.DidFail();
    };
    if (HasFlag(kTransferSwapEndianess)) {
      SwappedStreamedReader reader(m_Flags, m_MemLabel);
      return readAll(reader);
    }
    StreamedReader reader(m_Flags, m_MemLabel);
    return readAll(reader);
  }

  // Whether the stored element node describes exactly what E's transfer reads, with no reference
  // among its fields (those are resolved through the lookups' hooks).
  template <class E>
  bool StoredLikeCurrent(TypeTreeIterator stored) const {
    E value = E();  // value-initialised: an aggregate's members with explicit default constructors too
    TypeTree current(kMemTypeTree);
    TypeTreeGenerator generator(current, m_Flags, &value, static_cast<int32_t>(sizeof(E)));
    generator.Transfer(value, kElementName);
    if (current.Nodes().empty() || !TypeTree::Equals(current.Root(), stored)) return false;
    for (size_t i = 0; i < current.Nodes().size(); ++i) {
      const char* type = TypeTreeIterator(&current, i).Type();
      if (std::strncmp(type, "PPtr<", 5) == 0) return false;
    }
    return true;
  }

  // The plain elements of the open array that are not placed as fixed-size ones, with the probe's
  // element node open on top (unless it was not stored): each is read at the position and under the
  // conversion its own lookup would give, that is the probe's node placed after the elements before
  // it. False, with the node still open, when the probe's node is not one a lookup from where the
  // probe left off finds again at once (it was found under a former name).
  template <class E>
  bool ReadPlainElementsAsProbed(int32_t count, E* elements, int32_t probe) {
    if (probe == kFieldNotStored) {
      if (!m_Arrays.empty()) m_Arrays.back().elementIndex = 0;
      m_DidReadLastField = false;
      return true;
    }
    if (m_Fields.size() < 2) return false;
    const TypeTreeIterator element = TopField().node;
    FieldEntry& array = m_Fields.data()[m_Fields.size() - 2];
    if (m_Replay.mode == Replay::kReplaying) {
      // The replay opened the probe's node where the first element's lookup found it, leaving the
      // array's search state behind; the lookup would have moved it there (the element index was 0).
      array.searchNode = element;
      array.searchPosition = TopField().position;
    }
    if (array.searchNode != element || !CommonStringEqual(element.Name(), kElementName)) return false;
    const TypeTree& tree = *element.Tree();
    const TypeTreeNode* nodes = tree.Nodes().data();
    const size_t next = element.Index() + 1;
    const TypeTreeIterator firstChild = next < tree.Nodes().size() && nodes[next].m_Depth == element.Node().m_Depth + 1
                                            ? TypeTreeIterator(&tree, next)
                                            : TypeTreeIterator();
    const TypeConverter converter = probe == kFieldStoredAsOtherType
                                        ? FindTypeConverter(tree.StringAt(element.Node().m_TypeOffset),
                                                            GetTransferTypeString<E>())
                                        : nullptr;
    EndTransfer();
    if (!m_Arrays.empty()) m_Arrays.back().elementIndex = 0;
    const LayoutPause pause(m_Layout);
    m_LookupUsedFormerNames = false;
    const TypeTreeNode& stored = element.Node();
    if (probe == kFieldStoredAsOtherType && converter == nullptr && stored.m_ByteSize >= 0 &&
        (stored.m_MetaFlags & (kMetaFlagAlignAfter | kMetaFlagAnyChildAligned)) == 0) {
      // Nothing converts them and placing them reads nothing: every element would be opened and closed
      // untouched, which leaves only the count of elements placed.
      const FieldEntry& parent = TopField();
      if (nodes[parent.node.Index()].m_IsArray && element.Index() != parent.node.Index() + 1 && !m_Arrays.empty() &&
          m_Arrays.back().arrayNode == parent.node.Index())
        m_Arrays.back().elementIndex = count;
      m_DidReadLastField = true;
      return true;
    }
    for (int32_t k = 0; k < count; ++k) {
      FieldEntry& parent = TopField();
      const int64_t position = PlaceArrayElement(parent, element, parent.searchPosition);
      PushField(element, GetTransferTypeString<E>(), position, firstChild);
      m_DidReadLastField = false;
      if (probe == kFieldStoredAsOtherType) {
        if (converter != nullptr) converter(&elements[k], *this);
      } else {
        ReadBody(elements[k]);
      }
      EndTransfer();
    }
    return true;
  }

  // With file-local references the stored pair becomes an instance ID; otherwise "m_FileID" is the
  // instance ID itself and "m_PathID" is read and dropped.
  template <class R>
  void TransferReference(R& reference) {
    if (NeedsInstanceIDRemapping()) {
      int32_t fileID = 0;
      int64_t pathID = 0;
      Transfer(fileID, "m_FileID");
      Transfer(pathID, "m_PathID");
      SetTransferredInstanceID(reference, TransferFileReferenceToInstanceID(fileID, pathID), m_Flags);
    } else {
      int32_t instanceID = reference.GetInstanceID();
      Transfer(instanceID, "m_FileID");
      const bool found = DidReadLastField();
      int64_t dropped = 0;
      Transfer(dropped, "m_PathID");
      if (found) SetTransferredInstanceID(reference, instanceID, m_Flags);
    }
  }

  template <class T>
  void ReadPlainAt(T& data, int64_t position) {
    if constexpr (std::is_same_v<T, bool>) {
      // Any stored byte but 0 is true; a bool must never hold another bit pattern.
      uint8_t byte;
      ReadRawAt(byte, position);
      data = byte != 0;
    } else {
      ReadRawAt(data, position);
      if (HasFlag(kTransferSwapEndianess)) data = ByteSwapped(data);
    }
  }
  // The stored bytes of a plain value, as ReadPlainAt leaves them.
  template <class T>
  void StorePlain(T& data, const T& raw) {
    if constexpr (std::is_same_v<T, bool>) {
      uint8_t byte;
      std::memcpy(&byte, &raw, 1);
      data = byte != 0;
    } else {
      data = HasFlag(kTransferSwapEndianess) ? ByteSwapped(raw) : raw;
    }
  }

  template <class T>
  void ReadRawAt(T& value, int64_t position) {
    if (m_ObjectBytes != nullptr && InRange(position, sizeof(T))) {
      std::memcpy(&value, m_ObjectBytes + (position - m_Base), sizeof(T));
      m_PendingCursor = position + static_cast<int64_t>(sizeof(T));
      return;
    }
    SyncCursor();
    if (InRange(position, sizeof(T))) {
      m_Cache.ReadAt(value, static_cast<uint64_t>(position));
    } else {
      ReportOutOfRange(position);
      std::memset(&value, 0, sizeof(T));
    }
  }

  bool InRange(int64_t position, uint64_t size) const {
    return position >= m_Base && position <= m_End && static_cast<uint64_t>(m_End - position) >= size;
  }
  void ReadBytesAt(void* destination, int64_t position, uint64_t size);
  void ReportOutOfRange(int64_t position);

  // Position after the stored data of node that starts at position.
  int64_t SkipStored(TypeTreeIterator node, int64_t position);
  // Reads and checks a stored element count at position: a negative count, or one whose elements
  // (at least one byte each) cannot fit before the range end, is reported and answered as 0.
  int32_t ReadCheckedCount(int32_t count, int64_t dataPosition, TypeTreeIterator elementNode) {
    if (count >= 0 && !elementNode.IsNull()) {
      const int32_t size = elementNode.Node().m_ByteSize;
      if (size > 0 && InRange(dataPosition, static_cast<uint64_t>(count) * static_cast<uint64_t>(size))) return count;
    }
    return CheckCountOutOfLine(count, dataPosition, elementNode);
  }
  int32_t CheckCountOutOfLine(int32_t count, int64_t dataPosition, TypeTreeIterator elementNode);

  CachedBlockReader m_Cache;
  int64_t m_Base = 0;
  int64_t m_End = 0;
  TypeTreeIterator m_StoredRoot;
  dynamic_array<FieldEntry> m_Fields;
  dynamic_array<ArrayEntry> m_Arrays;
  Replay m_Replay;
  Layout m_Layout;
  // The stacks start in the reader itself, so reading a small object allocates nothing; deeper nesting
  // moves them to the temporary allocator.
  static constexpr size_t kInlineFields = 16;
  static constexpr size_t kInlineArrays = 8;
  alignas(FieldEntry) unsigned char m_InlineFields[kInlineFields * sizeof(FieldEntry)];
  alignas(ArrayEntry) unsigned char m_InlineArrays[kInlineArrays * sizeof(ArrayEntry)];
  int64_t m_TypelessDataPosition = 0;
  int64_t m_PendingCursor = -1;  // where the block reader's cursor belongs, when reads left it behind
  // The object's stored bytes when all of them lie in the block locked as its root opened; plain values
  // are copied from there as the block reader would copy them. Null once the block reader is handed out.
  const uint8_t* m_ObjectBytes = nullptr;
  // The array read last whose stored length its read settled: where it starts and ends.
  struct SkippedArray {
    size_t node = SIZE_MAX;
    int64_t position = 0;
    int64_t end = 0;
  };
  SkippedArray m_SkippedArray;
  bool m_DidReadLastField = false;
  bool m_LookupUsedFormerNames = false;  // the last lookup's fast scan failed, so the parent's type name counted

  // The plan being replayed: the next step, null when none runs.
  const PlanStep* m_PlanStep = nullptr;
  const PlanStep* m_PlanBegin = nullptr;
  uint32_t m_PlanDepth = 0;
  int32_t m_PlanCount = 0;        // the count of the array opened last
  int64_t m_PlanCursor = 0;       // where the next field starts
  int64_t m_PlanSize = 0;         // the object's byte count
  int64_t m_PlanLastCountEnd = 0;  // after the count read last
  PlanFrame m_PlanFrames[kPlanMaxDepth];
  PlanRecording m_PlanRecording;
};

#include "Runtime/Serialize/TypeTreeMatchingReader/ElementReplay.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/PlanReplay.h"
