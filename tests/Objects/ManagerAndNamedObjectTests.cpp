// NamedObject's name and transfer, the manager bases and their manager-table slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Foundation/Math/TransferFakes.h"
#include "ObjectTestHelpers.h"
#include "Runtime/Foundation/Containers/CommonStringTable.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/SharedConstString.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/NamedObject.h"

namespace {

// The byte fakes with the string form of the back ends: int32 length, then the bytes.
struct StringByteWriter : transfer_fakes::ByteWriter {
  using ByteWriter::Transfer;
  // Writes the length prefix and the raw bytes but no padding, so alignment is left to a separate
  // Align call by the code under transfer. "Goal1" comes to 4 + 5 = 9 bytes here and reaches 12
  // through that call.
  void Transfer(EngineString& text, const char*, uint32_t = 0) {
    int32_t length = static_cast<int32_t>(text.size());
    ByteWriter::Transfer(length, "size");
    for (char c : text.view()) {
      uint8_t byte = static_cast<uint8_t>(c);
      ByteWriter::Transfer(byte, "data");
    }
  }
};

struct StringByteReader : transfer_fakes::ByteReader {
  using ByteReader::ByteReader;
  using ByteReader::Transfer;
  // Mirrors the writer: the length decides how many single bytes are read. With length 0 the loop
  // is skipped and the text is still assigned, so an earlier value is replaced by the empty
  // string.
  void Transfer(EngineString& text, const char*, uint32_t = 0) {
    int32_t length = 0;
    ByteReader::Transfer(length, "size");
    std::string bytes;
    for (int32_t i = 0; i < length; ++i) {
      uint8_t byte = 0;
      ByteReader::Transfer(byte, "data");
      bytes.push_back(static_cast<char>(byte));
    }
    text = std::string_view(bytes);
  }
};

// Records fields with their meta flags.
struct FieldRecorder {
  // Presents itself as a writer, because it has no stored data to hand back to the object being
  // transferred.
  static constexpr bool IsReading() { return false; }
  void SetVersion(int) { lines.push_back("version"); }
  void Align() { lines.push_back("align"); }
  // The flags go into the line as a decimal number, so a test that expects "string 1" pins the
  // exact flag value along with the field's name and type.
  void Transfer(EngineString&, const char* name, uint32_t flags = 0) {
    lines.push_back(std::string(name) + " string " + std::to_string(flags));
  }
  std::vector<std::string> lines;
};

// Steps back from the characters to the header placed directly before them. Valid for heap names
// alone: text in the common string table must not be passed, as the bytes before it are not such a
// header.
MemLabel HeapLabelOf(const char* text) {
  return reinterpret_cast<const SharedConstStringHeader*>(text - sizeof(SharedConstStringHeader))->label;
}

TEST(NamedObject, StartsEmptyAndKeepsCommonNamesInTheCommonTable) {
  NamedObject named(kMemFont, CreationMode::Register);
  // Both sides are character pointers, so this compares addresses: the name must be the shared
  // empty string itself and not some other empty text.
  EXPECT_EQ(named.GetName(), GetCommonEmptyString());
  named.SetName("Transform");
  EXPECT_STREQ(named.GetName(), "Transform");
  EXPECT_TRUE(IsInCommonStringBuffer(named.GetName()));
  named.SetName("Base");
  EXPECT_TRUE(IsInCommonStringBuffer(named.GetName()));
}

TEST(NamedObject, OtherNamesGoToTheHeapUnderTheObjectsLabelAndEqualTextChangesNothing) {
  NamedObject named(kMemFont, CreationMode::Register);
  named.SetName("Striker Kit Home");
  const char* stored = named.GetName();
  EXPECT_FALSE(IsInCommonStringBuffer(stored));
  EXPECT_EQ(HeapLabelOf(stored), kMemFont);

  // Equal text from another buffer: the same block stays (a new assignment would allocate a new block
  // before releasing the old one, so its address would differ).
  std::string copy = "Striker Kit Home";
  // The text comes from a different buffer, so the name can stay put solely because the characters
  // are compared, not the pointers.
  named.SetName(copy.c_str());
  EXPECT_EQ(named.GetName(), stored);
  named.SetName("Striker Kit Away");
  EXPECT_STREQ(named.GetName(), "Striker Kit Away");
  named.SetName(nullptr);
  EXPECT_STREQ(named.GetName(), "");
}

TEST(NamedObject, TransfersItsNameAsAnAlignedStringField) {
  NamedObject named(kMemBaseObject, CreationMode::Register);
  FieldRecorder recorder;
  named.Transfer(recorder);
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"m_Name string 1", "align"}));
}

TEST(NamedObject, NamesSurviveAWriteAndReadAndAreReadUnderLabelString) {
  NamedObject source(kMemFont, CreationMode::Register);
  source.SetName("Goal1");
  StringByteWriter writer;
  source.Transfer(writer);
  // int32 length, five bytes, padding to a multiple of 4.
  ASSERT_EQ(writer.bytes.size(), 12u);
  // Offset 4 skips the length. The eight bytes compared are the five letters and three padding
  // bytes, which must be zero.
  EXPECT_EQ(std::memcmp(writer.bytes.data() + 4, "Goal1\0\0\0", 8), 0);

  NamedObject target(kMemFont, CreationMode::Register);
  StringByteReader reader(writer.bytes);
  target.Transfer(reader);
  EXPECT_STREQ(target.GetName(), "Goal1");
  // The target was created under kMemFont, yet its name is stored under kMemString: reading a name
  // does not use the object's label as SetName does.
  EXPECT_EQ(HeapLabelOf(target.GetName()), kMemString);
  // Ending at 12 instead of 9 shows that reading consumes the padding too, so a following field
  // would start in the right place.
  EXPECT_EQ(reader.Position(), 12u);
}

TEST(NamedObject, AStoredEmptyNameReadsAsTheCommonEmptyString) {
  std::vector<uint8_t> bytes(4, 0);  // length 0
  NamedObject target(kMemBaseObject, CreationMode::Register);
  // A name is set first so that the read has something to replace; a fresh object would pass even
  // if the read left the name alone.
  target.SetName("Temporary Name");
  StringByteReader reader(bytes);
  target.Transfer(reader);
  EXPECT_EQ(target.GetName(), GetCommonEmptyString());
}

using TestTimeManager = TestObjectOfClass<kClassIDTimeManager, GlobalGameManager>;
using TestRenderSettings = TestObjectOfClass<kClassIDRenderSettings, LevelGameManager>;

TEST(GameManagers, GlobalAndLevelManagersAreNamedByTheirClass) {
  ScopedObjects objects;
  EXPECT_STREQ(objects.Add(NewRegisteredObject<TestTimeManager>())->GetName(), "TimeManager");
  EXPECT_STREQ(objects.Add(NewRegisteredObject<TestRenderSettings>())->GetName(), "RenderSettings");
  GameManager* plain = objects.Add(NewRegisteredObject<GameManager>());
  EXPECT_STREQ(plain->GetName(), "");
  EXPECT_TRUE(plain->GetManagerTraitA());
}

TEST(GameManagers, GlobalManagersTransferNoFieldsOfTheirOwn) {
  TestTimeManager manager(kMemBaseObject, CreationMode::Register);
  FieldRecorder recorder;
  manager.Transfer(recorder);
  EXPECT_TRUE(recorder.lines.empty());
}

TEST(GameManagers, DestroyingAManagerClearsEverySlotHoldingIt) {
  // Kept out of the ScopedObjects because the test destroys this manager itself.
  GameManager* manager = NewRegisteredObject<TestTimeManager>();
  ScopedObjects objects;
  Object* other = objects.Add(NewRegisteredObject<TestRenderSettings>());
  SetManagerInContext(3, manager);
  SetManagerInContext(17, manager);
  // A slot holding another object, to show that destruction clears slots by what they hold and
  // does not wipe the table.
  SetManagerInContext(4, other);

  DestroySingleObject(manager);
  EXPECT_FALSE(IsManagerLoaded(3));
  EXPECT_FALSE(IsManagerLoaded(17));
  EXPECT_EQ(ManagerPtrByIndex(4), other);
  // The table is shared by the whole process, so the last used slot is emptied by hand, before its
  // object goes away at the end of the scope. The loop then confirms that nothing is left for
  // later tests.
  SetManagerInContext(4, nullptr);
  for (int i = 0; i < kManagerSlotCount; ++i) EXPECT_EQ(ManagerPtrByIndex(i), nullptr) << i;
}

}  // namespace
