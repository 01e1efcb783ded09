// Whatever numbers a description holds, nothing invalid reaches the device, and the rest of the frame is right.

#include "PassTest.h"

namespace {

using namespace test;
using namespace test::pixels;

class BadValuesTest : public PassTest {
 protected:
  /// Every kind of pass uses "Subject", each with the given keys.
  void ExpectSurvival(const std::string& resource, const std::string& keys) {
    // The given keys come first and the rest follows after a comma, so keys must not be empty.
    // InResources passes a harmless name for that reason.
    const std::string targets = keys + R"(, "RenderTargets": ["Subject"], "ClearColor": [1, 0, 0, 1], "ClearZ": 1)";
    // Subject is drawn to, copied from and to, resolved, mipped, cleared as a buffer and shown,
    // with the valid target Plain as its partner. The green clear comes last, so the frame is
    // right only if no earlier pass breaks it or leaves state that restricts the clear.
    SetPasses({Pass("Clear", targets), Pass("RenderSceneGraph", targets + R"(, "Filters": ["A"])"),
               Pass("Render2DQuad", targets + R"(, "MaterialName": "Copy", "Inputs": ["Plain"])"),
               Pass("Blit", keys + R"(, "Src": "Subject", "Dst": "Plain")"),
               Pass("Blit", keys + R"(, "Src": "Plain", "Dst": "Subject")"),
               Pass("Resolve", keys + R"(, "Src": "Subject", "Dst": "Plain")"),
               Pass("GenerateMips", R"("Texture": "Subject")"), Pass("ClearBuffer", keys + R"(, "Buffer": "Subject")"),
               Show("Subject"), Clear("BackBuffer", kGreen)},
              resource + "," + Target("Plain"));
    EXPECT_TRUE(Render().IsFilledWith(kGreen)) << resource << keys;
    // Vulkan's validation layers put an identifier that starts with VUID into their messages, so
    // its absence means they reported no broken rule.
    EXPECT_THAT(TakeLog(), testing::Not(testing::HasSubstr("VUID"))) << resource << keys;
  }
};

TEST_F(BadValuesTest, InResources) {
  AddQuad(FlatMaterial(kRed));
  // Each row is a separate resource that is wrong in its own way: an unknown format, a use its
  // format does not allow, a size or count out of range, or a view that does not fit the texture
  // below it.
  for (const char* keys : {
           R"("Format": "Plaid")",
           R"("Format": "DXT1", "Access": "READ_WRITE")",
           R"("Format": "D32_FLOAT", "MipLevels": 2, "Access": "READ_WRITE")",
           R"("Format": "R32_UINT", "MipLevels": 2)",
           R"("Width": 1000, "Height": -1)",
           R"("Width": 1000, "Height": 0.02)",
           R"("Depth": 60000)",
           R"("SampleCount": 255, "MipLevels": -1)",
           R"("Target": "TextureCube", "Width": 0.5)",
           R"("Target": "Texture1D", "SampleCount": 4)",
           R"("Target": "Texture3D", "Depth": 3, "MipLevels": 2)",
           R"("TextureView": true, "ViewOf": "Plain", "ViewFirstMip": 9, "ViewSliceCount": -1)",
           R"("TextureView": true, "ViewOf": "Plain", "Format": "R32G32B32A32_FLOAT", "Target": "TextureCube")",
           R"("TextureView": true, "ViewOf": "BackBuffer")",
       }) {
    ExpectSurvival(Target("Subject", keys), R"("Name": "Bad")");
  }
  // Seven bytes hold one whole word and a rest. Offset 3 is not a multiple of four, 8 lies past
  // the end, and -1 asks to fill a size that is no multiple of four.
  for (const char* keys : {R"("Offset": 3)", R"("Offset": 8)", R"("Offset": -1)"})
    ExpectSurvival(R"({"Name": "Subject", "Type": "UnorderedBuffer", "FixedSize": 7})", keys);
  ExpectSurvival(R"({"Name": "Subject", "Type": "Texture", "File": "Lost", "Access": "READ_WRITE"})", R"("Offset": 0)");
}

TEST_F(BadValuesTest, InPasses) {
  AddQuad(FlatMaterial(kRed));
  // Here the resource is sound and the passes are wrong. The rows hold numbers too large for an
  // integer, slices and mips that do not exist, targets used twice or read while written, and
  // zones that are empty or reversed. The last copies Subject onto itself, where 0 to 40 and 8 to
  // 48 overlap.
  for (const char* keys : {
           R"("Viewport": [-1e30, 1e30, 1e30, -5, 7, -7], "Scissor": [-9, 1e30, -1e30, 1e30])",
           R"("Viewport": [], "Scissor": [60, 60, 99, 99], "Coordinates": [1e38, -1e38, 0, 1])",
           R"("RenderTargetSlices": [9], "Slice": 9, "SrcSlice": 9, "DstSlice": -1)",
           R"("RenderTargetMipSlice": 200, "AllSlices": true)",
           R"("MultiviewSliceCount": 300, "IsLayered": true)",
           R"("DepthStencilTarget": "Subject", "DepthStencilTargets": ["Subject"], "StencilRef": -1)",
           R"("RenderTargets": ["Subject", "Subject"])",
           R"("RenderTargets": ["Plain"], "Inputs": ["Plain", "Plain", "Subject"])",
           R"("SrcZone": [-1e30, 5, 1e30, 5], "DstZone": [99, 99, -99, -99], "IsCopy": true)",
           R"("Src": "Subject", "Dst": "Subject", "SrcZone": [0, 0, 40, 40], "DstZone": [8, 8, 48, 48])",
       }) {
    ExpectSurvival(Target("Subject"), keys);
  }
}

}  // namespace
