/*
 * Keeps the options in a plain record of fields with default initialisers, which the manager class
 * inherits beside its engine base. That split lets Reset assign a fresh record while the methods
 * still use the fields as their own. Transfer is the one description of the stored form: its call
 * order, its name strings and its Align calls together fix the layout for reading and writing
 * alike. The clamping, cursor and getter methods work on those same fields. A separate table of
 * function pointers carries the questions that need a graphics device.
 */
#pragma once
// The build's player options: identity strings, default screen size and orientation, allowed
// auto-rotation, rendering path and colour space, display-buffer options, background behaviour, the
// default cursor, cloud identifiers, and the options of other target platforms, which are stored and
// carried but not consulted here. Main thread only.
#include <cstdint>
#include <type_traits>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

// A reference to a Texture2D, held as its instance ID. The texture class belongs to a subsystem not
// built yet, so the reference names its class by ID.
// How the stored default orientation is written: 0 to 3 a fixed orientation, in the order
// ScreenManager::ApplyDefaultOrientation takes them, and 4 auto-rotation.
enum DefaultScreenOrientation : int32_t {
  // These numbers are stored, so they must not be renumbered. Values 0 to 3 also match the indices
  // GetAutoRotationAllowed takes, with right before left.
  kDefaultOrientationPortrait = 0,
  kDefaultOrientationPortraitUpsideDown = 1,
  kDefaultOrientationLandscapeRight = 2,
  kDefaultOrientationLandscapeLeft = 3,
  // No valid index for GetAutoRotationAllowed, which reports 4 as out of range; test for this
  // value before using a stored orientation as an index.
  kDefaultOrientationAutoRotation = 4,
};

// Holds only an ID, so nothing at compile time proves that it names a texture.
// InstallDefaultCursor therefore checks the class of the resolved object before using it.
struct TextureReference {
  static constexpr bool kIsObjectReference = true;
  static const char* GetTypeString() { return "PPtr<Texture2D>"; }
  int32_t GetInstanceID() const { return instanceID; }
  void SetInstanceID(int32_t id) { instanceID = id; }
  bool operator==(const TextureReference&) const = default;
  int32_t instanceID = 0;
};

// Gives its type name as Vector2f, not as the C++ name, so renaming the struct leaves that text
// alone.
struct PlayerVector2 {
  static const char* GetTypeString() { return "Vector2f"; }
  float x = 0.0f;
  float y = 0.0f;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
  }
};

// Stored in this order; "Others" comes first in memory.
struct AspectRatios {
  static const char* GetTypeString() { return "AspectRatios"; }
  bool others = true;
  bool ratio4x3 = true;
  bool ratio5x4 = true;
  bool ratio16x10 = true;
  bool ratio16x9 = true;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    // Stream order differs from memory order, so the struct cannot be copied as raw bytes. Stored
    // flags 1, 0, 0, 0, 0 mean 4:3 only, while the same values laid over the members in memory
    // order would set others instead.
    transfer.Transfer(ratio4x3, "4:3");
    transfer.Transfer(ratio5x4, "5:4");
    transfer.Transfer(ratio16x10, "16:10");
    transfer.Transfer(ratio16x9, "16:9");
    transfer.Transfer(others, "Others");
  }
};

// The value fields with their defaults, in stream order. Reset returns them to these, except the few
// PlayerSettings::Reset keeps.
struct PlayerSettingsValues {
  // Adding or moving a field here needs the matching change in PlayerSettings::Transfer, which
  // lists the fields by hand; a field left out there would be neither loaded nor saved.
  bool AndroidProfiler = false;
  int32_t defaultScreenOrientation = kDefaultOrientationAutoRotation;  // a DefaultScreenOrientation
  int32_t targetDevice = 2;
  bool useOnDemandResources = false;
  int32_t accelerometerFrequency = 60;
  // Empty until loaded. Reset moves this and the product name aside and puts them back, so neither
  // becomes empty again there.
  EngineString companyName;
  EngineString productName;
  // Works together with cursorHotspot when the cursor is installed; if the reference does not
  // resolve to a texture, the hotspot is not used either.
  TextureReference defaultCursor;
  PlayerVector2 cursorHotspot;
  TextureReference m_VirtualRealitySplashScreen;
  int32_t defaultScreenWidth = 1024;
  int32_t defaultScreenHeight = 768;
  int32_t defaultScreenWidthWeb = 960;
  int32_t defaultScreenHeightWeb = 600;
  // CheckConsistency holds this within 0 to 3.
  int32_t m_RenderingPath = 1;
  int32_t m_MobileRenderingPath = 1;
  // A request rather than the outcome: GetDesiredColorSpace answers 0 for a stored 1 when the
  // device lacks sRGB. CheckConsistency holds the stored value to 0 or 1.
  int32_t m_ActiveColorSpace = 0;  // 0 gamma, 1 linear
  bool m_MTRendering = true;
  bool m_MobileMTRendering = false;
  bool m_Stereoscopic3D = false;
  int32_t iosShowActivityIndicatorOnLoading = -1;
  int32_t androidShowActivityIndicatorOnLoading = -1;
  int32_t iosAppInBackgroundBehavior = 0;
  int32_t displayResolutionDialog = 1;
  bool iosAllowHTTPDownload = true;
  // This flag and the next three answer GetAutoRotationAllowed for indices 0, 1, 2 and 3 in this
  // order, so all four orientations are allowed by default.
  bool allowedAutorotateToPortrait = true;
  bool allowedAutorotateToPortraitUpsideDown = true;
  bool allowedAutorotateToLandscapeRight = true;
  bool allowedAutorotateToLandscapeLeft = true;
  bool useOSAutorotation = true;
  bool use32BitDisplayBuffer = true;
  bool disableDepthAndStencilBuffers = false;
  bool defaultIsFullScreen = true;
  bool defaultIsNativeResolution = true;
  bool runInBackground = false;
  bool captureSingleScreen = false;
  bool overrideIPodMusic = false;
  bool prepareIOSForRecording = false;
  bool submitAnalytics = true;
  bool usePlayerLog = true;
  bool bakeCollisionMeshes = false;
  bool forceSingleInstance = false;
  bool resizableWindow = false;
  bool useMacAppStoreValidation = false;
  bool gpuSkinning = false;
  bool xboxPIXTextureCapture = false;
  bool xboxEnableAvatar = false;
  bool xboxEnableKinect = false;
  bool xboxEnableKinectAutoTracking = false;
  bool xboxEnableFitness = false;
  bool visibleInBackground = false;
  bool allowFullscreenSwitch = true;
  int32_t macFullscreenMode = 2;
  int32_t d3d9FullscreenMode = 1;
  int32_t d3d11FullscreenMode = 1;
  uint32_t xboxSpeechDB = 0;
  bool xboxEnableHeadOrientation = false;
  bool xboxEnableGuest = false;
  bool xboxEnablePIXSampling = false;
  bool xboxEnableEnableRenderThreadRunsJobs = false;
  bool n3dsDisableStereoscopicView = false;
  bool n3dsEnableSharedListOpt = true;
  bool n3dsEnableVSync = false;
  bool uiUse16BitDepthBuffer = false;
  bool ignoreAlphaClear = false;
  int32_t xboxOneResolution = 0;
  int32_t xboxOneMonoLoggingLevel = 0;
  // Survives Reset, unlike defaultCursor and m_VirtualRealitySplashScreen, which go back to ID 0.
  TextureReference ps3SplashScreen;
  int32_t videoMemoryForVertexBuffers = 0;
  int32_t psp2PowerMode = 0;
  bool psp2AcquireBGM = true;
  int32_t wiiUTVResolution = 0;
  int32_t wiiUGamePadMSAA = 1;
  bool wiiUSupportsNunchuk = false;
  bool wiiUSupportsClassicController = false;
  bool wiiUSupportsBalanceBoard = false;
  bool wiiUSupportsMotionPlus = false;
  bool wiiUSupportsProController = false;
  bool wiiUAllowScreenCapture = true;
  int32_t wiiUControllerCount = 0;
  AspectRatios m_SupportedAspectRatios;
  // Construction leaves this and the version empty; it is Reset that writes the fallback texts
  // declared in PlayerSettings.
  EngineString bundleIdentifier;
  EngineString bundleVersion;
  // Built here without a label. The PlayerSettings constructor replaces it with an array made with
  // the object's memory label, and Reset carries the contents over.
  dynamic_array<PPtr<Object>> preloadedAssets;
  bool metroEnableIndependentInputSource = false;
  bool metroEnableLowLatencyPresentationAPI = false;
  bool xboxOneDisableKinectGpuReservation = false;
  bool virtualRealitySupported = false;
  EngineString cloudProjectId;
  EngineString projectName;
  EngineString organizationId;
  // Goes back to false in Reset, although the three identifiers before it are kept.
  bool cloudEnabled = false;
};

// What the player settings ask of the graphics device; null entries answer false.
struct PlayerSettingsDeviceQueries {
  // AfterLoad asks this before it installs the cursor; a null entry counts as no device, and the
  // install is skipped.
  bool (*hasGfxDevice)() = nullptr;
  bool (*supportsSRGB)() = nullptr;
};
// Returns the one shared table by mutable reference, so its entries are filled in place. The table
// is created on the first call with both entries null.
PlayerSettingsDeviceQueries& GetPlayerSettingsDeviceQueries();

// The record is a second base and not a member, so its fields need no qualifier and Reset can
// assign the whole record without touching the manager base.
class PlayerSettings : public GlobalGameManager, public PlayerSettingsValues {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDPlayerSettings;
  static constexpr int kSerializedVersion = 8;
  static constexpr const char* kDefaultBundleIdentifier = "com.Company.ProductName";
  static constexpr const char* kDefaultBundleVersion = "1.0";

  PlayerSettings(MemLabel label, CreationMode mode);
  ~PlayerSettings() override;

  int GetClassID() const override { return kClassIDPlayerSettings; }
  void Reset() override;
  // The empty override keeps the base behaviour out, so a call changes no option.
  void SmartReset() override {}
  void CheckConsistency() override;
  // Installs the default cursor for after-load modes 1 and 2 once a graphics device exists.
  void AfterLoad(int mode) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Installs the default cursor when manager slot 0 holds the player settings.
  static void PostInitializeClass();

  // Index 0..3: portrait, portrait upside down, landscape right, landscape left; any other index is
  // reported as an error and answers false.
  bool GetAutoRotationAllowed(int32_t index) const;
  // The stored colour space when the device supports sRGB, gamma otherwise.
  int32_t GetDesiredColorSpace() const;
  int32_t GetMobileRenderingPath() const { return m_MobileRenderingPath; }
  bool GetSubmitAnalytics() const { return submitAnalytics; }

  // Const because it changes the shared cursor state and no option. It does not ask for a graphics
  // device itself; AfterLoad does that before calling.
  void InstallDefaultCursor() const;
};

// The result can be null, so test it as PostInitializeClass does.
PlayerSettings* GetPlayerSettingsPtr();
// Requires that the settings manager exists; where it may not, use the pointer form.
PlayerSettings& GetPlayerSettings();

// One body serves reading and writing: the fields are passed by reference and the back end decides
// the direction. For a back end that works by position, inserting, removing or swapping a call
// shifts everything behind it.
template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  // Comes before the first field of this class, so a back end knows the version by the time the
  // fields arrive.
  transfer.SetVersion(kSerializedVersion);
  // One list serves every back end: the reference remapper skips the fields that cannot hold a reference.
  transfer.Transfer(AndroidProfiler, "AndroidProfiler");
  // A bool is shorter than the integer that follows, so the stream is aligned before it goes on.
  // The same call closes the later runs of bools; leaving one out could move the fields behind it.
  transfer.Align();
  transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
  transfer.Transfer(targetDevice, "targetDevice");
  transfer.Transfer(useOnDemandResources, "useOnDemandResources");
  transfer.Align();
  transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
  transfer.Align();
  transfer.Transfer(companyName, "companyName");
  // Text can end at any byte, so every string in this list is followed by an Align before the next
  // field.
  transfer.Align();
  transfer.Transfer(productName, "productName");
  transfer.Align();
  transfer.Transfer(defaultCursor, "defaultCursor");
  transfer.Transfer(cursorHotspot, "cursorHotspot");
  transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
  transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
  transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
  transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
  transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
  transfer.Transfer(m_RenderingPath, "m_RenderingPath");
  transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
  transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
  // Three bools share the one Align behind them; aligning after each would give a different
  // layout.
  transfer.Transfer(m_MTRendering, "m_MTRendering");
  transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
  transfer.Transfer(m_Stereoscopic3D, "m_Stereoscopic3D");
  transfer.Align();
  transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
  transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
  transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
  transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
  // Eight bools run together from here to the Align behind disableDepthAndStencilBuffers, the four
  // auto-rotation flags among them.
  transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
  transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
  transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
  transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
  transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
  transfer.Transfer(useOSAutorotation, "useOSAutorotation");
  transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
  transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
  transfer.Align();
  // Twenty bools form one run up to the next Align. A flag added among them changes the length of
  // the run and may change the padding after it.
  transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
  transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
  transfer.Transfer(runInBackground, "runInBackground");
  transfer.Transfer(captureSingleScreen, "captureSingleScreen");
  // This name and the next contain spaces and differ from the member names. A back end that finds
  // fields by name depends on the exact text, so they must not be tidied to match.
  transfer.Transfer(overrideIPodMusic, "Override IPod Music");
  transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
  transfer.Transfer(submitAnalytics, "submitAnalytics");
  transfer.Transfer(usePlayerLog, "usePlayerLog");
  transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
  transfer.Transfer(forceSingleInstance, "forceSingleInstance");
  transfer.Transfer(resizableWindow, "resizableWindow");
  transfer.Transfer(useMacAppStoreValidation, "useMacAppStoreValidation");
  transfer.Transfer(gpuSkinning, "gpuSkinning");
  transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
  transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
  transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
  transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
  transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
  transfer.Transfer(visibleInBackground, "visibleInBackground");
  transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
  transfer.Align();
  transfer.Transfer(macFullscreenMode, "macFullscreenMode");
  transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
  transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
  transfer.Align();
  transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
  // From here four bools are each aligned on their own, unlike the packed runs above, so they must
  // not be merged into one run.
  transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
  transfer.Align();
  transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
  transfer.Align();
  transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
  transfer.Align();
  transfer.Transfer(xboxEnableEnableRenderThreadRunsJobs, "xboxEnableEnableRenderThreadRunsJobs");
  transfer.Align();
  transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
  transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
  transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
  transfer.Transfer(uiUse16BitDepthBuffer, "uiUse16BitDepthBuffer");
  transfer.Transfer(ignoreAlphaClear, "ignoreAlphaClear");
  transfer.Align();
  transfer.Transfer(xboxOneResolution, "xboxOneResolution");
  transfer.Transfer(xboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
  transfer.Transfer(ps3SplashScreen, "ps3SplashScreen");
  transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
  transfer.Transfer(psp2PowerMode, "psp2PowerMode");
  transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
  transfer.Align();
  transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
  transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
  transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
  transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
  transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
  transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
  transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
  transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
  transfer.Align();
  transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
  // Moves five bools in the stream order of AspectRatios, with "Others" last; the Align behind it
  // closes that run.
  transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
  transfer.Align();
  transfer.Transfer(bundleIdentifier, "bundleIdentifier");
  transfer.Align();
  transfer.Transfer(bundleVersion, "bundleVersion");
  transfer.Align();
  // The array is followed directly by three bools, and the next Align comes only after those.
  // virtualRealitySupported then has an Align of its own.
  transfer.Transfer(preloadedAssets, "preloadedAssets");
  transfer.Transfer(metroEnableIndependentInputSource, "metroEnableIndependentInputSource");
  transfer.Transfer(metroEnableLowLatencyPresentationAPI, "metroEnableLowLatencyPresentationAPI");
  transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
  transfer.Align();
  transfer.Transfer(virtualRealitySupported, "virtualRealitySupported");
  transfer.Align();
  transfer.Transfer(cloudProjectId, "cloudProjectId");
  transfer.Align();
  transfer.Transfer(projectName, "projectName");
  transfer.Align();
  transfer.Transfer(organizationId, "organizationId");
  transfer.Align();
  // No Align follows the last field, so this class's part of the stream ends right behind this
  // bool.
  transfer.Transfer(cloudEnabled, "cloudEnabled");
}
