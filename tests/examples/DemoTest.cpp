// Runs the example programs as a user would, under the validation layer, which must stay silent.

#include <gmock/gmock.h>
#include <png.h>

#include <chrono>
#include <future>
#include <numbers>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "kernel/vReadFile.h"
#include "support/DesktopWindows.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "support/VirtualDisplay.h"

namespace {

using testing::HasSubstr;

// Texels lie row by row from the top. x must stay below the width, since a larger one would land
// in the next row.
struct Picture {
  /// Red in the lowest byte, without alpha.
  uint32_t At(uint32_t x, uint32_t y) const { return texels.at(y * width + x) & 0xFFFFFF; }

  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> texels;
};

// Runs a program through the shell and keeps its output, its errors and its picture in a temporary
// folder. These files describe the latest run, so they must be read before the next one.
class Examples : public testing::Test {
 protected:
  /// Returns the exit code.
  int Run(const char* program, const std::string& arguments) {
    // A picture left by an earlier run would hide that this one wrote none.
    std::filesystem::remove(m_picture);
    // The run starts in the source folder, against which relative paths are resolved. Paths are
    // streamed in quotes, which the shell takes off again, while `arguments` goes in as it is and
    // is split into words there.
    std::ostringstream command;
    command << "cd " << test::SourceDir() << " && XDG_RUNTIME_DIR=" << m_directory.Path() << " VRENDER_VALIDATION=1 "
            << test::BinaryDir() / "examples" / program << ' ' << arguments << " >" << m_directory.Path() / "out"
            << " 2>" << m_directory.Path() / "errors";
    // -1 cannot be confused with an exit code, which lies between 0 and 255.
    const int status = std::system(command.str().c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Gives an empty picture of width 0 if the file is absent or is no PNG. Other formats are
  // converted to four bytes a texel, so that one texel fills one element.
  Picture ReadPicture() const {
    png_image image = {.version = PNG_IMAGE_VERSION};
    if (!png_image_begin_read_from_file(&image, m_picture.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    Picture picture = {image.width, image.height, std::vector<uint32_t>(size_t{image.width} * image.height)};
    png_image_finish_read(&image, nullptr, picture.texels.data(), 0, nullptr);
    return picture;
  }

  // For runs that must succeed. Anything on the error stream fails the test, a message of the
  // validation layer included.
  Picture Demo(const std::string& arguments) {
    EXPECT_EQ(Run("demo", arguments + " --out " + m_picture), 0);
    EXPECT_EQ(Errors(), "");
    return ReadPicture();
  }

  std::string Output() const { return m_directory.Read("out"); }
  std::string Errors() const { return m_directory.Read("errors"); }

  /// A square far from the origin that turns its back on the camera.
  std::string WriteSquare() const {
    // Seen from +z the corners run clockwise, so the face's normal points along -z. The side is 4,
    // and the returned path can go straight into `--model`.
    return m_directory.Write("square.obj", "v 100 50 7\nv 100 54 7\nv 104 54 7\nv 104 50 7\nf 1 2 3 4\n");
  }

  // Must be declared before `m_picture`, whose path is made from it.
  test::TempDir m_directory;
  const std::string m_picture = m_directory.PathOf("frame.png");
};

/// The occlusion showcase draws some of its nodes, and culls the hidden ones.
void ExpectHiddenNodesCulled(const std::string& output) {
  std::smatch counts;
  // The matches point into `output`, so the string has to outlive them. A failed ASSERT leaves
  // this helper alone, not the test that called it.
  ASSERT_TRUE(std::regex_search(output, counts, std::regex("nodes: +([0-9]+) of ([0-9]+) drawn"))) << output;
  const int drawn = std::stoi(counts[1]), nodes = std::stoi(counts[2]);
  // Zero drawn would mean that culling took everything, and as many as there are nodes that it
  // took nothing.
  EXPECT_GT(drawn, 0);
  EXPECT_LT(drawn, nodes);
}

TEST_F(Examples, EveryShowcaseDrawsAShadedPicture) {
  ASSERT_EQ(Run("demo", "--list"), 0);
  // Also proves that the list is not empty, in which case the loop below would check nothing.
  ASSERT_THAT(Output(), testing::StartsWith("forward\n"));
  // The names are copied into the stream, because the runs in the loop overwrite the output file.
  std::istringstream names(Output());
  for (std::string name; names >> name;) {
    SCOPED_TRACE(name);
    const Picture picture = Demo(name + " --size 256x144");
    EXPECT_EQ(picture.texels.size(), 256 * 144);
    // A flat fill has a handful of colours; more than 500 different texels need shading.
    EXPECT_GT(std::set(picture.texels.begin(), picture.texels.end()).size(), 500);
    EXPECT_THAT(Output(), testing::ContainsRegex("frame.png\ndevice: .+\ndraws: +[0-9]+\nframe: .+ ms"));
    // Each eye of the headset gets half of the picture.
    if (name == "headset") {
      EXPECT_THAT(Output(), HasSubstr("eyes:   128 x 144 each"));
    } else if (name == "occlusion") {
      ExpectHiddenNodesCulled(Output());
    }
  }
}

TEST_F(Examples, AShowcaseDrawsTheSamePictureInEveryProcess) {
  // Each process lays out its heap anew. The post showcase is left out: its picture shows its own frame time.
  ASSERT_EQ(Run("demo", "--list"), 0);
  std::istringstream names(Output());
  for (std::string name; names >> name;) {
    if (name == "post") continue;
    SCOPED_TRACE(name);
    std::optional<std::string> pictures[2];
    for (auto& picture : pictures) {
      ASSERT_EQ(Run("demo", name + " --out " + m_picture), 0);
      picture = ZUN::ReadWholeFile(m_picture.c_str());
      // Without this, two missing pictures would count as equal.
      ASSERT_TRUE(picture);
    }
    // Compared inside EXPECT_TRUE, so a failure does not print the bytes of two PNG files.
    EXPECT_TRUE(pictures[0] == pictures[1]);
  }
}

TEST_F(Examples, AModelIsFramedByItsBoundingSphere) {
  // How far from the square's edge a pixel may go either way. The upscaled picture's pixels are two of the output's;
  // the remaining showcases blur or split the picture.
  const std::pair<const char*, double> kCases[] = {{"forward", 1},  {"raytraced", 1}, {"client-effect", 1},
                                                   {"shadows", 1},  {"section", 1},   {"occlusion", 1},
                                                   {"upscaled", 2}};
  for (const auto& [showcase, blur] : kCases) {
    const Picture picture = Demo(std::string(showcase) + " --size 160x120 --model " + WriteSquare());
    ASSERT_EQ(picture.width, 160);
    // The sphere's radius is the square's half diagonal.
    const double halfSide = 60 * std::cos(std::numbers::pi / 8) / std::numbers::sqrt2;
    // A sphere that just fits a view of 45 degrees has its radius at cos(pi/8) of the half height,
    // 60 pixels. Divided by the root of 2, that gives a half side of about 39.2, so the square
    // covers x from 41 to 118.
    for (uint32_t y = 0; y < picture.height; ++y) {
      for (uint32_t x = 0; x < picture.width; ++x) {
        const double fromCenter = std::max(std::abs(x + 0.5 - 80), std::abs(y + 0.5 - 60));
        // Pixels whose centres lie within `blur` of the edge may go either way. With 1, those at
        // 38.5 and 39.5 from the centre are skipped.
        if (std::abs(fromCenter - halfSide) < blur) continue;
        // Inside the square a pixel has some colour, and outside it is black. The first wrong
        // pixel ends the test.
        ASSERT_EQ(picture.At(x, y) != 0, fromCenter < halfSide) << showcase << ": " << x << ", " << y;
      }
    }
  }
}

TEST_F(Examples, TheHeadsetShowcaseRunsInItsMirrorUntilThatIsClosed) {
  // The display has to be up before the demo starts. It is also declared before the future, whose
  // destructor waits for the demo, so the display outlasts the run.
  std::optional<test::VirtualDisplay> display(std::in_place);
  // Run blocks until the program ends, so it gets a thread of its own while this one looks for the
  // window.
  auto exitCode =
      std::async(std::launch::async, [&] { return Run("demo", "headset --window --size 64x32 --out " + m_picture); });
  bool sawMirror = false;
  // The wait is both the pause between two looks and the test for the demo's end.
  for (int polls = 0; exitCode.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready; ++polls) {
    // 2400 polls of 50 ms are two minutes.
    if (polls == 2400) display.reset();  // ends a demo that would run for ever
    // The picture is written once the window has come up.
    if (sawMirror || !std::filesystem::exists(m_picture)) continue;
    for (const test::DesktopWindow& mirror : test::FindDesktopWindows("NORVELTRANIX - HMD Mirror")) {
      // The mirror has to be the demo's window, with no ordinary one beside it.
      EXPECT_TRUE(test::FindDesktopWindows("vrender").empty());
      sawMirror = true;
      // Closing the mirror has to end the demo with exit code 0, which the checks below the loop
      // confirm.
      mirror.Close();
    }
  }
  EXPECT_EQ(exitCode.get(), 0);
  EXPECT_TRUE(sawMirror);
  EXPECT_EQ(Errors(), "");
}

TEST_F(Examples, TheDataFolderIsSearchedFirst) {
  // The folder holds this one shader and nothing else, so the run also shows that whatever is not
  // found there is taken from elsewhere.
  m_directory.Write("data/shaders/SurfaceFragment.glsl", "void main() { FragmentColor = vec4(0, 1, 0, 1); }");
  const Picture picture = Demo("--size 32x32 --data " + m_directory.PathOf("data") + " --model " + WriteSquare());
  // The middle of the picture lies on the square, which the replaced shader paints green.
  EXPECT_EQ(picture.At(16, 16), 0x00FF00);
}

TEST_F(Examples, BadArgumentsGiveOneLineAndNoPicture) {
  // Each case pairs arguments with a part of the message that names the culprit. The corner
  // 18446744073709551619 is 2^64 + 3, which would wrap round to the valid position 3 in 64 bits.
  // In `f 1 2 9` the file has three positions, so 9 is out of range.
  const std::pair<std::string, const char*> cases[] = {
      {"nonsense", "nonsense"},
      {"Forward", "there is no showcase Forward (names are case-sensitive: forward)"},
      {"--size 0x10", "0x10"},
      {"--model absent.obj", "absent.obj: there is no such file (a relative path is taken from the folder the demo "
                             "runs in, "},
      {"--model " + m_directory.Write("words.obj", "not a model"), "words.obj"},
      {"--model " + m_directory.Write("stray.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n"),
       "stray.obj: line 4: the corner \"9\" names position 9, and the lines before it give 3"},
      // What the OBJ reader would read as something else without a word.
      {"--model " + m_directory.Write("comma.obj", "v 0 0 0\nv 1 0,5 0\nv 0 1 0\nf 1 2 3\n"),
       "comma.obj: line 2: \"0,5\" is no number that a float holds (a decimal point is written 0.5)"},
      {"--model " + m_directory.Write("word.obj", "v 0 0 0\nv 1 0 0\nv nan 1 0\nf 1 2 3\n"),
       "word.obj: line 3: \"nan\" is no number that a float holds"},
      {"--model " + m_directory.Write("wrapped.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 18446744073709551619\n"),
       "wrapped.obj: line 4: the corner \"18446744073709551619\" names position 18446744073709551619"},
      {"--model " + m_directory.Write("unnormal.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//1 2//1 3//1\n"),
       "unnormal.obj: line 4: the corner \"1//1\" names normal 1, and the lines before it give 0"},
      {"--model " + m_directory.Write("points.obj", "v 0 0 0\nv 1 0 0\n"), "points.obj: it has no faces"},
      {"--model " + m_directory.Write("dot.obj", "v 1 1 1\nv 1 1 1\nv 1 1 1\nf 1 2 3\n"), "dot.obj: it has no size"},
      {"--model " + m_directory.Write("nan.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 1e999 0 1\nf 1//1 2//1 3//1\n"),
       "nan.obj: line 4: \"1e999\" is no number that a float holds"},
      {"--size 8x8 --data " + std::filesystem::path(m_directory.Write("cased/layers.json", R"({"main": [
         {"Action": "Clear", "Name": "Black", "RenderTargets": ["BackBuffer"], "ClearColor": [0, 0, 0, 1]}]})"))
                                  .parent_path()
                                  .string(),
       "layers.json has no layer Main; its layers are: main (main differs from it in letter case, and names are "
       "case-sensitive)"},
      {"--size 8x8 --out frame.jpg", "--out frame.jpg: the picture is written as PNG"},
      {"--size 8x8 --out absent/frame.png", "--out absent/frame.png: there is no folder absent"}};
  for (const auto& [arguments, culprit] : cases) {
    // The usual `--out` comes first, so a case that brings its own `--out` has the later word.
    EXPECT_EQ(Run("demo", "--out " + m_picture + " " + arguments), 1) << arguments;
    EXPECT_THAT(Errors(), HasSubstr(culprit));
    // One line break means one message: a fault must not be reported again by a caller.
    EXPECT_EQ(std::ranges::count(Errors(), '\n'), 1) << Errors();
    EXPECT_FALSE(std::filesystem::exists(m_picture));
  }
}

TEST_F(Examples, APassSystemFileThatDoesNotParseIsToldOnceAndFailsTheRun) {
  m_directory.Write("data/resources.json", "{\"Resources\": [],}");
  // The comma is the 17th character of the first line, which is the place that the message has to
  // name.
  EXPECT_EQ(Run("demo", "--size 8x8 --out " + m_picture + " --data " + m_directory.PathOf("data")), 1);
  EXPECT_THAT(Errors(), HasSubstr("resources.json(1,17) : a comma ends the object"));
  EXPECT_THAT(Errors(), HasSubstr("demo: a file of the pass system does not parse"));
  // One line for the parser's message and one for the demo's own.
  EXPECT_EQ(std::ranges::count(Errors(), '\n'), 2) << Errors();
  EXPECT_FALSE(std::filesystem::exists(m_picture));
}

TEST_F(Examples, TheReadmesHostDrawsItsTriangle) {
  // A file that cannot be read throws here and fails the test.
  const auto read = [](const char* name) { return ZUN::ReadWholeFile((test::SourceDir() / name).c_str()).value(); };
  const std::string source = read("examples/minimal/main.cpp");
  // The README has to hold the program word for word from the comment that begins with "// Tells".
  // Should that comment go, substr throws, so the check cannot pass by accident.
  EXPECT_NE(read("README.md").find(source.substr(source.find("// Tells"))), std::string::npos)
      << "README.md no longer shows examples/minimal/main.cpp";

  ASSERT_EQ(Run("minimal/minimal", m_picture), 0);
  EXPECT_EQ(Errors(), "");
  const Picture picture = ReadPicture();
  // Red is in the lowest byte, so this is red 255, green 102 and blue 0. The second point lies
  // outside the triangle and is black.
  EXPECT_EQ(picture.At(40, 220), 0x0066FF);
  EXPECT_EQ(picture.At(40, 36), 0);
}

}  // namespace
