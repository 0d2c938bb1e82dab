#pragma once
// What every evaluation path does with skeletons and their poses: creating and copying them, finding
// nodes by identifier and mapping one skeleton's nodes onto another's, and converting poses between
// local (each node relative to its parent) and global (relative to the skeleton's root space) form, for
// whole poses, for chains of nodes and for rotations alone, as xforms or as affine matrices.
//
// The operations trust their arguments (valid node indices, poses of the skeleton's node count, parents
// before children): they run per node per character per frame. What comes from outside is checked once,
// by SkeletonIsValid, when it is loaded.
#include <cstdint>

#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Animation/Kinemo/SkeletonRecords.h"

namespace kinemo {

// Nodes (-1, -1), identifiers 0, axes at their defaults; no array for a count of 0.
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator);
// The destination's arrays must have room for the source's counts.
void CopySkeleton(const Skeleton& source, Skeleton& destination);

// The first node whose identifier is id; -1 when none.
int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id);
// map[i]: the destination node with source node i's identifier, -1 when none.
void BuildSkeletonIndexMap(int32_t* map, const Skeleton& source, const Skeleton& destination);
// inverse[j]: the last source node that map sends to destination node j, -1 when none.
void InvertSkeletonIndexMap(int32_t* inverse, const int32_t* map, const Skeleton& source,
                            const Skeleton& destination);

// Whether stored data keeps the promises the operations above trust: one identifier per node, node 0
// the only root and every other node's parent an earlier node, every axes index -1 or below the axes
// count. A null skeleton is valid (it has no nodes).
bool SkeletonIsValid(const Skeleton* skeleton);

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);
SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton& skeleton, memory::Allocator& allocator);
void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator);

// The first min(source count, destination count) elements.
void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination);
void SkeletonPoseToMatrixPose(const SkeletonPose& pose, SkeletonMatrixPose& matrices);
// destination[indices[i]] = source[i] for i < count.
void SkeletonPoseCopyToIndices(const SkeletonPose& source, SkeletonPose& destination, uint32_t count,
                               const int32_t* indices);
void SkeletonPoseToMatrixPoseAtIndices(const SkeletonPose& pose, SkeletonMatrixPose& matrices, uint32_t count,
                                       const int32_t* indices);

void SkeletonPoseLocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void SkeletonMatrixPoseLocalToGlobal(const Skeleton& skeleton, const SkeletonMatrixPose& local,
                                     SkeletonMatrixPose& global);
// The chains walk from node up to top along node's ancestry; the global value of top's parent must
// already be valid.
void SkeletonPoseLocalToGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                    int32_t node, int32_t top);
void SkeletonMatrixPoseLocalToGlobalChain(const Skeleton& skeleton, const SkeletonMatrixPose& local,
                                          SkeletonMatrixPose& global, int32_t node, int32_t top);
void SkeletonPoseGlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                    int32_t node, int32_t top);
void SkeletonMatrixPoseGlobalToLocalChain(const Skeleton& skeleton, const SkeletonMatrixPose& global,
                                          SkeletonMatrixPose& local, int32_t node, int32_t top);
void SkeletonRotationLocalToGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                        int32_t node, int32_t top);
void SkeletonRotationGlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                        int32_t node, int32_t top);

// The single-node rules the pose conversions are made of.
float4 QuaternionRotate(const float4& q, const float4& v);
xform LocalToGlobal(const xform& parent, const xform& local);
xform GlobalToLocal(const xform& parent, const xform& global);
AffineX MatrixOf(const xform& x);
AffineX MatrixMultiply(const AffineX& parent, const AffineX& local);
// The local matrix under parent; a parent whose 3 x 3 part has |det| < 1e-6 counts as the identity.
AffineX MatrixLocalFromGlobal(const AffineX& parent, const AffineX& global);

}  // namespace kinemo
