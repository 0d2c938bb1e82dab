// The canvas scene's script bodies: each panel builds the quad of its rect transform's rectangle through
// the engine assembly's mesh members and gives it to its canvas renderer with its colour and clipping; a
// fader sets its canvas group's alpha; the tween clock runs a tween through the UI's tween runner.
#include <cstdio>

#include "Managed/OrvexEngine.UI/UI/TweenRunner.h"
#include "PlayerScripts.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"

// Draws flat panels and runs alpha and tween probes on a canvas, printing what the fader and the
// two clocks observe. A panel builds and submits its mesh once in Start, and the group fader also
// works once in Start. The tween clock and the cross fader set a low frame rate in Awake, then
// print in each Update and begin their fade on the frame that equals startFrame. The tween clock
// hands a probe to a runner, which works through the probe's methods below; the cross fader goes
// through its graphic and reads the result back from the canvas renderer.
void Match_Panel_Start(Match_Panel_o* self, const MethodInfo*) {
  Match_Panel_Start_ResolveUsages();
  auto* component = reinterpret_cast<OrvexEngine_Component_o*>(self);
  auto* rectTransform = reinterpret_cast<OrvexEngine_RectTransform_o*>(OrvexEngine_Component_get_transform(component, nullptr));
  const OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(rectTransform, nullptr);
  TravikArray* corners = travik_array_new(Match_Panel_Start_use_vectorClass, 4);
  auto* corner = static_cast<OrvexEngine_Vector3_t*>(ScriptingArrayElementAddress(corners, 0, sizeof(OrvexEngine_Vector3_t)));
  // The rectangle stores a corner and a size, so the far edges are sums: a minimum of (-50, -20)
  // with size 100 by 40 gives corners from (-50, -20) to (50, 20).
  const float x0 = r.m_XMin, y0 = r.m_YMin, x1 = r.m_XMin + r.m_Width, y1 = r.m_YMin + r.m_Height;
  corner[0] = {x0, y0, 0};
  corner[1] = {x0, y1, 0};
  corner[2] = {x1, y1, 0};
  corner[3] = {x1, y0, 0};
  TravikArray* triangles = travik_array_new(Match_Panel_Start_use_intClass, 6);
  auto* index = static_cast<int32_t*>(ScriptingArrayElementAddress(triangles, 0, sizeof(int32_t)));
  // Both triangles share the diagonal from corner 0 to corner 2 and wind the same way round;
  // reordering the corners above means changing these indices too.
  const int32_t quad[6] = {0, 1, 2, 0, 2, 3};
  for (int k = 0; k < 6; ++k) index[k] = quad[k];
  auto* mesh = reinterpret_cast<OrvexEngine_Mesh_o*>(travik_object_new(Match_Panel_Start_use_meshClass));
  OrvexEngine_Mesh_ctor(mesh, nullptr);
  // The vertices go in before the triangles that index them, and the bounds are computed once both
  // are set.
  OrvexEngine_Mesh_set_vertices(mesh, corners, nullptr);
  OrvexEngine_Mesh_set_triangles(mesh, triangles, nullptr);
  OrvexEngine_Mesh_RecalculateBounds(mesh, nullptr);
  auto* rendererType =
      reinterpret_cast<System_Type_o*>(ScriptingClassGetSystemType(Match_Panel_Start_use_rendererClass));
  auto* renderer =
      reinterpret_cast<OrvexEngine_CanvasRenderer_o*>(OrvexEngine_Component_GetComponent_Type(component, rendererType, nullptr));
  OrvexEngine_CanvasRenderer_SetMesh(renderer, mesh, nullptr);
  OrvexEngine_CanvasRenderer_SetMaterial_Texture(
      renderer, OrvexEngine_Canvas_GetDefaultCanvasMaterial(nullptr, nullptr),
      reinterpret_cast<OrvexEngine_Texture_o*>(OrvexEngine_Texture2D_get_whiteTexture(nullptr, nullptr)), nullptr);
  OrvexEngine_CanvasRenderer_SetColor(renderer, self->color, nullptr);
  // The clip rectangle is applied only when clipped is set; otherwise the field's value has no
  // effect.
  if (self->clipped) OrvexEngine_CanvasRenderer_EnableRectClipping(renderer, self->clip, nullptr);
}

void Match_GroupFader_Start(Match_GroupFader_o* self, const MethodInfo*) {
  Match_GroupFader_Start_ResolveUsages();
  auto* component = reinterpret_cast<OrvexEngine_Component_o*>(self);
  auto* groupType = reinterpret_cast<System_Type_o*>(ScriptingClassGetSystemType(Match_GroupFader_Start_use_groupClass));
  auto* group =
      reinterpret_cast<OrvexEngine_CanvasGroup_o*>(OrvexEngine_Component_GetComponent_Type(component, groupType, nullptr));
  OrvexEngine_CanvasGroup_set_alpha(group, self->alpha, nullptr);
  // The alpha is read back from the group rather than echoed, and nine significant digits are
  // enough to tell any two float values apart.
  std::printf("group: set %.9g holds %.9g\n", self->alpha, OrvexEngine_CanvasGroup_get_alpha(group, nullptr));
  std::fflush(stdout);
}

void Match_TweenClock_Awake(Match_TweenClock_o*, const MethodInfo*) {
  // Four frames a second makes a frame nominally 0.25 s, so a tween of 1 s spans about four of
  // them.
  OrvexEngine_Application_set_targetFrameRate(nullptr, 4, nullptr);
}

void Match_TweenClock_Update(Match_TweenClock_o* self, const MethodInfo*) {
  Match_TweenClock_Update_ResolveUsages();
  const int32_t frame = OrvexEngine_Time_get_frameCount(nullptr, nullptr);
  std::printf("tween: frame %d delta %.9g\n", frame, OrvexEngine_Time_get_deltaTime(nullptr, nullptr));
  // The test is for equality, so a clock whose first Update comes after startFrame does not start
  // its tween.
  if (frame == self->startFrame) {
    auto* runner = reinterpret_cast<OrvexEngine_UI_TweenRunner_1_Match_TweenProbe_o*>(
        travik_object_new(Match_TweenClock_Update_use_runnerClass));
    OrvexEngine_UI_TweenRunner_1_ctor_Match_TweenProbe(runner, nullptr);
    // The runner is given this behaviour as its host before StartTween is called on it.
    OrvexEngine_UI_TweenRunner_1_Init_Match_TweenProbe(runner, reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), nullptr);
    self->m_Runner = runner;
    // The probe starts zeroed and its duration is the one setting it carries; the runner reads it
    // through get_duration.
    Match_TweenProbe_t probe{};
    probe.m_Duration = self->duration;
    OrvexEngine_UI_TweenRunner_1_StartTween_Match_TweenProbe(runner, probe, nullptr);
  }
  std::fflush(stdout);
}

// Receives the tween's progress as a fraction and prints it with the frame, so each step can be
// matched to the delta that Update printed. The output is flushed by Update, not here.
void Match_TweenProbe_TweenValue(Match_TweenProbe_t*, float floatPercentage, const MethodInfo*) {
  std::printf("tween: frame %d applied %.9g\n", OrvexEngine_Time_get_frameCount(nullptr, nullptr), floatPercentage);
}
// The probe drives no object that could go away, so it reports a valid target at all times.
bool Match_TweenProbe_ValidTarget(Match_TweenProbe_t*, const MethodInfo*) { return true; }
bool Match_TweenProbe_get_ignoreTimeScale(Match_TweenProbe_t*, const MethodInfo*) { return false; }
float Match_TweenProbe_get_duration(Match_TweenProbe_t* self, const MethodInfo*) { return self->m_Duration; }

ORVEX_TWEEN_RUNNER_BODIES(Match_TweenProbe)

void Match_Swatch_ctor(Match_Swatch_o* self, const MethodInfo*) { OrvexEngine_UI_MaskableGraphic_ctor(self, nullptr); }

void Match_CrossFader_Awake(Match_CrossFader_o*, const MethodInfo*) {
  OrvexEngine_Application_set_targetFrameRate(nullptr, 4, nullptr);
}

void Match_CrossFader_Update(Match_CrossFader_o* self, const MethodInfo*) {
  Match_CrossFader_Update_ResolveUsages();
  auto* graphicType = reinterpret_cast<System_Type_o*>(ScriptingClassGetSystemType(Match_CrossFader_Update_use_graphicClass));
  auto* graphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(
      OrvexEngine_Component_GetComponent_Type(reinterpret_cast<OrvexEngine_Component_o*>(self), graphicType, nullptr));
  const int32_t frame = OrvexEngine_Time_get_frameCount(nullptr, nullptr);
  // The false argument keeps the fade on scaled time, as the probe above does for its own tween.
  if (frame == self->startFrame) OrvexEngine_UI_Graphic_CrossFadeAlpha(graphic, self->alpha, self->duration, false, nullptr);
  // Read after the fade may have begun, so the line for startFrame includes anything
  // CrossFadeAlpha applied at once.
  const OrvexEngine_Color_t colour =
      OrvexEngine_CanvasRenderer_GetColor(OrvexEngine_UI_Graphic_get_canvasRenderer(graphic, nullptr), nullptr);
  std::printf("fade: frame %d alpha %.9g\n", frame, colour.a);
  std::fflush(stdout);
}
