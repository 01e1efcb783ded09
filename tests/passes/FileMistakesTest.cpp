// A pass system read from files, each case with one mistake in one of them: the mistake is told once, naming its file,
// and whatever the mistake does not touch is drawn as before.

#include "PassTest.h"
#include "core/vResourceManager.h"
#include "examples/TextureFiles.h"

namespace {

using namespace test;
using namespace test::pixels;

// The cases below search this text and the two after it literally, so a change of spacing or key
// order here can leave a case without its place to edit. Some messages also hold a row and column,
// which move with the text.
constexpr char kFilters[] = R"({"Filters": ["A", "B"]})";

// The order of the passes matters. Left clears the back buffer and Right draws over it without
// clearing. Paint turns Spot blue before Strip copies it to the screen. Stamp copies a texture
// from a file, and Tint fills a square in the middle last. Thus each pass leaves a colour of its
// own, and Paint shows only through Strip.
constexpr char kLayers[] = R"({"Main": [
  {"Action": "RenderSceneGraph", "Name": "Left", "Filters": ["A"], "RenderTargets": ["BackBuffer"],
   "ClearColor": [0, 0, 0, 1], "ClearZ": 1},
  {"Action": "RenderSceneGraph", "Name": "Right", "Filters": ["B"], "Sort": "BackToFront",
   "RenderTargets": ["BackBuffer"]},
  {"Action": "Clear", "Name": "Paint", "RenderTargets": ["Spot"], "ClearColor": [0, 0, 1, 1]},
  {"Action": "Render2DQuad", "Name": "Strip", "RenderTargets": ["BackBuffer"], "ClearZ": 1, "MaterialName": "Copy",
   "Inputs": ["Spot"], "Coordinates": [0, 0, 1, 0.25]},
  {"Action": "Render2DQuad", "Name": "Stamp", "RenderTargets": ["BackBuffer"], "ClearZ": 1, "MaterialName": "Copy",
   "Inputs": ["Stamp"], "Coordinates": [0, 0.75, 1, 1]},
  {"Action": "Render2DQuad", "Name": "Tint", "RenderTargets": ["BackBuffer"], "ClearZ": 1, "MaterialName": "Fill",
   "MaterialParameters": [{"Name": "Color", "Type": "Float4", "Value": [1, 0, 1, 1]}],
   "Coordinates": [0.375, 0.375, 0.625, 0.625]}
]})";

// The width and height of Spot are factors of the back buffer's size, not texels. "Stamp" is the
// name of the file that SetUp writes, without its extension. No pass above uses the Exposure slot;
// it is there for the cases about pass slots and data sources.
constexpr char kResources[] = R"({"Resources": [
  {"Name": "Spot", "Type": "RenderTarget", "Format": "R8G8B8A8_UNORM", "SizeReference": "BackBuffer",
   "Width": 1, "Height": 1},
  {"Name": "Stamp", "Type": "Texture", "File": "Stamp"}
], "PassSlots": [{"Name": "Exposure", "Slot": 1}]})";

/// What each pass leaves in the back buffer, where no later pass draws over it. Screen passes clear the depth, as they
/// draw at the far end.
enum class Region { Left, Right, Strip, Stamp, Tint };

// One point of the picture that stands for a whole region. Its position is in clip coordinates,
// from -1 to 1.
struct Sample {
  Region region;
  double x, y;
  Pixel color;
};

// Each point is the middle of what its pass draws. Strip covers 0 to 0.25 of the height, which is
// -1 to -0.5 in clip coordinates, so it is read at -0.75. Tint covers 0.375 to 0.625, which is
// -0.25 to 0.25, so the points of Left and Right at -0.5 and 0.5 lie outside it.
constexpr Sample kSamples[] = {
    {Region::Left, -0.5, 0, kRed},     {Region::Right, 0.5, 0, kGreen}, {Region::Strip, 0, -0.75, kBlue},
    {Region::Stamp, 0, 0.75, kYellow}, {Region::Tint, 0, 0, kMagenta},
};

// The values index kNames and the paths in Load, so the order here has to match the order there.
enum class File { Filters, Layers, Resources };

// One edit of one file and what must come of it. The edit is plain text replacement, so the result
// may be valid JSON or not, as the case needs.
struct Mistake {
  File file;
  // Only the first place where it occurs is changed, so it has to be long enough to lead to the
  // right pass or resource.
  const char* find;  ///< in the file as it is above
  const char* replace;
  const char* message;               ///< logged once
  // These regions are not checked at all: a mistake is allowed to change them but need not. All
  // others must keep their colours.
  std::vector<Region> spoiled = {};  ///< what the mistake may change
  bool isAlone = false;              ///< the only message: nothing follows from a file that is not read
};

// To add a case, list each region that can change, including those that suffer indirectly. In the
// first one "A" becomes filter 3 as well, and a pass that names it selects the last one, so Left
// misses its quad, while "B" is still number 2 and Right is untouched. Without its "Coordinates"
// Strip is free to cover the regions of the scene passes, so Left and Right are listed there too.
// A mistake in Paint shows in Strip, the only pass that reads Spot.
const Mistake kMistakes[] = {
    // Filters.
    {File::Filters, R"("A", "B")", R"("A", "B", "A")", R"(filter "A" is given again as number 3)", {Region::Left}},
    {File::Filters,
     R"("A", "B")",
     R"("A", "B", "A", "B", "A", "A")",
     R"(filter "A" is given again 3 times, first as number 3 and last as 6; passes that name it select the last one)",
     {Region::Left, Region::Right}},
    {File::Filters,
     R"(["A", "B"])",
     R"("A")",
     R"("Filters" is a string where an array of strings belongs)",
     {Region::Left, Region::Right}},
    {File::Filters, R"("A",)", R"("A", 2,)", R"("Filters" element 2 is a number where a string belongs)"},
    {File::Filters,
     R"("Filters")",
     R"("Filter")",
     R"("Filter" is not a key that is read here)",
     {Region::Left, Region::Right}},
    {File::Filters,
     R"({"Filters": ["A", "B"]})",
     R"([{"Filters": ["A", "B"]}])",
     "the document is an array where an object of filters belongs",
     {Region::Left, Region::Right}},
    // Layers and their passes.
    {File::Layers, R"("Action": "Clear", )", "", R"(the pass has no "Action"; it is left out)", {Region::Strip}},
    {File::Layers,
     R"("Inputs": ["Spot"],)",
     R"("Inputs": ["Spot"], "InstanceTechnique": "default",)",
     R"("InstanceTechnique" default names no technique of the material Copy)",
     {Region::Strip}},
    {File::Layers, R"("MaterialName": "Fill",)", R"("MaterialName": "Fill", "ShaderOptions": [{"Value": 2}],)",
     R"(the option has no "Name"; it is left out)"},
    {File::Layers, R"("MaterialName": "Fill",)", R"("MaterialName": "Fill", "ShaderOptions": [{"Name": "Glow"}],)",
     R"("ShaderOptions" Glow names an option that nothing of the effect Fill reads; it changes nothing)"},
    {File::Layers,
     R"("Inputs": ["Stamp"])",
     R"("Inputs": ["stamp"])",
     R"(pass Stamp uses the undeclared resource stamp (names are case-sensitive: "Stamp"))",
     {Region::Stamp}},
    {File::Layers, R"("Name": "Left",)", R"("Name": "Left", "ShaderOptions": [{"Name": "Shiny"}],)",
     R"("ShaderOptions" Shiny names an option that nothing of the effect)"},
    {File::Layers,
     R"(["BackBuffer"],
   "ClearColor")",
     R"("BackBuffer",
   "ClearColor")",
     R"("RenderTargets" is a string where an array of strings belongs)",
     {Region::Left}},
    {File::Layers,
     R"({"Action": "Clear")",
     R"("Clear", {"Action": "Clear")",
     "pass 3 is a string where an object belongs; reading ends here: 4 later passes of this layer are not read",
     {Region::Strip, Region::Stamp, Region::Tint}},
    {File::Layers,
     R"("Action": "Render2DQuad", "Name": "Stamp")",
     R"("Action": "Render2dQuad", "Name": "Stamp")",
     "unable to find pass type Render2dQuad (one that is near: Render2DQuad)",
     {Region::Stamp}},
    {File::Layers,
     R"("Filters": ["B"])",
     R"("Filters": ["Parts"])",
     "CombineFilters: Unable to find filter: Parts",
     {Region::Right}},
    {File::Layers,
     R"("Filters": ["B"])",
     R"("Filters": "B")",
     R"("Filters" is a string where an array of strings)",
     {Region::Right}},
    {File::Layers,
     R"("Coordinates": [0, 0, 1, 0.25])",
     R"("Coordinate": [0, 0, 1, 0.25])",
     R"("Coordinate" is not a key that is read here (one that is near: "Coordinates"); it is ignored)",
     {Region::Left, Region::Right, Region::Strip}},
    {File::Layers,
     R"("ClearColor": [0, 0, 1, 1])",
     R"("clearColor": [0, 0, 1, 1])",
     R"("clearColor" is not a key that is read here (names are case-sensitive: "ClearColor"); it is ignored)",
     {Region::Strip}},
    {File::Layers, R"("Inputs": ["Spot"],)", R"("Inputs": ["Spot"], "Inputs": ["Stamp"],)",
     R"("Inputs" is given twice, and only the first counts)"},
    {File::Layers,
     R"("RenderTargets": ["Spot"])",
     R"("RenderTargets": ["Spot", "Spot", "Spot"])",
     R"("RenderTargets" names Spot 3 times; it is cleared once)",
     {},
     true},
    {File::Layers, R"("Type": "Float4", )", "", R"("Color" has no "Type", so it is read as an Int)", {Region::Tint}},
    {File::Layers, R"("MaterialParameters": [)", R"("MaterialParameters": ["Color", )",
     R"("MaterialParameters" element 1 is a string where an object belongs)"},
    {File::Layers,
     R"({"Name": "Color",)",
     R"({"Name": "Colour",)",
     R"("MaterialParameters" Colour names nothing that the effect )",
     {Region::Tint}},
    {File::Layers, R"("MaterialParameters": [)",
     R"("MaterialParameters": [{"Name": "Glow", "DataSource": "Exposure"}, )",
     R"("MaterialParameters" Glow names nothing that the effect Fill declares; nothing reads it or what its )"
     R"("DataSource" gives)"},
    {File::Layers,
     R"({"Name": "Color", "Type": "Float4", "Value": [1, 0, 1, 1]})",
     R"({"Name": "Color", "DataSource": "Paint"})",
     R"("MaterialParameters" Color takes its value from the "DataSource" Paint, which the request does not give; the )"
     "parameter keeps the value that the material gives it",
     {Region::Tint}},
    {File::Layers,
     R"("MaterialName": "Copy",
   "Inputs": ["Stamp"])",
     R"("MaterialName": 7,
   "Inputs": ["Stamp"])",
     R"("MaterialName" is a number where a string belongs)",
     {Region::Stamp}},
    {File::Layers, "[0, 0, 1, 1]}", "[0, 0, 1]}", R"("ClearColor" holds 3 numbers where 4 belong)", {Region::Strip}},
    {File::Layers,
     "[0, 0, 1, 0.25]",
     "[0, 0, 1e39, 0.25]",
     R"("Coordinates" element 3 is 1e+39 where a number that a float holds belongs; the whole array is ignored)",
     {Region::Left, Region::Right, Region::Strip}},
    {File::Layers,
     R"("ClearZ": 1, "MaterialName": "Fill")",
     R"("ClearZ": 1e40, "MaterialName": "Fill")",
     R"("ClearZ" is 1e+40, beyond what a float holds; it is ignored)",
     {Region::Tint}},
    {File::Layers,
     R"("ClearZ": 1, "MaterialName": "Fill")",
     R"("ClearZ": 2, "MaterialName": "Fill")",
     R"("ClearZ" 2 is outside 0 to 1, where depths lie; it is 1)"},
    {File::Layers,
     R"("Action": "Clear", "Name": "Paint", "RenderTargets": ["Spot"], "ClearColor": [0, 0, 1, 1])",
     R"("Action": "Resolve", "Name": "Paint", "Src": "Spot", "Dst": "Spot")",
     R"("Src" and "Dst" both name Spot, and a target cannot be resolved into itself; the pass resolves nothing)",
     {Region::Strip},
     true},
    {File::Layers, R"("BackToFront")", R"("BackToFrnt")", R"("Sort" "BackToFrnt" is not a name it takes)"},
    {File::Layers, R"({"Action": "Clear", "Name": "Paint")",
     R"({"Action": "RenderShadowMap", "Name": "Sun", "ShadowIndex": 9}, {"Action": "Clear", "Name": "Paint")",
     R"("ShadowIndex" 9 is past the 8 shadow maps of a request (0 to 7); the pass draws nothing)"},
    {File::Layers, R"({"Action": "Clear", "Name": "Paint")",
     R"({"Action": "RenderShadowMap", "Name": "Sun", "NbCascades": 4, "CascadeSplitIndex": 8}, )"
     R"({"Action": "Clear", "Name": "Paint")",
     R"("CascadeSplitIndex" 8 is past the 8 projections of a request that "NbCascades" 4 chooses (0 to 7); the )"
     "pass draws nothing"},
    {File::Layers, R"({"Action": "Clear", "Name": "Paint")",
     R"({"Action": "RenderShadowMap", "Name": "Sun", "CameraIndex": 7, "BackFaceCulling": "Bakc"}, )"
     R"({"Action": "Clear", "Name": "Paint")",
     R"("BackFaceCulling" "Bakc" is none of front, back or none; the pass culls no faces)"},
    {File::Layers, R"({"Action": "Clear", "Name": "Paint")",
     R"({"Action": "ExecDLSS", "Name": "Up", "InputColorMap": "Spot", "InputMotionVectorMap": "Spot", )"
     R"("InputPrevUpscaledMap": "Spot", "OutputUpscaledMap": "Spot"}, {"Action": "Clear", "Name": "Paint")",
     R"(the pass has no "InputDepthMap"; it upscales nothing)"},
    {File::Layers, R"({"Action": "Clear", "Name": "Paint")",
     R"({"Action": "Occlusion", "Name": "Hidden", "Mode": 9}, {"Action": "Clear", "Name": "Paint")",
     R"("Mode" 9 is none of 0 (upload only), 1 (one view), 2 (stereo) or 3 (two GPUs); the pass uploads its )"
     "queries and tests none"},
    {File::Layers, R"({"Action": "Clear", "Name": "Paint")",
     R"({"Action": "OpenVRStencil", "Name": "Lens", "Eye": "left"}, {"Action": "Clear", "Name": "Paint")",
     R"("Eye" is "left", which is neither "Left" nor "Right" (their case counts); the pass masks the right eye's lens)"},
    {File::Layers, R"("Name": "Left",)", R"("Name": "Left", "CameraIndex": 0.5,)",
     R"("CameraIndex" is 0.5 where a 32-bit integer belongs; its fraction is dropped)"},
    {File::Layers, R"("Name": "Right",)",
     R"("Name": "Right", "ResourcesBinding": [{"Type": "Texture", "Name": "Spot"}],)",
     "Incorrect resource binding slot in pass RenderSceneGraph"},
    {File::Layers, R"("Name": "Right",)",
     R"("Name": "Right", "ResourcesBinding": [{"Type": "Texture", "Name": "Spot", "Slot": -1}],)",
     "Incorrect resource binding slot in pass RenderSceneGraph"},
    {File::Layers, R"("Name": "Right",)", R"("Name": "Right", "PassStates": "Add",)",
     "Incorrect PassStates in pass RenderSceneGraph"},
    {File::Layers, R"("Name": "Left", "Filters": ["A"], "RenderTargets": ["BackBuffer"])",
     R"("Name": "Left", "Filters": ["A"], "RenderTargets": ["BackBuffer", "Spot"])",
     "a FB cannot combine BackBuffers with offscreen render targets. The pass draws into the back buffer only, and "
     R"(not into "Spot")"},
    {File::Layers, R"({"Action": "Render2DQuad", "Name": "Tint")",
     R"({"Action": "Blit", "Dst": "Spot"}, {"Action": "Render2DQuad", "Name": "Tint")",
     R"(the blit has no "Src"; it copies nothing)"},
    {File::Layers,
     "[0, 0.75, 1, 1]}",
     "[0, 0.75, 1, 1],}",
     "layers.json(10,55) : a comma ends the object, where no member follows it; remove the comma",
     {Region::Left, Region::Right, Region::Strip, Region::Stamp, Region::Tint},
     true},
    {File::Layers,
     R"({"Main": [)",
     R"({"Broken": 5, "Main": [)",
     R"(the layer is a number where an array of passes belongs; no layer is read)",
     {Region::Left, Region::Right, Region::Strip, Region::Stamp, Region::Tint}},
    {File::Layers, R"({"Main": [)", "\xEF\xBB\xBF{\"Main\": [",
     "layers.json : the text starts with a UTF-8 byte-order mark, which JSON does not have; it is read without it"},
    // Resources.
    {File::Resources, R"("Format": "R8G8B8A8_UNORM", )", "", R"(the render target has no "Format")", {Region::Strip}},
    {File::Resources, R"("Format": "R8G8B8A8_UNORM", )", R"("Format": "R8G8B8A8_UNORM", "Depth": 100000, )",
     R"("Depth" 100000 is not a count of slices from 0 to 65536; the target has one)"},
    {File::Resources,
     R"("SizeReference": "BackBuffer",)",
     R"("SizeReference": "Spot",)",
     R"(the size of resource Spot depends on itself (Spot -> Spot); it has no size)",
     {Region::Strip}},
    {File::Resources,
     R"("SizeReference": "BackBuffer",)",
     R"("TextureView": true,)",
     R"(the view has no "ViewOf"; it shows nothing)",
     {Region::Strip}},
    {File::Resources, R"("Type": "RenderTarget",)", R"("Type": "RenderTarget", "Context": "Globl",)",
     R"("Context" "Globl" is not a name it takes; "PassSystemRuntimePersistent" is kept)"},
    {File::Resources,
     R"({"Resources": [)",
     R"({"PassSlots": [], "Resources": [)",
     R"(the first key is "PassSlots" where "Resources" belongs)",
     {Region::Strip, Region::Stamp}},
    {File::Resources,
     R"("File": "Stamp")",
     R"("File": "Stmap")",
     R"(the texture "Stmap" cannot be loaded)",
     {Region::Stamp}},
    {File::Resources,
     R"("Type": "Texture")",
     R"("Type": "texture")",
     R"("Type" "texture" is not a name it takes; names are case-sensitive: "Texture"; )",
     {Region::Stamp}},
    {File::Resources,
     R"("Type": "Texture")",
     R"("Type": "Textur")",
     R"("Type" "Textur" is not a name it takes; nothing is made of it)",
     {Region::Stamp},
     true},
    {File::Resources,
     R"({"Name": "Spot",)",
     R"({"Name": "Spots",)",
     "pass Paint uses the undeclared resource Spot; 1 later pass uses it too",
     {Region::Strip},
     true},
    {File::Resources,
     R"("SizeReference": "BackBuffer")",
     R"("SizeReference": "BackBufer")",
     "resource Spot refers to the undeclared resource BackBufer (one that is near: \"BackBuffer\"); it has no size\n  "
     "in ",
     {Region::Strip},
     true},
    {File::Resources,
     R"("SizeReference": "BackBuffer")",
     R"("SizeReference": "Stamp")",
     "resource Spot takes its size from Stamp, which is not a render target; it has no size\n  in ",
     {Region::Strip},
     true},
    {File::Resources, R"({"Name": "Spot", )", "{", R"(the resource has no "Name")", {Region::Strip}},
    {File::Resources, R"("Resources": [)", R"("Resources": ["Spot", )",
     R"("Resources" element 1 is a string where an object belongs)"},
    {File::Resources,
     R"("Width": 1)",
     R"("Width": "1")",
     R"("Width" is a string where a number belongs)",
     {Region::Strip}},
    {File::Resources,
     R"("SizeReference")",
     R"("SizeRef")",
     R"("SizeRef" is not a key that is read here (one that is near: "SizeReference"); it is ignored)",
     {Region::Strip}},
    {File::Resources, R"("Slot": 1}])", R"("Slot": 1}, {"Name": "Exposure", "Slot": 2}])",
     R"("Exposure" is given twice; its first slot, 1, is kept)"},
    {File::Resources,
     R"({"Resources": [)",
     R"({"Resources" [)",
     "resources.json(1,14) : Missing a colon after a name of object member",
     {Region::Strip, Region::Stamp},
     true},
    {File::Resources,
     R"("Width": 1, "Height": 1)",
     R"("Width": 320, "Height": 240)",
     R"("Width" 320 and "Height" 240 are factors of the parent's size under "SizeMode" "ScaleParent")",
     {Region::Strip}},
    {File::Resources,
     R"("SizeReference": "BackBuffer",
   "Width": 1, "Height": 1)",
     R"("SizeMode": "FixedSize", "Width": 100000, "Height": 1)",
     R"("Width" 100000 is more than the 65536 texels a side that a target can have; it has no size)",
     {Region::Strip},
     true},
    {File::Resources,
     R"("Width": 1, "Height": 1})",
     R"("Width": 0, "Height": 1})",
     R"("Width" 0 gives the target no texels (it is a factor of its parent's size, and 1 gives that size); it has no size)",
     {Region::Strip},
     true},
    {File::Resources,
     R"("Width": 1, "Height": 1})",
     R"("Width": 1})",
     R"(the render target has no "Height", and so no size)",
     {Region::Strip},
     true},
    {File::Resources,
     R"("SizeReference": "BackBuffer",
   "Width": 1, "Height": 1)",
     R"("SizeMode": "FixedSize", "Width": 0.5, "Height": 8)",
     R"("Width" 0.5 gives the target no texels; it has no size)",
     {Region::Strip},
     true},
    {File::Resources,
     R"("Width": 1, "Height": 1})",
     R"("Width": 1, "Height": 1, "SampleCount": 3})",
     R"("SampleCount" 3 is not a power of two; the target takes the next count above it that the device offers)",
     {Region::Strip}},
    {File::Resources,
     R"("Width": 1, "Height": 1})",
     R"("Width": 1, "Height": 1, "SampleCount": 4000000000})",
     R"("SampleCount" 4000000000 is more than the 64 samples that any device offers; the target takes the most)",
     {Region::Strip}},
    {File::Resources, R"({"Name": "Stamp")",
     R"({"Name": "BackBuffer", "Type": "RenderTarget", "Format": "R8G8B8A8_UNORM"}, {"Name": "Stamp")",
     "the back buffer is not declared: passes reach it by its name whatever is declared, so this declaration is "
     "ignored\n  in "},
    {File::Resources,
     R"({"Name": "Stamp")",
     R"({"Name": "Spot", "Type": "RenderTarget", "Format": "R8G8B8A8_UNORM", "Width": 8, "Height": 8}, {"Name": "Stamp")",
     "resources.json, which declares it twice; this description replaces the earlier one",
     {Region::Strip}},
    {File::Filters,
     R"("B"])",
     R"("B",])",
     "filters.json(1,22) : a comma ends the array",
     {Region::Left, Region::Right},
     true},
};

// Adds a way to load the three texts from real files to what PassTest offers. The tests further
// down that call SetPasses give their passes as text instead and do not use Load.
class FileMistakesTest : public PassTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base only returns from the base's own function. This check stops here
    // too, before the members that it should have prepared are used.
    ASSERT_NO_FATAL_FAILURE(PassTest::SetUp());
    // One texel of red, green, blue and alpha, the yellow that the Stamp sample expects.
    const std::vector<uint8_t> yellow = {255, 255, 0, 255};
    const std::vector<uint8_t> file = DDS{}.Encode(yellow);
    // The length is passed along because the encoded file holds zero bytes, and text made from the
    // pointer alone would end at the first of them.
    m_files.Write("Stamp.dds", {reinterpret_cast<const char*>(file.data()), file.size()});
    // One quad for each half and each filter, so every scene pass draws exactly one of them. A
    // pass that loses its filter, or gets the wrong one, shows at its sample.
    AddQuad(FlatMaterial(kRed), kLeftHalf, kFilterA);
    AddQuad(FlatMaterial(kGreen), kRightHalf, kFilterB);
  }

  /// The pass system of the three files, one of them with `mistake` in it, and the path of that one.
  std::string Load(const Mistake* mistake) {
    // Each text is paired with its place in the enum, so the loop below can treat all three alike.
    const std::pair<File, std::string> files[] = {
        {File::Filters, kFilters}, {File::Layers, kLayers}, {File::Resources, kResources}};
    std::string paths[3], faulty;
    for (const auto& [file, text] : files) {
      // A copy, so that the mistake does not reach the shared text or the next case.
      std::string contents = text;
      if (mistake && mistake->file == file) {
        const size_t found = contents.find(mistake->find);
        // The function returns a string, and the fatal assertions of GoogleTest can only be used
        // where nothing is returned. A missing text is therefore recorded as a failure, and the
        // check after it keeps the replacement from throwing.
        EXPECT_NE(found, contents.npos) << mistake->find;
        if (found != contents.npos) contents.replace(found, std::strlen(mistake->find), mistake->replace);
      }
      // All three files are written anew each time, which also takes back the mistake of the case
      // before.
      const std::string path = m_files.Write(kNames[static_cast<int>(file)], contents);
      paths[static_cast<int>(file)] = path;
      if (mistake && mistake->file == file) faulty = path;
    }
    // Starts empty for each load, so nothing from an earlier case can stand in for what this one
    // fails to read.
    vPassSystemDesc desc;
    // The indices follow the File enum, not the order of reading: 0 is the filters, 2 the
    // resources and 1 the layers. The layers come last, after the filters and resources that their
    // passes name.
    vPassSystemDesc::ReadFiltersFromFile(desc, paths[0].c_str());
    vPassSystemDesc::ReadResourceSetFromFile(desc, paths[2].c_str());
    vPassSystemDesc::ReadLayersConfigFromFile(desc, paths[1].c_str());
    // Lets go of the old runtime first. With the assignment below alone, the new one would be
    // built while the request still held the old.
    m_request.passSystemRuntime = nullptr;
    m_request.passSystemRuntime = vPassSystemRuntime::CreateInstance(desc, m_renderBuffer);
    // Empty when no mistake was given.
    return faulty;
  }

  // In the order of the File enum. Some of the expected messages contain these names, so renaming
  // a file means changing those messages too.
  static constexpr const char* kNames[] = {"filters.json", "layers.json", "resources.json"};
};

TEST_F(FileMistakesTest, EachIsToldOnceWithItsFileAndTheRestIsDrawn) {
  // The unharmed files come first. Unless they draw every sample and log nothing, a difference
  // found later could not be blamed on a mistake.
  Load(nullptr);
  const Picture whole = Render();
  for (const Sample& sample : kSamples)
    ASSERT_EQ(whole.AtClip(sample.x, sample.y), sample.color) << static_cast<int>(sample.region);
  // Besides checking for silence, this leaves the log empty for the first case.
  ASSERT_EQ(TakeLog(), "");

  for (const Mistake& mistake : kMistakes) {
    // The replacement differs from case to case, so it tells in a failure which one was running.
    SCOPED_TRACE(mistake.replace);
    const std::string path = Load(&mistake);
    // An additional frame before the picture is taken. A message that was repeated at each use of
    // the runtime would now be counted more than once.
    RunFrame();
    const Picture picture = Render();
    EXPECT_EQ(m_log.Count(mistake.message), 1u) << m_log.Text();
    // The message alone does not say where to look, so the path of the edited file must appear in
    // the log as well.
    EXPECT_THAT(m_log.Text(), testing::HasSubstr(path));
    EXPECT_THAT(m_log.Text(), testing::Not(testing::HasSubstr("Desc "))) << "what was told is not told at each use";
    // Other cases may log more, because one mistake can have consequences that are told
    // separately, such as a pass that uses a resource which was not read.
    if (mistake.isAlone) {
      EXPECT_EQ(m_log.Messages().size(), 1u) << m_log.Text();
    }
    for (const Sample& sample : kSamples) {
      // Reaching the end of the list means that the mistake has no business in this region, so the
      // colour must be that of the unharmed files.
      if (std::ranges::find(mistake.spoiled, sample.region) == mistake.spoiled.end()) {
        EXPECT_EQ(picture.AtClip(sample.x, sample.y), sample.color) << static_cast<int>(sample.region);
      }
    }
    // Empties the log, so that the counts of the next case start from nothing.
    TakeLog();
  }
}

}  // namespace

// These passes leave out names that they can do without. This is the counterpart of the cases
// above, where a missing name is a mistake and gets a message.
TEST_F(FileMistakesTest, AnOptionalNameLeftOutIsNoFault) {
  // The ExecDLSS pass names all its maps, as a missing "InputDepthMap" is reported. The back
  // buffer serves for each of them, so no resource has to be declared.
  SetPasses({ScenePass(), Pass("RenderGPUSectionProfile", R"("NbMaxPts": 4, "RenderTargets": ["BackBuffer"])"),
             Pass("RenderCurveClippingData", R"("Filters": ["A"])"),
             Pass("ExecDLSS", R"("IsHDR": true, "InputColorMap": "BackBuffer", "InputDepthMap": "BackBuffer",
                                  "InputMotionVectorMap": "BackBuffer", "InputPrevUpscaledMap": "BackBuffer",
                                  "OutputUpscaledMap": "BackBuffer")")});
  // More than one frame, so that what is only noticed when a pass runs again would come up too.
  for (int frame = 0; frame < 3; ++frame) RunFrame();
}

// Faults that are found while drawing would come back with each frame. They are remembered for as
// long as the pass system stays the same, and a new one starts afresh.
TEST_F(FileMistakesTest, AFrameTellsItsFaultsOnceUntilThePassSystemChanges) {
  // A factor of the back buffer's size so small that the target rounds to no texels is found only at a frame.
  const auto describe = [this] {
    // Holds three faults at once: a camera that the request does not have, a binding of type "AS"
    // that cannot be made, and a target without texels. At 0.001 of a back buffer 64 wide, the
    // target is 0.064 texels wide, which rounds to 0.
    SetPasses({ScenePass(R"("Filters": ["A"], "CameraIndex": 5, "ResourcesBinding": [{"Type": "AS", "Name": "Scene",
                                                                                   "Slot": 1}])"),
               Pass("RenderFullscreen", R"("Name": "Flat", "RenderTargets": ["Empty"], "MaterialName": "Fill")")},
              Target("Empty", R"("Width": 0.001)") + R"(, {"Name": "Scene", "Type": "AS"})");
  };
  describe();
  // Three frames meet the same faults three times, yet each may be counted only once below.
  for (int frame = 0; frame < 3; ++frame) RunFrame();
  // The message has to name both the target and the pass that draws into it, since the size alone
  // would not lead to the place in the text.
  EXPECT_EQ(m_log.Count("resource has no valid size\n  resource \"Empty\", a target of pass \"Flat\""), 1u);
  EXPECT_EQ(m_log.Count("the request has no camera 5 for pass Unknown"), 1u);
  EXPECT_EQ(m_log.Count("Incorrect resources binding type\n  resource \"Scene\""), 1u);
  // Exactly the same text again. The passes are new even so, and their faults must be told anew.
  describe();
  RunFrame();
  // The log was not emptied in between, so this is one message from each of the two pass systems.
  // A count of 1 would mean that the second stayed silent, and 4 that each frame spoke.
  EXPECT_EQ(m_log.Count("resource has no valid size"), 2u);
  EXPECT_EQ(m_log.Count("the request has no camera 5"), 2u);
  TakeLog();
}

// These faults cannot be seen in the text alone; they come up when targets, materials and shaders
// meet in a draw. The messages must still lead back to the layer, pass and resource.
TEST_F(FileMistakesTest, WhatTheDeviceTurnsDownNamesThePassAndTheResource) {
  // Red in the left half is the sign that the rest of the frame is still drawn. The cases stay
  // away from it, drawing offscreen or into the right half.
  AddQuad(FlatMaterial(kRed), kLeftHalf);
  // A material of a file, drawn by scene passes of filter "B" only.
  WriteScreenMaterial("Ink", {});
  // The resource manager returns a more general type, hence the cast. The material file has to be
  // written before it is asked for by name.
  AddQuad(dynamic_cast<vMaterial*>(vResourceManager::GetInstance()->Get("Material", "Ink")), kRightHalf, kFilterB);
  // Part of an expected message, because a fault in drawing a material that came from a file also
  // names that file.
  const std::string inkFile = (m_files.Path() / "Ink.json").string();
  // Shared by the two depth targets of the "Two" case, which must be alike in format so that only
  // their number is at fault.
  const std::string depth = R"("Format": "D24_UNORM_S8_UINT")";
  // Put together while the test runs, as it contains the path of a temporary folder.
  const std::string sceneIntoIntegers =
      "the fragment output \"color\" is not of the type of colour target 0, resource \"Ids\": the output gives "
      "floats, and the target holds unsigned integers; nothing is drawn into it, and it keeps what it holds\n"
      "  in the layers text, layer \"Main\", pass \"Ids\"\n  drawing the material Ink (" +
      inkFile + "), of the effect Ink";
  // In "Both" the first target C sets the sample count, so M with 4 samples is the one that is
  // refused. In "Deep" level 3 is asked of a target that has no such level. In "Two" D is listed
  // as a colour target but has a depth format, so it takes the place of the depth attachment, and
  // E, the real "DepthStencilTarget", comes too late.
  const struct {
    std::vector<std::string> passes;
    std::string resources;
    std::string message;
  } kCases[] = {
      {{Pass("RenderSceneGraph", R"("Name": "Ids", "Filters": ["B"], "RenderTargets": ["Ids"])")},
       Target("Ids", R"("Format": "R32_UINT")"),
       sceneIntoIntegers},
      {{Pass("RenderSceneGraph", R"("Name": "Both", "Filters": ["A"], "RenderTargets": ["C", "M"])")},
       Target("C") + "," + Target("M", R"("SampleCount": 4)"),
       "cannot render to resource \"M\": its sample count differs from the other attachments'; what would be drawn "
       "into it is dropped\n  in the layers text, layer \"Main\", pass \"Both\""},
      {{Pass("RenderSceneGraph",
             R"("Name": "Deep", "Filters": ["A"], "RenderTargets": ["C"], "RenderTargetMipSlice": 3)")},
       Target("C"),
       "cannot render to resource \"C\": it has no such level or slice; what would be drawn into it is dropped\n"
       "  in the layers text, layer \"Main\", pass \"Deep\""},
      {{Pass("RenderSceneGraph",
             R"("Name": "Two", "Filters": ["A"], "RenderTargets": ["D"], "DepthStencilTarget": "E")")},
       Target("D", depth) + "," + Target("E", depth),
       "cannot render to resource \"E\": there is a depth attachment already; what would be drawn into it is "
       "dropped\n  in the layers text, layer \"Main\", pass \"Two\""},
      {{Pass("RenderFullscreen", R"("Name": "Whole", "RenderTargets": ["U"], "MaterialName": "Fill")")},
       Target("U", R"("Format": "R32_UINT")"),
       "the fragment output \"color\" is not of the type of colour target 0, resource \"U\": the output gives floats, "
       "and the target holds unsigned integers; nothing is drawn into it, and it keeps what it holds\n"
       "  in the layers text, layer \"Main\", pass \"Whole\""},
      {{Pass("Render2DQuad", R"("Name": "Show", "RenderTargets": ["BackBuffer"], "MaterialName": "Copy",
                                "Inputs": ["U"], "Coordinates": [0.5, 0, 1, 1])")},
       Target("U", R"("Format": "R32_UINT")"),
       "what is bound to \"Map\", resource \"U\", is not of the type that the shader declares; the shader reads a "
       "blank texture in its place\n  in the layers text, layer \"Main\", pass \"Show\""},
  };
  for (const auto& [passes, resources, message] : kCases) {
    SCOPED_TRACE(message);
    // The ordinary scene pass goes first in every case. Its red must survive whatever the faulty
    // pass after it does.
    std::vector<std::string> all = {ScenePass()};
    all.insert(all.end(), passes.begin(), passes.end());
    SetPasses(all, resources);
    // Draws the faulty pass once, and the frame after it draws it again, so that a message told at
    // each draw would be counted twice.
    const Picture picture = Render();
    RunFrame();
    EXPECT_EQ(m_log.Count(message), 1u) << m_log.Text();
    // The device turns down one target or one binding, not the frame.
    EXPECT_EQ(picture.AtClip(-0.5, 0), kRed);
    TakeLog();
  }
}

// Here the text can be read and each pass is valid by itself, but a pass and what it reads, binds
// or draws into do not fit together.
TEST_F(FileMistakesTest, TargetsThatDoNotFitTheirPassesAreToldOnceByPass) {
  AddQuad(FlatMaterial(kRed), kLeftHalf);
  // A compute material whose only output is an image that it writes. The last case gives it a
  // target without "Access", which cannot be written that way.
  WriteComputeMaterial("Stamp", "layout(local_size_x = 1) in;\nvoid main() { imageStore(Out, ivec2(0), vec4(1)); }\n",
                       "<STORAGE_IMAGE><NAME>Out</NAME><DECLARATION><TYPE>image2D</TYPE><FORMAT>rgba8</FORMAT>"
                       "<QUALIFIER>writeonly</QUALIFIER></DECLARATION></STORAGE_IMAGE>",
                       R"("InputParameters": [{"Type": "Image", "Name": "Out"}])");
  // Draws into the right half only, from 0.5 to 1 of the width, so the red sample at -0.5 stays
  // clear of it.
  const auto quad = [](const std::string& keys) {
    return Pass("Render2DQuad",
                R"("Name": "Quad", "RenderTargets": ["BackBuffer"], "Coordinates": [0.5, 0, 1, 1], )" + keys);
  };
  // The "Never" and "Later" cases differ in order: nothing writes the first, while the second is
  // written, but only after it was read. The depth target of "Deep" is half of 64 a side, so 32 by
  // 32. Slot 7 is a fault because the pass slots given there only know 3. The Clear pass without a
  // name is called "unnamed pass 2", since the scene pass is put before it.
  const struct {
    std::vector<std::string> passes;
    std::string resources;
    std::string passSlots;
    const char* message;
  } kCases[] = {
      {{quad(R"("MaterialName": "Copy", "Inputs": ["Never"])")},
       Target("Never"),
       "",
       "the pass reads the target \"Never\", which no pass writes; it reads an empty texture\n"
       "  in the layers text, layer \"Main\", pass \"Quad\""},
      {{quad(R"("MaterialName": "Copy", "Inputs": ["Later"])"), Clear("Later", kBlue)},
       Target("Later", R"("Context": "SharedTemporary")"),
       "",
       "the pass reads the temporary target \"Later\" before any pass of the layer writes it"},
      {{Pass("RenderSceneGraph",
             R"("Name": "Deep", "Filters": ["A"], "RenderTargets": ["C"], "DepthStencilTarget": "D")")},
       Target("C") + "," + Target("D", R"("Format": "D24_UNORM_S8_UINT", "Width": 0.5, "Height": 0.5)"),
       "",
       "the depth target \"D\" is 32 by 32, and the colour target \"C\" 64 by 64; the pass draws only where both are"},
      {{quad(R"("MaterialName": "Copy")")},
       "",
       "",
       "the material Copy takes 1 input, and \"Inputs\" names 0; nothing is bound to Map, which the shader reads as "
       "blank\n  in the layers text, layer \"Main\", pass \"Quad\""},
      {{Clear("A", kBlue), Clear("B", kBlue), quad(R"("MaterialName": "Copy", "Inputs": ["A", "B"])")},
       Target("A") + "," + Target("B"),
       "",
       "\"Inputs\" names 2 resources, and the material Copy takes 1; the last 1 is not bound"},
      {{ScenePass(R"("Filters": ["A"], "ResourcesBinding": [{"Type": "RenderTarget", "Name": "C", "Slot": 7}])"),
        Clear("C", kBlue)},
       Target("C"),
       R"({"Name": "Projector", "Slot": 3})",
       "\"ResourcesBinding\" binds \"C\" at slot 7, which no pass slot of the resource-set text has; no shader reads "
       "it there"},
      {{Pass("RenderSceneGraph", R"("Name": "Heap", "Filters": ["A"], "RenderTargets": ["H"])")},
       R"({"Name": "H", "Type": "UnorderedBuffer", "FixedSize": 64})",
       "",
       "\"RenderTargets\" names H, which is declared as \"UnorderedBuffer\" (the resource-set text, resource \"H\"); a "
       "pass draws only into render targets, and this one draws nothing\n  in the layers text, layer \"Main\", pass "
       "\"Heap\""},
      {{Clear("H", kBlue)},
       R"({"Name": "H", "Type": "UnorderedBuffer", "FixedSize": 64})",
       "",
       "\"RenderTargets\" names H, which is declared as \"UnorderedBuffer\" (the resource-set text, resource \"H\"); a "
       "Clear pass clears only render targets and textures (a ClearBuffer pass clears a buffer), and this one is not "
       "cleared\n  in the layers text, layer \"Main\", unnamed pass 2"},
      {{Pass("ComputeShader",
             R"("Name": "Press", "MaterialName": "Stamp", "Inputs": ["Sheet"], "LocalSize": [1, 1, 1])")},
       Target("Sheet"),
       "",
       "the material Stamp writes its input Out as an image, and \"Sheet\" has no \"Access\" in the resource-set text"},
  };
  for (const auto& [passes, resources, passSlots, message] : kCases) {
    SCOPED_TRACE(message);
    // Counts as pass 1 in the messages, so a pass added before it would change the number that an
    // unnamed pass is told by.
    std::vector<std::string> all = {ScenePass()};
    all.insert(all.end(), passes.begin(), passes.end());
    // A case with empty resources or pass slots declares none, so what an earlier case declared
    // cannot hide its fault.
    SetPasses(all, resources, passSlots);
    const Picture picture = Render();
    // Meets the same misfit a second time, which must not add a second message.
    RunFrame();
    EXPECT_EQ(m_log.Count(message), 1u) << m_log.Text();
    EXPECT_EQ(picture.AtClip(-0.5, 0), kRed);
    // The next case may contain the same words, so its count has to start with an empty log.
    TakeLog();
  }
  // Each of them, mended, draws without a word.
  SetPasses({ScenePass(), Clear("A", kBlue), quad(R"("MaterialName": "Copy", "Inputs": ["A"])")}, Target("A"));
  // The middle of the quad, which covers 0 to 1 in clip coordinates. Blue here means that the
  // Clear wrote A before the quad copied it.
  EXPECT_EQ(Render().AtClip(0.5, 0), kBlue);
}
