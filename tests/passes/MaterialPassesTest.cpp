/*
 * Renders small pass lists that draw or compute with materials, and checks the outcome by pixels,
 * buffer words and log text. A test describes its passes with SetPasses, runs them with Render or
 * RunFrame, then reads back the picture, a target or a buffer. Passes run in the order of the
 * list, so a later one works on what an earlier one left. Changes to the request and its options
 * last for the rest of a test, and several loops rely on that to tell a value that was kept from
 * one that was newly set.
 */
#include "PassTest.h"
#include "frame/vExecuteContext.h"
#include "frame/vPushContext.h"
#include "kernel/vFormat.h"
#include "passes/types/vPass_GPGPU.h"

namespace {

using namespace test;
using namespace test::pixels;
using testing::ElementsAre;
using testing::HasSubstr;
using Type = vEffectParameter::Type;

class MaterialPassesTest : public PassTest {
 protected:
  /// Clears the back buffer to black first.
  static std::string Draw(const char* action, const std::string& keys) {
    // The fixed part ends in a comma, so keys must hold at least one member and must not end in a
    // comma itself.
    return Pass(action, R"("RenderTargets": ["BackBuffer"], "ClearColor": [0, 0, 0, 1], "ClearZ": 1, )" + keys);
  }

  /// The material "Count" adds 1 to the buffer "Counter" for each work group.
  void SetCountingPass(const std::string& keys) {
    // With a local size of 1 a group is a single invocation, so the total equals the number of
    // groups: a dispatch of 2 by 4 by 1 leaves 8.
    WriteComputeMaterial("Count", "layout(local_size_x = 1) in;\nvoid main() { atomicAdd(total, 1u); }\n",
                         "<STRUCTURED_BUFFER><NAME>Sum</NAME><MEMBER><NAME>total</NAME><TYPE>uint</TYPE></MEMBER>"
                         "</STRUCTURED_BUFFER>",
                         R"("InputParameters": [{"Type": "UnorderedBuffer", "Name": "Sum"}])");
    SetPasses({Pass("ComputeShader", R"("MaterialName": "Count", "Inputs": ["Counter"], )" + keys)},
              R"({"Name": "Counter", "Type": "UnorderedBuffer", "FixedSize": 4, "StructureByteStride": 4})");
  }
};

TEST_F(MaterialPassesTest, AFullscreenCopyIsUprightAndEqual) {
  // The copy has to work with neither a camera nor options, so both are taken away before the
  // frame.
  m_request.cameras.Clear();
  m_request.options = nullptr;
  SetPasses({PaintQuadrants("Source"), Show("Source")}, Target("Source"));
  const Picture picture = Render();
  EXPECT_THAT(Quadrants(picture), ElementsAre(kRed, kGreen, kBlue, kYellow));
  EXPECT_EQ(picture, ReadTarget("Source"));
}

TEST_F(MaterialPassesTest, QuadsCoverJustTheirRectangles) {
  // On 64 pixels, 0.25 to 0.75 is 16 to 48: 32 by 32 white pixels, with 16 and 47 as the
  // outermost. Four numbers make one quad, and the two left over at the end must draw nothing.
  SetPasses({Draw("Render2DQuad", R"("MaterialName": "Fill", "Coordinates": [0.25, 0.25, 0.75, 0.75, 0, 0])")});
  const Picture centre = Render();
  EXPECT_EQ(centre.Count(kWhite), 32u * 32);
  EXPECT_THAT((std::array{centre.At(16, 16), centre.At(47, 47)}), testing::Each(kWhite));

  // Eight numbers make two quads, and both show the whole source. The y values count up from the
  // bottom, so 0, 0.5, 0.5, 1 is the upper left quarter of the picture and 0.5, 0, 1, 0.5 the
  // lower right one.
  SetPasses({PaintQuadrants("Source"), Draw("Render2DQuad", R"("MaterialName": "Copy",
                "MaterialParameters": [{"Name": "Map", "Type": "Texture", "Value": "Source"}],
                "Coordinates": [0, 0.5, 0.5, 1, 0.5, 0, 1, 0.5])")},
            Target("Source"));
  const Picture two = Render();
  // The first two points are opposite corners of the upper left quad, the next two those of the
  // lower right one. The last point lies in neither and keeps the clear colour.
  EXPECT_THAT((std::array{two.At(4, 4), two.At(28, 28), two.At(60, 36), two.At(36, 60), two.At(60, 4)}),
              ElementsAre(kRed, kYellow, kGreen, kBlue, kBlack));

  // Without Coordinates the quad covers the whole target.
  SetPasses({Draw("Render2DQuad", R"("MaterialName": "Fill")")});
  EXPECT_TRUE(Render().IsFilledWith(kWhite));
}

TEST_F(MaterialPassesTest, EachPassHasItsOwnParametersAndStates) {
  const auto fill = [](Pixel color) {
    return R"("MaterialName": "Fill", "MaterialParameters": [{"Name": "Color", "Type": "Float4", "Value": )" +
           ToJson(color) + "}]";
  };
  // Both passes use the material Fill. The second does not clear and adds its blue to the red,
  // which gives magenta. If the two shared one Color, or the additive state were lost, another
  // colour would come out.
  SetPasses(
      {Draw("RenderFullscreen", fill(kRed)),
       Pass("RenderFullscreen", R"("RenderTargets": ["BackBuffer"], )" + fill(kBlue) + "," + AdditivePassStates())});
  // The second frame would show it if the blue of the last pass stayed behind for the first one.
  for (int frame = 0; frame < 2; ++frame) EXPECT_TRUE(Render().IsFilledWith(kMagenta));
}

TEST_F(MaterialPassesTest, ADataSourceChangesAParameterEveryFrameUnlessItIsOutOfBounds) {
  SetPasses({Draw("RenderFullscreen",
                  R"("MaterialName": "Fill", "MaterialParameters": [{"Name": "Color", "DataSource": "Mood"}])")});
  // Without the source the parameter keeps the material's value, which the first frame tells.
  EXPECT_TRUE(Render().IsFilledWith(kWhite));
  EXPECT_THAT(TakeLog(),
              HasSubstr(R"(Color takes its value from the "DataSource" Mood, which the request does not give)"));

  // Two Float4 values of 16 bytes: red at offset 0 and green at 16, 32 bytes in all.
  const float kColors[] = {1, 0, 0, 1, 0, 1, 0, 1};
  m_options.parameterData.Append(kColors, sizeof kColors);
  // Offset 20 would need bytes up to 36 of the 32, so the green of the case before is kept. Offset
  // 0xFFFFFFF8 plus 16 wraps round to 8 in 32 bits and would pass a check that simply adds; it
  // must be refused as well. The order matters, since the last two cases expect what the second
  // one set.
  for (const auto& [offset, expected] : {std::pair{0u, kRed}, {16u, kGreen}, {20u, kGreen}, {0xFFFFFFF8u, kGreen}}) {
    m_options.parameters[ZUN::HashName("Mood")] = {Type::Float4, offset};
    EXPECT_TRUE(Render().IsFilledWith(expected)) << offset;
  }
}

TEST_F(MaterialPassesTest, ADataSourceTextureIsAnIndexInTheRequestsList) {
  SetPasses({Draw("RenderFullscreen",
                  R"("MaterialName": "Copy", "MaterialParameters": [{"Name": "Map", "DataSource": "Slide"}])")});
  m_options.parameterTextures = {MakeTexture({kRed}), MakeTexture({kBlue})};
  // Index 2 is one past the end of the two textures, so the blue of the case before stays.
  for (const auto& [index, expected] : {std::pair{0u, kRed}, {1u, kBlue}, {2u, kBlue}}) {
    m_options.parameters[ZUN::HashName("Slide")] = {Type::Texture, index};
    EXPECT_TRUE(Render().IsFilledWith(expected)) << index;
  }
}

TEST_F(MaterialPassesTest, WithoutAUsableMaterialAQuadOnlyClears) {
  for (const auto& [keys, message] : {std::pair{R"("Name": "Bare")", "no material specified"},
                                      {R"("MaterialName": "Lost")", "unable to get material Lost"},
                                      {R"("MaterialName": "Fill", "InstanceTechnique": "Lost")",
                                       R"("InstanceTechnique" Lost names no technique of the material Fill)"},
                                      {R"("MaterialName": "Fill", "InstanceTechnique": "default")",
                                       R"((names are case-sensitive: "Default"); the pass draws nothing with it)"}}) {
    // Red is painted first, so black proves that the draw pass still made its own clear. Had the
    // pass been left out altogether, the picture would be red.
    SetPasses({Clear("BackBuffer", kRed), Draw("RenderFullscreen", keys)});
    EXPECT_TRUE(Render().IsFilledWith(kBlack)) << keys;
    EXPECT_THAT(TakeLog(), HasSubstr(message));
  }
}

TEST_F(MaterialPassesTest, BokehDrawsOnePointToEachBlockOfFourPixels) {
  // A pixel is 2/64 wide in clip space, so 1/64 moves a point by half a pixel, from the corner
  // between pixels to the middle of one. On the edge the choice of pixel would be left to
  // rounding.
  WriteScreenMaterial("Dots", {.vertex = "gl_Position = vec4(_SBPosition.xy * 2.0 - 1.0 + 1.0 / 64.0, 0.0, 1.0);"});
  SetPasses({Draw("RenderDOFBokeh", R"("MaterialName": "Dots")")});
  const Picture picture = Render();
  // One point to a block of 2 by 2 pixels makes 32 by 32 points. They light the lower left pixel
  // of their block, such as column 0 in row 63 and column 62 in row 1, with rows counted from the
  // top.
  EXPECT_EQ(picture.Count(kWhite), 32u * 32);
  EXPECT_THAT((std::array{picture.At(0, 63), picture.At(62, 1)}), testing::Each(kWhite));

  // A single pixel holds no whole block of four, so no point is drawn and the clear is all that
  // remains.
  m_renderBuffer = MakeRenderBuffer(1, 1);
  SetPasses({Draw("RenderDOFBokeh", R"("MaterialName": "Dots")")});
  EXPECT_TRUE(Render().IsFilledWith(kBlack));
}

TEST_F(MaterialPassesTest, ALocalSizeCoversEveryPixelOfAnImageThatAQuadShows) {
  WriteComputeMaterial("Coordinates", R"(
      layout(local_size_x = 8, local_size_y = 8) in;
      void main() { imageStore(Out, ivec2(gl_GlobalInvocationID), vec4(gl_GlobalInvocationID.xy, 0, 255) / 255.0); })",
                       "<STORAGE_IMAGE><NAME>Out</NAME><DECLARATION><TYPE>image2D</TYPE><FORMAT>rgba8</FORMAT>"
                       "<QUALIFIER>writeonly</QUALIFIER></DECLARATION></STORAGE_IMAGE>",
                       R"("InputParameters": [{"Type": "Image", "Name": "Out"}])");
  // Neither side is a multiple of 8: 33 by 17 needs 5 by 3 groups. Rounding down would leave the
  // last column and row unwritten, while writes beyond the image are dropped.
  m_renderBuffer = MakeRenderBuffer(33, 17);
  SetPasses({Pass("ComputeShader", R"("MaterialName": "Coordinates", "Inputs": ["Image"], "LocalSize": [8, 8, 1])"),
             Show("Image")},
            Target("Image", R"("Access": "WRITE_ONLY")"));
  const Picture picture = Render();
  for (uint8_t y = 0; y < 17; ++y) {
    // The shader stores the coordinates divided by 255, so an 8-bit channel gives them back as
    // whole numbers.
    for (uint8_t x = 0; x < 33; ++x) ASSERT_EQ(picture.At(x, y), (Pixel{x, y, 0}));
  }
}

TEST_F(MaterialPassesTest, AnImageIsWrittenOnlyThroughAViewOfTheFormatThatTheShaderDeclares) {
  const auto writeCoordinates = [&](const char* format) {
    const std::string material = std::string("Coordinates") + format;
    WriteComputeMaterial(material, R"(
        layout(local_size_x = 8, local_size_y = 8) in;
        void main() { imageStore(Out, ivec2(gl_GlobalInvocationID), vec4(gl_GlobalInvocationID.xy, 0, 255) / 255.0); })",
                         "<STORAGE_IMAGE><NAME>Out</NAME><DECLARATION><TYPE>image2D</TYPE><FORMAT>" + std::string(format) +
                             "</FORMAT><QUALIFIER>writeonly</QUALIFIER></DECLARATION></STORAGE_IMAGE>",
                         R"("InputParameters": [{"Type": "Image", "Name": "Out"}])");
    m_renderBuffer = MakeRenderBuffer(16, 8);
    // Blue marks an image that the shader did not reach, which is what the mismatched format has
    // to leave.
    SetPasses({Clear("Image", kBlue),
               Pass("ComputeShader", R"("MaterialName": ")" + material + R"(", "Inputs": ["Image"], "LocalSize": [8, 8, 1])"),
               Show("Image")},
              Target("Image", R"("Access": "READ_WRITE", "Format": "R16G16B16A16_FLOAT")"));
    return Render();
  };
  const Picture declared = writeCoordinates("rgba16f");
  // 13/255 and 6/255 go through half floats and must still round to 13 and 6 in the back buffer.
  EXPECT_EQ(declared.At(13, 6), (Pixel{13, 6, 0}));
  EXPECT_EQ(TakeLog(), "");

  // rgba8 texels written into a target of halves: the software device writes by the view, another device need not.
  EXPECT_TRUE(writeCoordinates("rgba8").IsFilledWith(kBlue));
  // The message counts unnamed passes from 1: the clear is the first, the dispatch the second.
  EXPECT_THAT(TakeLog(), HasSubstr("program \"Coordinatesrgba8\": \"Out\" is declared with the FORMAT rgba8, and "
                                   "what is bound to it, resource \"Image\", is of another format, which rgba16f "
                                   "declares; the shader is given a blank rgba8 image in its place\n  in the layers "
                                   "text, layer \"Main\", unnamed pass 2"));
}

TEST_F(MaterialPassesTest, DispatchSizes) {
  // GroupSize gives the groups directly and wins over LocalSize; fractions are cut, so 2.9, 4, 1
  // makes 2 * 4 * 1 = 8. LocalSize divides the 64 by 64 picture and rounds up: 64/30 gives 3 and
  // 64/64 gives 1, while its third number is itself the count in depth. A camera that does not
  // exist plays no part in this. An empty GroupSize counts as none at all.
  const struct {
    const char* keys;
    uint32_t groups;
    const char* message;
  } kCases[] = {
      {R"("GroupSize": [2.9, 4, 1], "LocalSize": [1, 1, 1])", 8, ""},
      {R"("LocalSize": [30, 64, 2], "CameraIndex": 7)", 3 * 1 * 2, ""},
      {R"("LocalSize": [8, 8])", 0, R"("LocalSize" holds 2 numbers where 3 belong)"},
      {R"("LocalSize": [0.5, 8, 1])", 0, "invalid LocalSize"},
      {R"("GroupSize": [-1, 1, 1])", 0, "invalid GroupSize"},
      {R"("GroupSize": [])", 0, "both local and global size are equals to 0"},
  };
  for (const auto& [keys, groups, message] : kCases) {
    SetCountingPass(keys);
    RunFrame();
    EXPECT_THAT(ReadWords("Counter", 1), ElementsAre(groups)) << keys;
    const std::string log = TakeLog();
    // A case without a message demands an empty log, so a needless warning fails it too.
    EXPECT_TRUE(*message ? log.find(message) != log.npos : log.empty()) << keys << ": " << log;
  }
}

TEST_F(MaterialPassesTest, GPGPUHandsItsViewToEachOwnedObjectInTurn) {
  // Writes down its calls in one trace shared by the jobs, so that the text shows their order as
  // well as their arguments. The trace is held by reference and must outlive the frames that call
  // the job.
  struct Job : vRenderRequest::OwnedObject {
    Job(char name, std::string& trace) : name(name), trace(trace) {}
    void RecordGPUWork(const vExecuteContext& context, const vGPGPUSettings& settings) override {
      trace += ZUN::Format("%c%lu%s", name, settings.view.filterMask.to_ulong(),
                           context.pushContext->cullingPass ? "+view " : " ");
    }
    void FinishGPUWork(const vExecuteContext&, uint64_t count) override {
      trace += ZUN::Format("%c#%lu ", name, count);
    }

    char name;
    std::string& trace;
  };
  AddQuad(FlatMaterial(kRed), {}, kFilterB);
  SetPasses({Clear("BackBuffer", kGreen), Pass("GPGPU", R"("Filters": ["B"])")});
  // A frame without owned objects has to pass too. It also makes the next frame the second one,
  // which is where the 2 after the # comes from.
  RunFrame();

  std::string trace;
  m_request.ownedObjects = {new Job('a', trace), new Job('b', trace)};
  // The red quad passes the filter B, yet the picture stays green: the pass hands its view to the
  // jobs and draws none of it itself.
  EXPECT_TRUE(Render().IsFilledWith(kGreen));
  // One job is recorded and finished before the next is begun. The filter B is bit 1 of the mask,
  // hence the first 2.
  EXPECT_EQ(trace, "a2+view a#2 b2+view b#2 ");

  trace.clear();
  // Without a camera there is no culled view to hand over, but the job still runs and is finished,
  // now in the third frame.
  m_request.cameras.Clear();
  m_request.ownedObjects = {new Job('a', trace)};
  RunFrame();
  EXPECT_EQ(trace, "a2 a#3 ");
  EXPECT_THAT(TakeLog(), HasSubstr("no camera 0"));
}

}  // namespace
