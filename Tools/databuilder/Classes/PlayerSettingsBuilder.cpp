// "PlayerSettings": starts from the Reset values. Plain fields by their serialized names (numbers;
// flags 0 or 1; texts); defaultCursor, m_VirtualRealitySplashScreen and ps3SplashScreen <file> <local
// ID>; cursorHotspot <x> <y>; aspectRatio <4:3 | 5:4 | 16:10 | 16:9 | Others> <0 | 1>; preloadedAsset
// <file> <local ID> (repeated, in order).
#include <cstring>

#include "Runtime/Settings/PlayerSettings.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace player_settings_builder {
namespace {

// Fills the player settings from text properties, on top of the reset values. Apply first takes
// the keys that need more than one value: texture references, preloaded assets, the cursor hotspot
// and the aspect ratios. Any other key is looked up in this table, which pairs a stored name with
// a member of PlayerSettingsValues, so numbers, flags and texts share one path. The key must match
// the stored name and not the member's name: "Override IPod Music", with its spaces, sets
// overrideIPodMusic.
constexpr SettingsField<PlayerSettingsValues> kFields[] = {
    {"AndroidProfiler", &PlayerSettingsValues::AndroidProfiler},
    {"defaultScreenOrientation", &PlayerSettingsValues::defaultScreenOrientation},
    {"targetDevice", &PlayerSettingsValues::targetDevice},
    {"useOnDemandResources", &PlayerSettingsValues::useOnDemandResources},
    {"accelerometerFrequency", &PlayerSettingsValues::accelerometerFrequency},
    {"companyName", &PlayerSettingsValues::companyName},
    {"productName", &PlayerSettingsValues::productName},
    {"defaultScreenWidth", &PlayerSettingsValues::defaultScreenWidth},
    {"defaultScreenHeight", &PlayerSettingsValues::defaultScreenHeight},
    {"defaultScreenWidthWeb", &PlayerSettingsValues::defaultScreenWidthWeb},
    {"defaultScreenHeightWeb", &PlayerSettingsValues::defaultScreenHeightWeb},
    {"m_RenderingPath", &PlayerSettingsValues::m_RenderingPath},
    {"m_MobileRenderingPath", &PlayerSettingsValues::m_MobileRenderingPath},
    {"m_ActiveColorSpace", &PlayerSettingsValues::m_ActiveColorSpace},
    {"m_MTRendering", &PlayerSettingsValues::m_MTRendering},
    {"m_MobileMTRendering", &PlayerSettingsValues::m_MobileMTRendering},
    {"m_Stereoscopic3D", &PlayerSettingsValues::m_Stereoscopic3D},
    {"iosShowActivityIndicatorOnLoading", &PlayerSettingsValues::iosShowActivityIndicatorOnLoading},
    {"androidShowActivityIndicatorOnLoading", &PlayerSettingsValues::androidShowActivityIndicatorOnLoading},
    {"iosAppInBackgroundBehavior", &PlayerSettingsValues::iosAppInBackgroundBehavior},
    {"displayResolutionDialog", &PlayerSettingsValues::displayResolutionDialog},
    {"iosAllowHTTPDownload", &PlayerSettingsValues::iosAllowHTTPDownload},
    {"allowedAutorotateToPortrait", &PlayerSettingsValues::allowedAutorotateToPortrait},
    {"allowedAutorotateToPortraitUpsideDown", &PlayerSettingsValues::allowedAutorotateToPortraitUpsideDown},
    {"allowedAutorotateToLandscapeRight", &PlayerSettingsValues::allowedAutorotateToLandscapeRight},
    {"allowedAutorotateToLandscapeLeft", &PlayerSettingsValues::allowedAutorotateToLandscapeLeft},
    {"useOSAutorotation", &PlayerSettingsValues::useOSAutorotation},
    {"use32BitDisplayBuffer", &PlayerSettingsValues::use32BitDisplayBuffer},
    {"disableDepthAndStencilBuffers", &PlayerSettingsValues::disableDepthAndStencilBuffers},
    {"defaultIsFullScreen", &PlayerSettingsValues::defaultIsFullScreen},
    {"defaultIsNativeResolution", &PlayerSettingsValues::defaultIsNativeResolution},
    {"runInBackground", &PlayerSettingsValues::runInBackground},
    {"captureSingleScreen", &PlayerSettingsValues::captureSingleScreen},
    {"Override IPod Music", &PlayerSettingsValues::overrideIPodMusic},
    {"Prepare IOS For Recording", &PlayerSettingsValues::prepareIOSForRecording},
    {"submitAnalytics", &PlayerSettingsValues::submitAnalytics},
    {"usePlayerLog", &PlayerSettingsValues::usePlayerLog},
    {"bakeCollisionMeshes", &PlayerSettingsValues::bakeCollisionMeshes},
    {"forceSingleInstance", &PlayerSettingsValues::forceSingleInstance},
    {"resizableWindow", &PlayerSettingsValues::resizableWindow},
    {"useMacAppStoreValidation", &PlayerSettingsValues::useMacAppStoreValidation},
    {"gpuSkinning", &PlayerSettingsValues::gpuSkinning},
    {"xboxPIXTextureCapture", &PlayerSettingsValues::xboxPIXTextureCapture},
    {"xboxEnableAvatar", &PlayerSettingsValues::xboxEnableAvatar},
    {"xboxEnableKinect", &PlayerSettingsValues::xboxEnableKinect},
    {"xboxEnableKinectAutoTracking", &PlayerSettingsValues::xboxEnableKinectAutoTracking},
    {"xboxEnableFitness", &PlayerSettingsValues::xboxEnableFitness},
    {"visibleInBackground", &PlayerSettingsValues::visibleInBackground},
    {"allowFullscreenSwitch", &PlayerSettingsValues::allowFullscreenSwitch},
    {"macFullscreenMode", &PlayerSettingsValues::macFullscreenMode},
    {"d3d9FullscreenMode", &PlayerSettingsValues::d3d9FullscreenMode},
    {"d3d11FullscreenMode", &PlayerSettingsValues::d3d11FullscreenMode},
    {"xboxSpeechDB", &PlayerSettingsValues::xboxSpeechDB},
    {"xboxEnableHeadOrientation", &PlayerSettingsValues::xboxEnableHeadOrientation},
    {"xboxEnableGuest", &PlayerSettingsValues::xboxEnableGuest},
    {"xboxEnablePIXSampling", &PlayerSettingsValues::xboxEnablePIXSampling},
    {"xboxEnableEnableRenderThreadRunsJobs", &PlayerSettingsValues::xboxEnableEnableRenderThreadRunsJobs},
    {"n3dsDisableStereoscopicView", &PlayerSettingsValues::n3dsDisableStereoscopicView},
    {"n3dsEnableSharedListOpt", &PlayerSettingsValues::n3dsEnableSharedListOpt},
    {"n3dsEnableVSync", &PlayerSettingsValues::n3dsEnableVSync},
    {"uiUse16BitDepthBuffer", &PlayerSettingsValues::uiUse16BitDepthBuffer},
    {"ignoreAlphaClear", &PlayerSettingsValues::ignoreAlphaClear},
    {"xboxOneResolution", &PlayerSettingsValues::xboxOneResolution},
    {"xboxOneMonoLoggingLevel", &PlayerSettingsValues::xboxOneMonoLoggingLevel},
    {"videoMemoryForVertexBuffers", &PlayerSettingsValues::videoMemoryForVertexBuffers},
    {"psp2PowerMode", &PlayerSettingsValues::psp2PowerMode},
    {"psp2AcquireBGM", &PlayerSettingsValues::psp2AcquireBGM},
    {"wiiUTVResolution", &PlayerSettingsValues::wiiUTVResolution},
    {"wiiUGamePadMSAA", &PlayerSettingsValues::wiiUGamePadMSAA},
    {"wiiUSupportsNunchuk", &PlayerSettingsValues::wiiUSupportsNunchuk},
    {"wiiUSupportsClassicController", &PlayerSettingsValues::wiiUSupportsClassicController},
    {"wiiUSupportsBalanceBoard", &PlayerSettingsValues::wiiUSupportsBalanceBoard},
    {"wiiUSupportsMotionPlus", &PlayerSettingsValues::wiiUSupportsMotionPlus},
    {"wiiUSupportsProController", &PlayerSettingsValues::wiiUSupportsProController},
    {"wiiUAllowScreenCapture", &PlayerSettingsValues::wiiUAllowScreenCapture},
    {"wiiUControllerCount", &PlayerSettingsValues::wiiUControllerCount},
    {"bundleIdentifier", &PlayerSettingsValues::bundleIdentifier},
    {"bundleVersion", &PlayerSettingsValues::bundleVersion},
    {"metroEnableIndependentInputSource", &PlayerSettingsValues::metroEnableIndependentInputSource},
    {"metroEnableLowLatencyPresentationAPI", &PlayerSettingsValues::metroEnableLowLatencyPresentationAPI},
    {"xboxOneDisableKinectGpuReservation", &PlayerSettingsValues::xboxOneDisableKinectGpuReservation},
    {"virtualRealitySupported", &PlayerSettingsValues::virtualRealitySupported},
    {"cloudProjectId", &PlayerSettingsValues::cloudProjectId},
    {"projectName", &PlayerSettingsValues::projectName},
    {"organizationId", &PlayerSettingsValues::organizationId},
    {"cloudEnabled", &PlayerSettingsValues::cloudEnabled},
};

// Turns a file and a local ID into an instance ID. The result is written even when it is 0, so a
// caller that must not keep a failed reference should pass a local, as the preloaded assets do.
bool Reference(const Property& property, BuildContext& context, int32_t* instanceID) {
  if (property.values.size() != 2) {
    context.Error(property.line, "'" + property.key + "' takes a file and a local ID");
    return false;
  }
  *instanceID = context.ReferenceTo(property.values[0], property.values[1], property.line);
  // 0 stands for no object, so it is returned as a failure and the caller stops.
  return *instanceID != 0;
}

// Applies one property. The special keys come first and each returns on its own, so the table
// lookup at the end sees only keys that none of them took.
bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& player = static_cast<PlayerSettings&>(object);
  // The table's member pointers belong to PlayerSettingsValues, so the lookup gets the player
  // through a reference of that type. It is the same object, and writes through it land in the
  // player.
  PlayerSettingsValues& values = player;
  // The three texture keys differ only in their target, so the key picks an address and one call
  // does the rest. A further texture setting needs one more case here.
  TextureReference* texture = property.key == "defaultCursor"                  ? &player.defaultCursor
                              : property.key == "m_VirtualRealitySplashScreen" ? &player.m_VirtualRealitySplashScreen
                              : property.key == "ps3SplashScreen"              ? &player.ps3SplashScreen
                                                                               : nullptr;
  // The ID is written straight into the setting, and null above means that the key is not a
  // texture.
  if (texture != nullptr) return Reference(property, context, &texture->instanceID);
  if (property.key == "preloadedAsset") {
    // A local, so that a failed reference adds nothing to the list.
    int32_t instanceID = 0;
    if (!Reference(property, context, &instanceID)) return false;
    // Appends, so the list keeps the order of the properties, and an asset named twice is listed
    // twice.
    player.preloadedAssets.push_back(PPtr<Object>(instanceID));
    return true;
  }
  if (property.key == "cursorHotspot") {
    // Exactly two values, as the parse below asks for indexes 0 and 1.
    if (property.values.size() != 2) {
      context.Error(property.line, "'cursorHotspot' takes two numbers");
      return false;
    }
    // The && stops at the first bad number, so a bad x is reported without y being parsed.
    return ParseFloat(property, context, 0, &player.cursorHotspot.x) &&
           ParseFloat(property, context, 1, &player.cursorHotspot.y);
  }
  if (property.key == "aspectRatio") {
    AspectRatios& ratios = player.m_SupportedAspectRatios;
    // Pairs each accepted name with the flag it controls. The pointers lead into this player's
    // settings, so the array is built anew on each call and cannot be shared between objects.
    const struct {
      const char* name;
      bool* flag;
    } kRatios[] = {{"4:3", &ratios.ratio4x3}, {"5:4", &ratios.ratio5x4}, {"16:10", &ratios.ratio16x10},
                   {"16:9", &ratios.ratio16x9}, {"Others", &ratios.others}};
    // For "16:10 1" the first two entries are skipped, the third matches and ratio16x10 becomes
    // true. Each property sets one flag, and the other ratios keep their values.
    for (const auto& ratio : kRatios) {
      // The count is tested first, so neither value is read unless both are there. With a wrong
      // count every entry is skipped and the loop runs out into the error below.
      if (property.values.size() != 2 || property.values[0] != ratio.name) continue;
      // The name matched but the flag is neither 0 nor 1. No other entry can match, so the loop
      // ends and the shared error is reported.
      if (property.values[1] != "0" && property.values[1] != "1") break;
      *ratio.flag = property.values[1] == "1";
      return true;
    }
    // Reached for a wrong count, an unknown ratio name or a bad flag alike, hence one message that
    // covers all three.
    context.Error(property.line, "'aspectRatio' takes a ratio name and 0 or 1");
    return false;
  }
  // Starts false and is set by the lookup when the key is in the table.
  bool found = false;
  const bool ok = ApplySettingsField(values, kFields, property, context, &found);
  // Only for a key that the table does not hold. A known key with a bad value skips this, so it
  // does not get a misleading message.
  if (!found) context.Error(property.line, "PlayerSettings has no property '" + property.key + "'");
  return ok;
}

// Puts the reset values in place, so a setting that no property names still has a defined value.
void Prepare(Object& object) { object.Reset(); }

// Ties the name used in the input and the class ID to the two functions above. Apply casts the
// object to PlayerSettings without a check, so the class ID here must be the one for that type.
const ClassBuilder kBuilder{"PlayerSettings", kClassIDPlayerSettings, &Apply, &Prepare};
// Registration happens when this object is constructed at start-up, with no call from elsewhere in
// these lines. It must stay below kBuilder, which it takes as its argument.
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace player_settings_builder
}  // namespace databuilder
