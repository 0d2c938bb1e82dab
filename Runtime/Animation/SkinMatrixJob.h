#pragma once
// The job that turns an animator's evaluated skeleton pose into one skinned renderer's skin matrices.
// The renderer fills a SkinMatrixJobData under TempJobAlloc, schedules CalculateAnimatorSkinMatrices
// behind the animator's job fence, and the job frees the record when it is done.
//
// Skin matrices are relative to the renderer's root bone with that bone's scale and shear taken out:
// output i = root inverse x pose of bone i x bind pose i, where the root inverse is the orthonormal
// inverse of the root's rotation and its translation.
//
// The bone nodes come from the animator's mapping of bone paths to skeleton nodes, which stops at the
// first bone it cannot find and leaves the entries after it as they were: a bone whose node is not a
// node of the pose therefore gets the identity matrix instead of a read past the pose.
#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Kinemo/SkeletonRecords.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

class Animator;
class SharedMeshData;

struct SkinMatrixJobData {
  Animator* animator;
  const uint16_t* boneNodes;  // the avatar skeleton node of each bone
  int32_t rootNode;           // the skeleton node of the renderer's root bone
  int32_t boneCount;          // entries of boneNodes and of output
  // When set: its bind poses (one per bone) are applied, and the job releases one reference on it.
  SharedMeshData* bindPoses;
  // The skeleton's global matrices as they are, without the root inverse and the bind poses.
  bool poseMatricesOnly;
  Matrix4x4f* output;
};
static_assert(sizeof(SkinMatrixJobData) == 48 && offsetof(SkinMatrixJobData, output) == 40,
              "the renderer's job record is 48 bytes");

// The job function, of the skin-matrix hook's shape (SkinMatrixFunction): jobData is a SkinMatrixJobData.
// It reads the animator's skinning pose (none while the animator keeps its transforms: every output the
// identity, with an error logged) and gives back a pose made for the call on the worker.
void CalculateAnimatorSkinMatrices(void* jobData);

// The arithmetic of the job on a pose it already holds (null: every output the identity, with an error
// logged). Bind poses beyond the given count count as the identity.
void ComputeSkinMatrices(const kinemo::SkeletonMatrixPose* pose, const uint16_t* boneNodes, int32_t rootNode,
                         int32_t boneCount, const Matrix4x4f* bindPoses, size_t bindPoseCount, bool poseMatricesOnly,
                         Matrix4x4f* output);

// The root inverse: the inverse of the root's rotation with its scale and shear removed (orthonormal),
// translation minus that rotation applied to the root's translation. A root whose 3 x 3 part has
// |determinant| < 1e-6 gives the identity rotation.
kinemo::AffineX SkinRootInverse(const kinemo::AffineX& root);
