// The match camera: a field of view by the screen's shape, a slow-starting flight to a cinematic anchor,
// and a follow that eases toward a point over its target and stops panning toward an edge of the pitch
// whose marker it already sees.
#include "EventCalls.h"
#include "Game.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"

using namespace game_match;

namespace {

using CameraO = Game_Match_MatchCamera_o;

// Frames of 4:3 and narrower, up to 16:10, and wider.
constexpr float kNarrowAspect = 1.35f;
constexpr float kWideAspect = 1.6f;
constexpr float kNarrowView = 11.5f;
constexpr float kMiddleView = 11.0f;
constexpr float kWideView = 10.0f;
// The field of view at which Frame leaves the height as given; each degree above it raises the
// camera by one unit.
constexpr float kBaseView = 10.0f;
// Both rates are multiplied by shotTime to give the fraction of the remaining way covered in one
// update, so the pull toward the anchor strengthens as the shot runs.
constexpr float kShotMoveRate = 0.05f;
constexpr float kShotTurnRate = 0.04f;
constexpr float kShotTimeStep = 0.01f;
// Shares of the target's own position that the camera copies. Being below one, they make the
// camera travel less than its target.
constexpr float kFollowAlong = 0.9f;
constexpr float kFollowHeight = 0.3f;
constexpr float kFollowAcross = 0.6f;
// Compared with a squared length, which spares the square root.
constexpr float kDeadZone = 0.05f;
constexpr float kEasing = 0.035f;

OrvexEngine_Camera_o* CameraOf(CameraO* self, TravikClass* cameraClass) {
  return Checked(ComponentOf<OrvexEngine_Camera_o>(self, cameraClass));
}

// Tests the renderer's bounding box against the frustum planes, so a marker counts as seen as soon
// as its box touches the view. The marker must carry a renderer.
bool InView(TravikArray* planes, OrvexEngine_GameObject_o* marker, TravikClass* rendererClass) {
  auto* renderer = reinterpret_cast<OrvexEngine_Renderer_o*>(
      OrvexEngine_GameObject_GetComponent(Checked(marker), orvex_engine::TypeOf(rendererClass), nullptr));
  return OrvexEngine_GeometryUtility_TestPlanesAABB(nullptr, planes, OrvexEngine_Renderer_get_bounds(Checked(renderer), nullptr),
                                                    nullptr);
}

}  // namespace

void Game_Match_MatchCamera_Start(CameraO* self, const MethodInfo*) {
  // Kept for ResetView, which puts this rotation back.
  Checked(self)->startRotation = OrvexEngine_Transform_get_rotation(TransformOf(self), nullptr);
}

void Game_Match_MatchCamera_Frame(CameraO* self, OrvexEngine_GameObject_o* target, float lateral, float height, float distance,
                                  const MethodInfo*) {
  Game_Match_MatchCamera_Frame_ResolveUsages();
  Checked(self);
  self->followTarget = target;
  self->lateralOffset = lateral;
  // Assigned afresh before the view's extra is added, so repeated calls don't pile up. A height of
  // 20 with a view of 11.5 degrees ends at 21.5. The view is read once here; a later change of it
  // does not alter the height.
  self->height = height;
  self->distance = distance;
  // Update serves a shot before a follow, so an anchor left in place would keep the new target
  // from being followed.
  self->shotTarget = nullptr;
  // A wider view sits higher.
  self->height += OrvexEngine_Camera_get_fieldOfView(CameraOf(self, Game_Match_MatchCamera_Frame_use_cameraClass), nullptr) - kBaseView;
}

void Game_Match_MatchCamera_FocusShot(CameraO* self, OrvexEngine_Transform_o* anchor, const MethodInfo*) {
  Checked(self);
  self->shotTarget = anchor;
  // Each shot starts from zero, which makes the first interpolation fraction zero and gives the
  // flight its slow start.
  self->shotTime = 0.0f;
  self->followTarget = nullptr;
}

void Game_Match_MatchCamera_ResetView(CameraO* self, const MethodInfo*) {
  Checked(self);
  // With both targets cleared Update finds nothing to move toward, so the restored position and
  // rotation stay.
  self->followTarget = nullptr;
  self->shotTarget = nullptr;
  OrvexEngine_Transform_o* transform = TransformOf(self);
  OrvexEngine_Transform_set_position(transform, self->startPosition, nullptr);
  OrvexEngine_Transform_set_rotation(transform, self->startRotation, nullptr);
}

void Game_Match_MatchCamera_Update(CameraO* self, const MethodInfo*) {
  Game_Match_MatchCamera_Update_ResolveUsages();
  Checked(self);
  OrvexEngine_Camera_o* camera = CameraOf(self, Game_Match_MatchCamera_Update_use_cameraClass);
  // Both sides are cast first, since integer division would turn 1920 by 1080 into 1 and select
  // the narrow view.
  const float aspect = static_cast<float>(OrvexEngine_Screen_get_width(nullptr, nullptr)) /
                       static_cast<float>(OrvexEngine_Screen_get_height(nullptr, nullptr));
  OrvexEngine_Camera_set_fieldOfView(camera, aspect < kNarrowAspect ? kNarrowView : (aspect < kWideAspect ? kMiddleView : kWideView),
                                     nullptr);
  const float factor = Game_Match_MatchController_GetFrameFactor(nullptr, nullptr);
  OrvexEngine_Transform_o* transform = TransformOf(self);
  const V3 position = PositionOf(transform);
  if (Present(self->shotTarget)) {
    const V3 anchor = PositionOf(self->shotTarget);
    const Quat turn = OrvexEngine_Transform_get_rotation(self->shotTarget, nullptr);
    // Interpolates from the current position, not from where the shot began, so the steps
    // compound. With a factor of 1, shotTime is 1 after 100 updates and that update covers 5
    // percent of what is left.
    OrvexEngine_Transform_set_position(transform, OrvexEngine_Vector3_Lerp(nullptr, position, anchor, self->shotTime * kShotMoveRate, nullptr),
                                       nullptr);
    const Quat rotation = OrvexEngine_Transform_get_rotation(transform, nullptr);
    OrvexEngine_Transform_set_rotation(transform, OrvexEngine_Quaternion_Lerp(nullptr, rotation, turn, self->shotTime * kShotTurnRate, nullptr),
                                       nullptr);
    // Advanced after use and scaled by the frame factor, so the build-up follows elapsed time and
    // not the number of frames.
    self->shotTime += factor * kShotTimeStep;
    return;
  }
  // Stays zero without a target, which falls inside the dead zone below and leaves the camera
  // where it is.
  V3 m{0, 0, 0};
  if (Present(self->followTarget)) {
    const V3 t = PositionOf(OrvexEngine_GameObject_get_transform(self->followTarget, nullptr));
    // A target at x 40 asks for camera x 36. Height rises by 0.3 of the target's height, and a
    // target below ground level adds nothing.
    const V3 wanted{t.x * kFollowAlong, self->height + (t.y > 0.0f ? t.y : 0.0f) * kFollowHeight, self->distance + t.z * kFollowAcross};
    m = Sub(wanted, position);
    m.x += self->lateralOffset;
    TravikClass* renderers = Game_Match_MatchCamera_Update_use_rendererClass;
    // Taken after this update's field of view is set but before the camera moves, so the edge
    // tests judge the view from its present place.
    TravikArray* planes = OrvexEngine_GeometryUtility_CalculateFrustumPlanes(nullptr, camera, nullptr);

    // Only movement toward a marker already in view is cancelled; the camera can still pan away
    // from that edge. Each axis is judged separately, so it may stop along the pitch and still
    // move across it, and height is never held.
    if ((m.x < 0.0f && InView(planes, self->markerMinusX, renderers)) || (m.x > 0.0f && InView(planes, self->markerPlusX, renderers)))
      m.x = 0.0f;
    if ((m.z < 0.0f && InView(planes, self->markerMinusZ, renderers)) || (m.z > 0.0f && InView(planes, self->markerPlusZ, renderers)))
      m.z = 0.0f;
  }
  // A dead zone of about 0.22 units.
  if (SquaredLength(m) > kDeadZone)
    OrvexEngine_Transform_set_position(transform, Add(position, Scale(m, kEasing * factor)), nullptr);
}
