/*
 * Opens the mirror window on a virtual display and judges it from outside, by screenshots and by
 * what the desktop lists under its title. SetMirrorPasses builds a layer that feeds the window,
 * RunUntil alternates frames with event polling, and ComesToShow waits in this way for the
 * expected colours. Waiting is needed because the desktop handles showing, resizing and closing in
 * its own time. The tests also check that the layer's back buffer is right when the window is
 * closed or cannot open.
 */
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "PassTest.h"
#include "host/vWindow.h"
#include "passes/vRenderWindow.h"
#include "support/DesktopWindows.h"
#include "support/VirtualDisplay.h"

using namespace test;
using namespace test::pixels;
using testing::ElementsAre;

namespace {

constexpr char kTitle[] = "NORVELTRANIX - HMD Mirror";

class MirrorWindow : public PassTest {
 protected:
  /// A layer that mirrors four colours, twice, and also shows them in its back buffer.
  void SetMirrorPasses(const std::string& keys = R"("SLI": false)") {
    // The mirror pass is listed twice with the same target, and the two must share one window:
    // ComesToShow accepts nothing but exactly one.
    const std::string mirror = Pass("OpenVRMirror", R"("Left": "Eye", "Feedback": "Eye", )" + keys);
    SetPasses({PaintQuadrants("Eye"), mirror, mirror, Show("Eye")}, Target("Eye"));
  }

  bool RunUntil(const std::function<bool()>& isDone) {
    // The pauses alone add up to two seconds before the wait is given up.
    for (int attempt = 0; attempt < 200; ++attempt) {
      RunFrame();
      vWindow::PollEvents();  // as the host's event loop does between frames
      if (isDone()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  /// Runs frames until the window has these colours: just inside its picture's corners, then in both bars.
  testing::AssertionResult ComesToShow(std::vector<Pixel> colors, int barWidth, int barHeight) {
    constexpr int kMargin = 2;
    // The two black entries stand for the bars. At least one bar size must be above zero, or these
    // samples would land in the picture itself.
    colors.insert(colors.end(), {kBlack, kBlack});
    Picture screen;
    const bool shows = RunUntil([&] {
      const std::vector<DesktopWindow> windows = FindDesktopWindows(kTitle);
      if (windows.size() != 1) return false;
      const DesktopWindow& window = windows[0];
      const int left = window.x + barWidth + kMargin, right = window.x + window.width - 1 - barWidth - kMargin;
      const int top = window.y + barHeight + kMargin, bottom = window.y + window.height - 1 - barHeight - kMargin;
      // From 2 pixels inside the picture, a step of 4 outward ends 2 pixels inside the bar. With
      // the window at x = 35 and a bar of 17, the picture starts at 52 and the samples are at 54
      // and 50.
      const int outX = barWidth ? 2 * kMargin : 0, outY = barHeight ? 2 * kMargin : 0;
      screen = m_display.Screenshot();
      return colors == std::vector{screen.At(left, top),
                                   screen.At(right, top),
                                   screen.At(left, bottom),
                                   screen.At(right, bottom),
                                   screen.At(left - outX, top - outY),
                                   screen.At(right + outX, bottom + outY)};
    });
    return shows ? testing::AssertionSuccess() : testing::AssertionFailure() << "see " << screen.Save("mirror");
  }

  VirtualDisplay m_display{1280, 900};
};

/// Two by two texels, whose blue values count up from the bottom left.
std::string MakeIconFile() {
  const uint32_t words[] = {0x0202, 0x00200001, 56, 22, 40, 2,          4,          0x00200001, 0,
                            0,      0,          0,  0,  0,  0xFF100001, 0xFF100002, 0xFF100003, 0xFF100004};
  // The length is passed because the literal contains zero bytes, at which the string would
  // otherwise end. With the 18 words after it the file has 6 + 72 = 78 bytes.
  return std::string("\0\0\1\0\1\0", 6) + std::string(reinterpret_cast<const char*>(words), sizeof words);
}

TEST_F(MirrorWindow, ShowsTheEyeUprightBetweenBarsUntilTheUserClosesIt) {
  m_files.Write("NORVELTRANIX.ICO", MakeIconFile());
  // The path must be set before the window is made, as the icon is looked up there.
  setenv("ZEKGraphicPath", m_files.Path().c_str(), 1);
  SetMirrorPasses();
  EXPECT_TRUE(FindDesktopWindows(kTitle).empty()) << "hidden until the first frame";

  // The picture is 1.4 times as wide as it is high.
  ASSERT_TRUE(ComesToShow({kRed, kGreen, kBlue, kYellow}, (1210 - 1176) / 2, 0));
  const DesktopWindow window = FindDesktopWindows(kTitle).at(0);
  // The window is centred on the 1280 by 900 display: (1280 - 1210) / 2 = 35 and (900 - 840) / 2 =
  // 30. At a height of 840 the picture is 1176 wide, which leaves the bars of 17.
  EXPECT_THAT((std::array{window.x, window.y, window.width, window.height}), ElementsAre(35, 30, 1210, 840));
  // The file stores its rows from the bottom and the desktop gets them from the top, so texels 3
  // and 4 come first.
  EXPECT_THAT(window.icon, ElementsAre(2, 2, 0xFF100003, 0xFF100004, 0xFF100001, 0xFF100002));

  // Now the width is the limit: 280 / 1.4 = 200 rows of picture, and the other 100 are split into
  // two bars of 50.
  window.Resize(280, 300);
  EXPECT_TRUE(ComesToShow({kRed, kGreen, kBlue, kYellow}, 0, 50));

  window.Close();
  // Frames alone handle no window event: only the host's loop does.
  for (int frame = 0; frame < 5; ++frame) {
    RunFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(FindDesktopWindows(kTitle).size(), 1u);
  EXPECT_TRUE(RunUntil([] { return FindDesktopWindows(kTitle).empty(); }));
  // The layer goes on drawing its back buffer after the window is gone, and further frames must
  // not open it again.
  EXPECT_THAT(Quadrants(Render()), ElementsAre(kRed, kGreen, kBlue, kYellow));
  EXPECT_TRUE(FindDesktopWindows(kTitle).empty());
}

TEST_F(MirrorWindow, LivesAsLongAsItsKeyIsHeld) {
  // This cuts the last two texels off the 78 bytes. An incomplete icon must leave the window
  // without one, not keep it from opening.
  m_files.Write("NORVELTRANIX.ICO", MakeIconFile().substr(0, 70));
  setenv("ZEKGraphicPath", m_files.Path().c_str(), 1);
  SetMirrorPasses(R"("SLI": true)");
  // With SLI the rows arrive swapped, the lower colours on top.
  ASSERT_TRUE(ComesToShow({kBlue, kYellow, kRed, kGreen}, 17, 0));
  EXPECT_TRUE(FindDesktopWindows(kTitle).at(0).icon.empty());

  vRenderWindow::Handle window;
  // The key is in use by the passes, so the answer is false, but the call still counts as a hold
  // of its own and needs the Release below.
  EXPECT_FALSE(vRenderWindow::Acquire(ZUN::HashName("Eye"), window));
  // Replacing the passes ends their hold on the window; the one taken above keeps it open.
  SetPasses({ScenePass()});
  RunFrame();
  EXPECT_EQ(FindDesktopWindows(kTitle).size(), 1u);

  vRenderWindow::Release(ZUN::HashName("Eye"));
  EXPECT_TRUE(RunUntil([] { return FindDesktopWindows(kTitle).empty(); }));
  EXPECT_FALSE(vRenderWindow::GetFrameBuffer(window));
}

TEST_F(MirrorWindow, WithoutADisplayTheFramesGoOnInSilence) {
  // Both variables go before the passes are set, so that no windowing system can be reached when
  // the window is wanted.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  SetMirrorPasses();
  EXPECT_THAT(Quadrants(Render()), ElementsAre(kRed, kGreen, kBlue, kYellow));
}

}  // namespace
