#pragma once

// Paths of this checkout and its build that tests, benchmarks and fuzz targets read. Each executable
// defines the ones it uses in a unit the build generates (cmake/BuildPaths.cmake), so that no compile
// command carries an absolute path.
namespace build_paths {
extern const char kTestDataDir[];         // the data builder's baked test data folder
extern const char kSceneDataDir[];        // the data builder's baked scene data folder (scenes, resources, built-ins)
extern const char kSceneContentDir[];     // Content/SceneData of the checkout: the descriptions that folder is baked from
extern const char kBuiltinContentDir[];   // Content/Builtin of the checkout: the built-in resources every folder is baked with
extern const char kSkyboxDataDir[];       // the data builder's skybox frame folder (six cameras, a six-colour sky)
extern const char kTextDataDir[];         // the data builder's text frame folder (one TextMesh before an orthographic camera)
extern const char kGUIElementDataDir[];   // the data builder's GUI element frame folder (a camera's GUI layer, a texture and a text)
extern const char kLitShaderDir[];        // the lit frame's shader folder (Content/LitData/Shaders)
extern const char kLitDataDir[];          // the data builder's lit frame folder (a quad, three lights, flat ambient light)
extern const char kBakedDataDir[];        // the data builder's baked lighting folder (two scenes of lightmaps and probes)
extern const char kBakedContentDir[];     // its descriptions, Content/BakedData
extern const char kBakedFrameCheck[];     // the numpy model of that folder's frame
extern const char kManagedDataDir[];      // the data folder holding the program's "Metadata/global-metadata.dat"
extern const char kTestsSourceDir[];      // tests/ of the checkout
extern const char kFilesFixtureWriter[];  // the Python writer of serialized-file fixtures
extern const char kArchiveWriter[];       // the Python writer of archives
extern const char kBundleWriter[];        // the Python writer of asset bundles
extern const char kMscorlibTestDir[];     // tests/Managed/mscorlib of the checkout
extern const char kTravikTestDataDir[];   // the data folder of the runtime tests' own metadata
extern const char kPlayerExecutable[];    // orvex-player
extern const char kScriptedPlayerExecutable[];  // the player built with the scripts of its test scene
extern const char kScriptDataDir[];       // that player's data folder: a scene with three scripts
extern const char kBindingDataDir[];      // that player's bindings scene, with run-on-load methods
extern const char kInputSceneDataDir[];   // that player's input and scene data folder, with two scenes
extern const char kCanvasDataDir[];       // that player's canvas scene: overlay canvases whose panels' scripts give them quads
extern const char kMaskDataDir[];         // that player's mask scene: bare graphics under a stencil mask and a rect mask
extern const char kImageDataDir[];        // that player's image scene: a sliced and a filled image of one sprite
extern const char kUITextDataDir[];       // that player's UI scene: images and texts in a fitted horizontal group
extern const char kScrollDataDir[];       // that player's scroll scene: a scroll view its driver drags and releases
extern const char kInputFieldDataDir[];   // that player's input field scene: an integer field typed into through the on-screen keyboard
extern const char kDropdownDataDir[];     // that player's dropdown scene: a dropdown opened, chosen from and closed by touches
extern const char kGUIPassDataDir[];      // that player's GUI pass scene: a probe behaviour's OnGUI
extern const char kGUIDrawDataDir[];      // that player's GUI drawing scene: a nine-sliced style with text
extern const char kGUIPanelDataDir[];     // that player's GUI panel scene: a settings panel laid out by GUILayout
extern const char kGUIControlDataDir[];   // that player's GUI controls scene: laid-out controls of framed styles
extern const char kSpinDataDir[];         // that player's spin scene, a transform turned by its script
extern const char kStrideDataDir[];       // that player's stride scene, an Animator driven by its script
extern const char kPhysicsDataDir[];      // that player's physics scene, ray casts, bodies and collisions of its scripts
extern const char kMouseDataDir[];        // that player's mouse scene, receivers of the mouse messages on boxes and a GUI texture
extern const char kEventDataDir[];        // that player's event scene, an event system driven over two logged graphics
extern const char kKeyboardDataDir[];     // that player's keyboard scene, a probe typing into the on-screen keyboard
extern const char kTextFieldDataDir[];    // that player's text field scene, a GUI text field typed into and edited
extern const char kBridgeTestDataDir[];   // the data folder of the scripting bridge tests' metadata
extern const char kFieldScriptsManagedDir[];  // the scripted player's metadata set, under Metadata/
extern const char kFuzzMetadataFile[];    // the fuzz targets' test-assembly metadata file
extern const char kShaderCorpusDir[];     // Content/Shaders of the checkout: the shader-language corpus
extern const char kBuiltinShaderDir[];    // the built-in shaders' texts in the checkout's content
extern const char kShaderFuzzCorpusDir[]; // the shader-source fuzz target's corpus
extern const char kShaderTokenizer[];     // the Python tokenizer of shader texts
extern const char kFieldDataDir[];        // the scripted player's script fields scene
extern const char kFieldContentDir[];     // its description, Content/FieldData
extern const char kDataBuilderExecutable[];          // the data builder
extern const char kScriptedDataBuilderExecutable[];  // the data builder with the scripted player's managed code
extern const char kScriptedPlayerManagedDir[];       // that code's managed folder (Metadata/global-metadata.dat)
extern const char kPython[];              // Debian's Python interpreter, with its numpy
extern const char kWebServer[];           // the web request tests' own server (tests/Web/web_server.py)
extern const char kCloudModel[];           // the cloud services tests' model of their posts (tests/CloudServices/cloud_model.py)
extern const char kValueModel[];          // the float32 model of the engine assembly's value-type formulas
extern const char kRayBoxModel[];         // the numpy model of rays on boxes the script ray casts are held to
extern const char kTextWidthPeer[];       // a text's one-line width from the font alone, by fontTools and FreeType
extern const char kRandomModel[];         // the float32 model of the script API's random functions
extern const char kReachabilityPeer[];    // the independent reading of the network interfaces' reachability
extern const char kUnixClockPeer[];       // Python's datetime and zoneinfo reading of date-times as Unix milliseconds
extern const char kJsonPeer[];            // Python's json module as the JSON codec's peer
extern const char kWebEscapingModel[];    // the web requests' escaping rules, read back by Python's decoders
extern const char kWebFormPeer[];         // Python's email and urllib.parse reading a web form's body
extern const char kTextEditorModel[];     // the text editor's operations that need no font, modelled from their rules
extern const char kRenderCheck[];         // the numpy model of the render bindings' GL pictures
extern const char kCanvasCheck[];         // the numpy model of canvases' quads blended over a cleared target
extern const char kQuadsCheck[];          // the numpy model of textured, tinted quads over a cleared target
extern const char kCubeFacesCheck[];      // the numpy model of cube faces rendered inside the six-colour sky
extern const char kSkyboxShaderDir[];     // the six-colour sky's shader text in the checkout's content
extern const char kCubeBlendCheck[];      // the numpy model of a cube blend of two solid cubes
extern const char kProbeBlendCheck[];     // the numpy model of an object between two reflection probes
extern const char kProbePlaneCheck[];     // the numpy model of a 2D reflection probe's texture
extern const char kDepthNormalsCheck[];   // the numpy model of a depth-normals frame of camera-facing quads
extern const char kDepthCheck[];          // the numpy model of a camera depth texture packed into 8-bit channels
extern const char kShadowCheck[];         // the numpy ray test of a box's shadow on a plane
extern const char kDeferredCheck[];       // the numpy shading of a deferred frame's read-back albedo
extern const char kHaloCheck[];           // the numpy model of halos drawn with a white fall-off
extern const char kGameDataDir[];         // the game's data folder (Content/Game)
extern const char kGameTestPlayer[];      // the player with the game's test scripts (tests/Game)
extern const char kLineupDataDir[];       // the game's line-up frame folder, with the sun's shadows
extern const char kLineupFlatDataDir[];   // the same without shadows
extern const char kParticleDataDir[];     // the particle frame folder (a burst before a perspective camera)
extern const char kParticleFrameCheck[];  // the particle frame's numpy rasterisation
extern const char kParticleContentDir[];  // the particle frame's descriptions (Content/ParticleData)
extern const char kAnalyticsModel[];       // the analytics tests' model of the session rules (tests/Analytics/analytics_model.py)
extern const char kShellPeer[];           // the shell saves' Python reader and writer (tests/Game/Shell)
extern const char kShellServer[];         // the shell's loopback server of documents and remote settings
extern const char kShellSavePeer[];       // the save benchmark's Python peer (bench/Game)
extern const char kCupModel[];            // the cups' independent round-robin model (tests/Game/Shell/cup_model.py)
extern const char kLineupShadowedDataDir[];  // the line-up frame folder with the sun's shadows reaching every player
extern const char kScalerModel[];         // the texture scaler's numpy model (tests/Game/Shell/scaler_model.py)
extern const char kLeagueModel[];         // the local league's independent model (tests/Game/Shell/league_model.py)
extern const char kTweenModel[];          // the tweening library's numpy model (tests/Tweening/tween_model.py)
extern const char kGIDataBuilder[];       // orvex-gi-databuilder: the GI kit's data files from a description
extern const char kEffectCheck[];         // the image effects' numpy model (tests/ImageEffects/effect_check.py)
extern const char kImageEffectShaderDir[];  // the image effects' shaders (Content/ImageEffectsData/Shaders)
extern const char kGameMatchDataDir[];    // the whole-match folder: the game with the match probe (tests/Game)
extern const char kCupDataDir[];          // the game's data folder with both cups made 16-team knockouts (bench/Game)
}  // namespace build_paths
