/*
 * Draws into real windows on a virtual display and compares screenshots of that display, so the
 * whole way from recorded commands to the screen is covered. The fixture opens a 64x48 window with
 * a multisampled back buffer, and its polling helper presents frames until the expected picture
 * appears. Each test supplies the drawing as a callback, which runs again for each attempt. A
 * separate test without the fixture covers the case of no display.
 */
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "graphics/Drawing.h"
#include "host/vWindow.h"
#include "support/VirtualDisplay.h"

using namespace vGraphicsCore;
using namespace test;
using namespace test::pixels;

namespace {

class WindowTest : public Drawing {
 protected:
  void SetUp() override {
    Drawing::SetUp();
    ASSERT_TRUE(m_display.IsRunning()) << "Xvfb did not start";
    m_window = vWindow::Create({64, 48}, "test");
    ASSERT_TRUE(m_window);
    m_window->Show(true);
    CreateFrameBuffer(nullptr,
                      {.window = m_window.get(), .depthFormat = vTextureFormat::D24_UNORM_S8_UINT, .sampleCount = 4},
                      &m_backBuffer);
    ASSERT_TRUE(m_backBuffer);
  }

  void TearDown() override {
    m_window.reset();  // before its frame buffer
    Drawing::TearDown();
  }

  /// Presents what `record` draws until the screen shows a red half above a green one, of the given size.
  testing::AssertionResult ComesToShowRedAboveGreen(vWindow::Size size, const std::function<void()>& record) {
    const size_t half = size.width * size.height / 2;
    Picture screen;
    // Showing and resizing a window take effect at some later time, so frames are repeated. 200
    // attempts with 10 ms of sleep give at least two seconds.
    for (int attempt = 0; attempt < 200; ++attempt) {
      vWindow::PollEvents();
      // The present is recorded before the drawing, yet it has to show that drawing, even where it
      // goes to another batch.
      Present(GetRenderBatch(GetRenderingAPI(), 0), {}, {m_backBuffer});
      record();
      Commit(0, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      screen = m_display.Screenshot();
      // Equal counts alone would also fit green above red, so the top right pixel settles which
      // half is on top.
      if (screen.Count(kRed) == half && screen.Count(kGreen) == half && screen.At(size.width - 1, 0) == kRed) {
        return testing::AssertionSuccess();
      }
    }
    return testing::AssertionFailure() << "the screen is in " << screen.Save("window");
  }

  VirtualDisplay m_display;
  std::unique_ptr<vWindow> m_window;
  handletd<vFrameBuffer> m_backBuffer;
};

TEST_F(WindowTest, ShowsTheFrameAndSurvivesAResize) {
  const State target = Into(m_backBuffer);
  const State red = Fill(kRed);
  const auto draw = [&] {
    Clear({target}, {0, 1, 0, 1});
    // From y = 0 to 1 the quad covers the upper half, and the clear leaves green below.
    DrawStrip({target, red}, Quad(-1, 0, 1, 1));
  };
  EXPECT_TRUE(ComesToShowRedAboveGreen({64, 48}, draw));

  m_window->SetClientSize({200, 100});
  EXPECT_TRUE(ComesToShowRedAboveGreen({200, 100}, draw));
  EXPECT_EQ(Grab(m_backBuffer).Width(), 200u) << "it follows its window";

  m_window->SetClientSize({30, 20});
  // The back buffer is now half as wide as the window, 15 against 30, and must still fill it when
  // presented.
  ResizeBackBuffer(nullptr, m_backBuffer, 15, 20);
  EXPECT_TRUE(ComesToShowRedAboveGreen({30, 20}, draw));
  EXPECT_EQ(Grab(m_backBuffer).Width(), 15u);
}

TEST_F(WindowTest, RawRowsCountFromTheBottomAndThePresentWaitsForOtherBatches) {
  const auto source =
      MakeTexture({.width = 1, .height = 2, .format = vTextureFormat::R8G8B8A8_UNORM}, std::vector{kRed, kGreen});
  EXPECT_TRUE(ComesToShowRedAboveGreen({64, 48}, [&] {
    Clear({Into(m_backBuffer)}, {0, 0, 1, 1});
    // This goes to batch 1 while the present sits in batch 0. The zones flip the rows, so green
    // lands in row 0, which is the bottom when rows are raw. The blue clear would show wherever
    // the blit did not reach.
    Blit(GetRenderBatch(GetRenderingAPI(), 1), NextKey(),
         {.source = {.handle = source.value, .zone = {0, 2, 1, 0}},
          .destination = {.handle = m_backBuffer.value, .kind = vSurfaceKind::FrameBuffer, .zone = {0, 0, 64, 48}},
          .flags = vCommandData_Blit::IsCopy,
          .rowOrder = vCommandData_Blit::RowOrder::Raw});
  }));
}

TEST(WindowCreationTest, FailsQuietlyWithoutADisplay) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_FALSE(vWindow::Create({64, 48}, "test"));
  // Polling must also work when no window could be created.
  vWindow::PollEvents();
}

}  // namespace
