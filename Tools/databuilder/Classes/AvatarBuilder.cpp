// "Avatar": name; node <path> <x> <y> <z> (repeated: a transform below the avatar's root, under the
// longest path named before it that is its prefix, at that local translation); human <path>... (the
// human skeleton: the root and the nodes named, human bone i on the i-th); axes <path> <kind> <sign x y z>
// <min x y z> <max x y z> <length> <pre x y z w> <post x y z w> (repeated: the joint axes of that human
// node, the limits' w 0, the signs' 1, in the order of the lines); rootMotionBone <node index>.
// Node 0 is the root, with the empty path. Identifiers are the CRC-32 of the paths, name identifiers of
// the last path part; the table of strings maps every node path but the root's. Without a human, a root
// motion bone gets a root motion skeleton that copies the avatar's. The constant is made from its parts
// by the runtime's own operations, its stored size is the layout a reader gives it.
#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/StreamedBytes.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Tools/databuilder/ClassBuilder.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace avatar_builder {
namespace {

struct PendingNode {
  std::string path;
  float t[3];
};
struct PendingAxes {
  std::string path;
  kinemo::Axes axes;
};
struct PendingAvatar {
  std::vector<PendingNode> nodes{{"", {0, 0, 0}}};
  std::vector<std::string> human;
  std::vector<PendingAxes> axes;
  int32_t rootMotionBone = -1;
};
std::map<const Object*, PendingAvatar> gPending;

uint32_t Crc(const std::string& text) { return CRC32End(CRC32Update(CRC32Begin(), text.data(), text.size())); }

std::string ParentPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string LastPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Node 0 the root; every other node under the listed node whose path is its parent path, else the root.
kinemo::Skeleton* SkeletonOf(const std::vector<std::string>& paths, kinemo::memory::Allocator& allocator,
                             const std::vector<PendingAxes>& axes = {}) {
  auto* skeleton = kinemo::CreateSkeleton(static_cast<uint32_t>(paths.size()), static_cast<uint32_t>(axes.size()),
                                          allocator);
  for (size_t a = 0; a < axes.size(); ++a) {
    skeleton->m_AxesArray[a] = axes[a].axes;
    for (size_t i = 0; i < paths.size(); ++i)
      if (paths[i] == axes[a].path) skeleton->m_Node[i].m_AxesId = static_cast<int32_t>(a);
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    skeleton->m_ID[i] = Crc(paths[i]);
    if (i == 0) continue;
    int32_t parent = 0;
    for (size_t k = 0; k < i; ++k)
      if (paths[k] == ParentPath(paths[i])) parent = static_cast<int32_t>(k);
    skeleton->m_Node[i].m_ParentId = parent;
  }
  return skeleton;
}

// The bytes a reader's chained allocator gives the stored constant, counted by reading it back.
uint32_t LayoutSize(kinemo::AvatarConstant& constant, kinemo::memory::Allocator& allocator) {
  std::vector<uint8_t> bytes = StreamedBytes(0, [&](StreamedWriter& writer) {
    kinemo::SetConstantAllocator(writer, &allocator);
    writer.Transfer(constant, "m_Avatar");
  });
  uint8_t* block = bytes.data();
  MemoryCacherReadBlocks cache(&block, static_cast<int32_t>(bytes.size()), bytes.size());
  kinemo::memory::ChainedAllocator measure;
  measure.Reserve(64 * bytes.size() + 4096);
  const uint8_t* start = static_cast<const uint8_t*>(measure.Allocate(0, 16));
  StreamedReader reader(0, kMemTempAlloc);
  kinemo::SetConstantAllocator(reader, &measure);
  reader.GetCachedReader().InitRead(cache, 0, bytes.size());
  kinemo::AvatarConstant* read = kinemo::NewDefault<kinemo::AvatarConstant>(measure);
  reader.Transfer(*read, "m_Avatar");
  reader.GetCachedReader().End();
  return static_cast<uint32_t>(measure.Cursor() - start);
}

void Rebuild(Avatar& avatar, const PendingAvatar& pending) {
  kinemo::memory::ChainedAllocator& allocator = avatar.GetAllocator();
  std::vector<std::string> paths;
  for (const PendingNode& node : pending.nodes) paths.push_back(node.path);
  kinemo::Skeleton* skeleton = SkeletonOf(paths, allocator);
  kinemo::SkeletonPose* pose = kinemo::CreateSkeletonPose(*skeleton, allocator);
  for (size_t i = 0; i < paths.size(); ++i) pose->m_X[i].t = {pending.nodes[i].t[0], pending.nodes[i].t[1], pending.nodes[i].t[2], 0};
  kinemo::SkeletonPose* defaultPose = kinemo::CreateSkeletonPose(*skeleton, allocator);
  kinemo::SkeletonPoseCopy(*pose, *defaultPose);

  kinemo::Human* human = nullptr;
  if (!pending.human.empty()) {
    human = kinemo::NewDefault<kinemo::Human>(allocator);
    std::vector<std::string> humanPaths{""};
    humanPaths.insert(humanPaths.end(), pending.human.begin(), pending.human.end());
    kinemo::Skeleton* humanSkeleton = SkeletonOf(humanPaths, allocator, pending.axes);
    human->m_Skeleton.Set(humanSkeleton);
    kinemo::SkeletonPose* humanPose = kinemo::CreateSkeletonPose(*humanSkeleton, allocator);
    for (size_t i = 0; i < humanPaths.size(); ++i) {
      const int32_t node = kinemo::FindSkeletonNode(*skeleton, Crc(humanPaths[i]));
      if (node >= 0) humanPose->m_X[i] = pose->m_X[node];
    }
    human->m_SkeletonPose.Set(humanPose);
    for (size_t i = 0; i < pending.human.size() && i < kinemo::kHumanBoneCount; ++i)
      human->m_HumanBoneIndex[i] = static_cast<int32_t>(i + 1);
  }
  kinemo::Skeleton* rootMotion = nullptr;
  if (human == nullptr && pending.rootMotionBone != -1) {
    rootMotion = kinemo::CreateSkeleton(skeleton->m_Count, skeleton->m_AxesCount, allocator);
    kinemo::CopySkeleton(*skeleton, *rootMotion);
  }
  kinemo::AvatarConstant* constant = kinemo::CreateAvatarConstant(skeleton, pose, defaultPose, human, rootMotion,
                                                                  pending.rootMotionBone, kinemo::xform(), allocator);
  auto* names = kinemo::NewElements<uint32_t>(allocator, static_cast<uint32_t>(paths.size()));
  for (size_t i = 0; i < paths.size(); ++i) names[i] = Crc(LastPart(paths[i]));
  constant->m_SkeletonNameIDCount = static_cast<uint32_t>(paths.size());
  constant->m_SkeletonNameIDArray.Set(names);
  avatar.SetAvatarConstant(constant, LayoutSize(*constant, allocator));
  Avatar::StringTable& strings = avatar.GetStringTable();
  strings.clear();
  for (size_t i = 1; i < paths.size(); ++i) strings.emplace(Crc(paths[i]), EngineString(paths[i].c_str()));
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& avatar = static_cast<Avatar&>(object);
  PendingAvatar& pending = gPending[&object];
  if (property.key == "name") {
    if (!SingleValue(property, context)) return false;
    avatar.SetName(property.values[0].c_str());
    return true;
  }
  if (property.key == "node") {
    PendingNode node;
    if (property.values.size() != 4 || property.values[0].empty()) {
      context.Error(property.line, "'node' takes a path and three numbers");
      return false;
    }
    node.path = property.values[0];
    for (size_t i = 0; i < 3; ++i)
      if (!ParseFloat(property, context, i + 1, &node.t[i])) return false;
    pending.nodes.push_back(node);
  } else if (property.key == "human") {
    if (property.values.empty()) {
      context.Error(property.line, "'human' takes the paths of the human nodes");
      return false;
    }
    pending.human = property.values;
  } else if (property.key == "axes") {
    if (property.values.size() != 20 || property.values[0].empty()) {
      context.Error(property.line, "'axes' takes a path, a kind and eighteen numbers");
      return false;
    }
    PendingAxes entry;
    entry.path = property.values[0];
    const std::string& kindText = property.values[1];
    char* end = nullptr;
    errno = 0;
    const unsigned long kind = std::strtoul(kindText.c_str(), &end, 10);
    if (kindText.empty() || *end != '\0' || errno != 0 || kind > 0xFFFFFFFFul) {
      context.Error(property.line, "'axes' needs a kind from 0 to 4294967295, not '" + kindText + "'");
      return false;
    }
    entry.axes.m_Type = static_cast<uint32_t>(kind);
    float n[18];
    for (size_t i = 0; i < 18; ++i)
      if (!ParseFloat(property, context, i + 2, &n[i])) return false;
    entry.axes.m_Sgn = {n[0], n[1], n[2], 1};
    entry.axes.m_Limit.m_Min = {n[3], n[4], n[5], 0};
    entry.axes.m_Limit.m_Max = {n[6], n[7], n[8], 0};
    entry.axes.m_Length = n[9];
    entry.axes.m_PreQ = {n[10], n[11], n[12], n[13]};
    entry.axes.m_PostQ = {n[14], n[15], n[16], n[17]};
    pending.axes.push_back(entry);
  } else if (property.key == "rootMotionBone") {
    int64_t bone = 0;
    if (!SingleValue(property, context) ||
        !ParseInteger(property, context, -1, static_cast<int64_t>(pending.nodes.size()) - 1, &bone))
      return false;
    pending.rootMotionBone = static_cast<int32_t>(bone);
  } else {
    context.Error(property.line, "Avatar has no property '" + property.key + "'");
    return false;
  }
  Rebuild(avatar, pending);
  return true;
}

const ClassBuilder kBuilder{"Avatar", kClassIDAvatar, &Apply};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace avatar_builder
}  // namespace databuilder
