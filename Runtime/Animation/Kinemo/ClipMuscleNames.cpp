/*
 * Builds the clip muscle names from the body, finger and bone name tables and finds an index from
 * a name's hash. The work happens once, in the constructor of a function-local static that the
 * three public functions reach through Tables(). A name's position in the table is its clip muscle
 * index, so the order in which the constructor adds names must follow the ClipMuscleIndex ranges.
 */
#include "Runtime/Animation/Kinemo/ClipMuscleNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Animation/Kinemo/HumanBody.h"
#include "Runtime/Foundation/Base/CRC32.h"

namespace kinemo {
namespace {

// These tie the literal enum values to the counts of the body tables: 14 + 7 * 4 = 42, then 42 +
// 52 = 94, 94 + 20 = 114, 114 + 20 = 134 and 134 + 3 * 7 = 155. A changed count stops the build
// here instead of shifting later names.
static_assert(kGoalCurvesBegin == kRootQW + 1 && kBodyMuscleCurvesBegin == kGoalCurvesBegin + 7 * kGoalCount);
static_assert(kLeftHandCurvesBegin == kBodyMuscleCurvesBegin + kHumanMuscleCount);
static_assert(kRightHandCurvesBegin == kLeftHandCurvesBegin + kHandMuscleCount);
static_assert(kTDoFCurvesBegin == kRightHandCurvesBegin + kHandMuscleCount);
static_assert(kClipMuscleCount == kTDoFCurvesBegin + 3 * kTDoFCount);

struct MuscleHash {
  int32_t index;
  uint32_t hash;
};

class ClipMuscleTables {
 public:
  ClipMuscleTables() {
    // Counts up through 7 motion, 7 root, 28 goal, 52 body, 40 hand and 21 offset names, ending at
    // 155.
    int32_t next = 0;
    auto add = [&](const char* stem, const char* suffix) {
      // Cut at the capacity; no name comes near it.
      std::snprintf(m_Names[next++], kClipMuscleNameCapacity, "%s%s", stem, suffix);
    };
    static constexpr const char* kFrameSuffixes[7] = {"T.x", "T.y", "T.z", "Q.x", "Q.y", "Q.z", "Q.w"};
    for (const char* suffix : kFrameSuffixes) add("Motion", suffix);
    for (const char* suffix : kFrameSuffixes) add("Root", suffix);
    for (const GoalBones& goal : kGoalTable)
      for (const char* suffix : kFrameSuffixes) add(BoneName(goal.goalBone), suffix);
    for (int32_t muscle = 0; muscle < kHumanMuscleCount; ++muscle) add(MuscleName(muscle), "");
    for (const char* hand : {"LeftHand.", "RightHand."})
      for (int32_t finger = 0; finger < kFingerCount; ++finger)
        for (int32_t muscle = 0; muscle < kFingerMuscleCount; ++muscle) {
          char stem[kClipMuscleNameCapacity];
          std::snprintf(stem, sizeof(stem), "%s%s.", hand, FingerName(finger));
          add(stem, FingerMuscleName(muscle));
        }
    for (const TDoFBones& offset : kTDoFTable)
      for (const char* suffix : {"TDOF.x", "TDOF.y", "TDOF.z"}) add(BoneName(offset.bone), suffix);

    // Each hash is stored with its index before the sort, because sorting separates an entry's
    // position from the muscle it belongs to.
    for (int32_t i = 0; i < kClipMuscleCount; ++i)
      m_Hashes[i] = {i, CRC32End(CRC32Update(CRC32Begin(), m_Names[i], std::strlen(m_Names[i])))};
    std::sort(m_Hashes, m_Hashes + kClipMuscleCount,
              [](const MuscleHash& a, const MuscleHash& b) { return a.hash < b.hash; });
  }

  const char* Name(int32_t index) const { return m_Names[index]; }
  int32_t Find(uint32_t hash) const {
    for (const MuscleHash& entry : m_Hashes)
      if (entry.hash == hash) return entry.index;
    return -1;
  }

 private:
  char m_Names[kClipMuscleCount][kClipMuscleNameCapacity] = {};
  MuscleHash m_Hashes[kClipMuscleCount] = {};
};

const ClipMuscleTables& Tables() {
  static const ClipMuscleTables tables;
  return tables;
}

}  // namespace

void InitClipMuscleNames() { (void)Tables(); }

const char* ClipMuscleName(int32_t index) { return Tables().Name(index); }

int32_t FindClipMuscleIndex(uint32_t hash) { return Tables().Find(hash); }

}  // namespace kinemo
