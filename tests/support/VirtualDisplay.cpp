/*
 * Runs Xvfb as a child process and reads its screen back from a file. The constructor waits on a
 * pipe for the display number and exports it in DISPLAY. The server keeps its framebuffer in
 * m_folder, where Screenshot decodes it, and the destructor ends the child.
 */
#include "support/VirtualDisplay.h"

#include <arpa/inet.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace test {

VirtualDisplay::VirtualDisplay(uint32_t width, uint32_t height) {
  int channel[2];
  if (pipe(channel) != 0) return;
  const std::string descriptor = std::to_string(channel[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string folder = m_folder.Path();

  m_server = fork();
  if (m_server == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    execlp("Xvfb", "Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", screen.c_str(), "-fbdir", folder.c_str(),
           "-nolisten", "tcp", "-nocursor", "-noreset", nullptr);
    // Reached only if exec failed; _exit skips the exit handlers and buffered output copied from
    // the parent.
    _exit(1);
  }
  // While this copy is open, a server that dies without writing would leave the read below
  // blocked, not at end of file.
  close(channel[1]);

  // The server writes its number once it is ready.
  std::string name = ":";
  for (char c; read(channel[0], &c, 1) == 1 && c != '\n';) name += c;
  close(channel[0]);
  // "99" and a newline give ":99"; a bare ":" means no number came, as when fork or exec failed.
  m_running = name.size() > 1;
  if (m_running) setenv("DISPLAY", name.c_str(), 1);
}

VirtualDisplay::~VirtualDisplay() {
  unsetenv("DISPLAY");
  // kill with 0 or -1 would signal many processes instead of one child.
  if (m_server <= 0) return;
  kill(m_server, SIGTERM);
  waitpid(m_server, nullptr, 0);
}

Picture VirtualDisplay::Screenshot() const {
  // An XWD file: big-endian header words, a colour table, then rows of BGRX.
  enum Field { kHeaderSize = 0, kWidth = 4, kHeight = 5, kBytesPerRow = 12, kColorCount = 19 };
  constexpr size_t kColorSize = 12;
  std::ifstream stream(m_folder.Path() / "Xvfb_screen0", std::ios::binary);
  const std::string file(std::istreambuf_iterator<char>(stream), {});
  if (file.empty()) return {};
  const auto field = [&](Field index) {
    uint32_t word;
    std::memcpy(&word, &file[index * sizeof word], sizeof word);
    return ntohl(word);
  };

  vCapturedImage image = {.width = field(kWidth), .height = field(kHeight)};
  for (uint32_t y = 0; y < image.height; ++y) {
    // With a 160-byte header, 256 colours and 1280 bytes per row, row 2 starts at 160 + 3072 +
    // 2560 = 5792.
    const char* texel = &file[field(kHeaderSize) + field(kColorCount) * kColorSize + size_t{y} * field(kBytesPerRow)];
    for (uint32_t x = 0; x < image.width; ++x, texel += 4) {
      image.pixels.insert(image.pixels.end(), {uint8_t(texel[2]), uint8_t(texel[1]), uint8_t(texel[0]), 255});
    }
  }
  return Picture(image);
}

}  // namespace test
