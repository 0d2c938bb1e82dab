// The pitch's markings as a function of the ground point: the texture formula samples it per texel.
#include "Tools/databuilder/Classes/PitchMarkings.h"

#include <cmath>

namespace databuilder {
namespace {

// Within half a line width of the segment from a to b along one axis, at c on the other.
bool OnSegment(float along, float across, float from, float to, float at, float half) {
  return along >= from - half && along <= to + half && std::fabs(across - at) <= half;
}

}  // namespace

PitchColour PitchTexel(const PitchPicture& picture, float x, float z) {
  using D = PitchDimensions;
  const float half = 0.5f * picture.lineWidth;
  const float ax = std::fabs(x), az = std::fabs(z);
  const bool inside = ax <= D::kGoalLineX + half && az <= D::kTouchLineZ + half;
  bool line = false;
  if (inside) {
    line = OnSegment(az, ax, 0, D::kTouchLineZ, D::kGoalLineX, half) ||  // goal lines
           OnSegment(ax, az, 0, D::kGoalLineX, D::kTouchLineZ, half) ||  // touch lines
           std::fabs(x) <= half ||                                        // halfway line
           std::fabs(std::hypot(x, z) - D::kCentreCircleRadius) <= half ||
           std::hypot(x, z) <= 2 * half ||                                // centre spot
           OnSegment(az, ax, 0, D::kPenaltyAreaZ, D::kGoalLineX - D::kPenaltyAreaDepth, half) ||
           OnSegment(ax, az, D::kGoalLineX - D::kPenaltyAreaDepth, D::kGoalLineX, D::kPenaltyAreaZ, half) ||
           OnSegment(az, ax, 0, D::kGoalAreaZ, D::kGoalLineX - D::kGoalAreaDepth, half) ||
           OnSegment(ax, az, D::kGoalLineX - D::kGoalAreaDepth, D::kGoalLineX, D::kGoalAreaZ, half);
  }
  // The goals' floor between the posts, behind the goal line.
  if (ax > D::kGoalLineX && ax <= D::kGoalBackX && az <= D::kGoalMouthZ) line = true;
  if (line) return PitchColour::kLine;
  const float u = (x + 0.5f * picture.worldWidth) / picture.worldWidth;
  int band = static_cast<int>(std::floor(u * static_cast<float>(picture.stripes)));
  return (band & 1) == 0 ? PitchColour::kStripeA : PitchColour::kStripeB;
}

}  // namespace databuilder
