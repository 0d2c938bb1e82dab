#pragma once
// The player loop's hook slots: an optional module (or the platform) writes its functions here when it
// starts and empties them when it stops, beside its module-interface slot; the loop calls each filled slot
// at its place in the frame. Main thread only.

struct PlayerLoopCallbacks {
  using Hook = void (*)();
  using DisplayHook = void (*)(int display);
  Hook cloudWebServicesUpdate;
  Hook textGeneratorCacheCleanup;
  Hook updateCanvasRectTransforms;
  Hook physicsFirstFixedStep;
  // 3D physics: every fixed step (after the scripts' fixed update), once after the fixed-step loop, when
  // time stands still (before the clock's update), and after the scripts' late update.
  Hook physicsFixedUpdate;
  Hook physicsAfterFixedLoop;
  Hook physicsZeroTimeScale;
  Hook physicsLateFrame;
  Hook physics2DFixedUpdate;
  Hook physics2DAfterFixedLoop;
  Hook guiInputEvents;
  // The scripts' mouse messages, right after the GUI has had the frame's events (which may mark the
  // mouse as used by the GUI) and before the scripts' update.
  Hook scriptMouseEvents;
  Hook speedTreeWindUpdate;
  Hook particleSystemBeginUpdateAll;
  // The native plug-ins' queued messages to scripts, delivered just before the platform's deferred events.
  Hook pluginMessages;
  // The platform's deferred events (pause and resume announced by the platform), after the scripts and
  // animation and before the cameras.
  Hook deferredPlatformEvents;
  Hook particleSystemEndUpdateAll;
  Hook globalIlluminationUpdate;
  Hook prepareWorldSpaceCanvases;
  Hook prepareCameraCanvases;
  // The platform's queued Game Center notices (one a frame), after the end-of-frame input and memory steps.
  Hook gameCenterCallbacks;
  // The audio module: at the start of every fixed step, and after the late update and the steps that follow
  // it, just before the particles finish their frame.
  Hook audioFixedUpdate;
  Hook audioUpdate;
  DisplayHook renderOverlayCanvases;
  DisplayHook guiRepaint;
};
PlayerLoopCallbacks& GetPlayerLoopCallbacks();
