#pragma once
// The markings of the match's pitch, in the pitch frame: x along the pitch, z across it, the centre spot at
// the origin. Goal lines at |x| = 45.375, touch lines at |z| = 25.25, goal mouths |z| <= 3.75 with the
// goals' floor reaching back to |x| = 47.3; the areas and the circle are the usual proportions of a pitch
// of that size.
namespace databuilder {

struct PitchDimensions {
  static constexpr float kGoalLineX = 45.375f;
  static constexpr float kTouchLineZ = 25.25f;
  static constexpr float kGoalMouthZ = 3.75f;
  static constexpr float kGoalBackX = 47.3f;
  static constexpr float kCentreCircleRadius = 7.0f;
  static constexpr float kPenaltyAreaDepth = 12.5f;
  static constexpr float kPenaltyAreaZ = 15.5f;
  static constexpr float kGoalAreaDepth = 4.2f;
  static constexpr float kGoalAreaZ = 7.0f;
};

struct PitchPicture {
  float worldWidth = 0;
  float worldDepth = 0;
  int stripes = 1;
  float lineWidth = 0;
};

enum class PitchColour { kStripeA = 0, kStripeB = 1, kLine = 2 };

// The colour of the pitch at (x, z).
PitchColour PitchTexel(const PitchPicture& picture, float x, float z);

}  // namespace databuilder
