// CPU the picture preview costs while it plays an animated GIF: shown, then
// with its window minimised. Prints figures; asserts nothing.
// BENCH_SECONDS sets each measuring span (default 5).
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "tests/support/GifBuilder.h"
#include "plakor/ui/preview/CPicturePreview.h"

namespace {

constexpr int kFrames = 10;
constexpr int kLongFrames = 500;  // far past what the frame cache holds at the shown size
constexpr std::uint16_t kDelay = 10;  // hundredths: 100 ms a frame
constexpr QSize kPreviewSize(640, 420);  // about the editor's picture area
constexpr int kPollMs = 20;  // well under a frame
constexpr qint64 kFirstLoopBoundMs = 120'000;

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Frames of coarse noise, so the decoder has real work: 8 x 8 blocks of random colours.
QByteArray NoisyGif(std::uint16_t width, std::uint16_t height, int frames = kFrames) {
  // The builder writes four-colour images.
  testsupport::GifBuilder gif(width, height, {0x204080, 0xE0C020, 0x30A050, 0xC03030});
  gif.Loop();
  std::mt19937 random(7);
  std::vector<std::uint8_t> pixels(std::size_t{width} * height);
  for (int frame = 0; frame < frames; ++frame) {
    // A long animation changes a corner after its first frame: the file
    // stays small, and every frame still decodes to the whole screen.
    if (frame > 0 && frames > kFrames) {
      gif.Control(kDelay, 1).Fill(0, 0, 64, 64, static_cast<std::uint8_t>(frame % 4));
      continue;
    }
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        if (x % 8 == 0 && y % 8 == 0) pixels[std::size_t{y} * width + x] = static_cast<std::uint8_t>(random() % 4);
        else pixels[std::size_t{y} * width + x] = pixels[std::size_t{y - y % 8} * width + (x - x % 8)];
      }
    gif.Control(kDelay, 1).Image(0, 0, width, height, pixels);
  }
  const std::vector<std::uint8_t> bytes = gif.Bytes();
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

struct Span {
  double cpuPercent = 0;
  int steps = 0;
  double msPerStep = 0;
};

Span Measure(CPicturePreview& preview, int seconds) {
  int steps = 0;
  int last = preview.CurrentFrame();
  QElapsedTimer wall;
  const double cpuStart = CpuSeconds();
  wall.start();
  // A light poll counts the frames; the event loop sleeps in between.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (preview.CurrentFrame() != last) {
      ++steps;
      last = preview.CurrentFrame();
    }
  });
  poll.start(kPollMs);
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  const double cpu = CpuSeconds() - cpuStart;
  const double elapsed = double(wall.elapsed()) / 1000.0;
  return {100.0 * cpu / elapsed, steps, steps > 0 ? 1000.0 * elapsed / steps : 0.0};
}

void Run(const char* name, const QByteArray& gif, int seconds, int frames = kFrames) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* preview = new CPicturePreview(&window);
  layout->addWidget(preview);
  window.resize(kPreviewSize);
  window.show();
  QApplication::processEvents();
  QElapsedTimer loading;
  loading.start();
  if (!preview->LoadPictureData(gif)) {
    std::printf("%s: the GIF did not load: %s\n", name, qPrintable(preview->Details()));
    return;
  }
  preview->ShowPicture();
  const qint64 loadMs = loading.elapsed();
  // The first loop decodes each frame once; measure the steady state after it.
  QElapsedTimer firstLoop;
  firstLoop.start();
  while (preview->DecodedFrames() < frames && firstLoop.elapsed() < kFirstLoopBoundMs)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const qint64 firstLoopMs = firstLoop.elapsed();
  Measure(*preview, 1);
  const Span shown = Measure(*preview, seconds);
  window.setWindowState(Qt::WindowMinimized);
  QApplication::processEvents();
  const Span minimised = Measure(*preview, seconds);
  const QSize kept = preview->KeptFrameSize();
  std::printf("%-20s load %4lld ms, first loop %6lld ms, frames kept at %d x %d | shown: %5.2f %% of a core, "
              "a frame every %5.1f ms (the file says 100) | minimised: %5.2f %% of a core, %d frames\n",
              name, static_cast<long long>(loadMs), static_cast<long long>(firstLoopMs), kept.width(),
              kept.height(), shown.cpuPercent, shown.msPerStep, minimised.cpuPercent, minimised.steps);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const char* secondsText = std::getenv("BENCH_SECONDS");
  const int seconds = secondsText != nullptr && std::atoi(secondsText) > 0 ? std::atoi(secondsText) : 5;
  std::printf("Picture preview CPU, %d- and %d-frame animated GIFs at 100 ms a frame, in a %d x %d preview (%s)\n",
              kFrames, kLongFrames, kPreviewSize.width(), kPreviewSize.height(), qPrintable(QApplication::platformName()));
  {
    // What the measuring itself costs: the same window and poll, no picture.
    QWidget window;
    auto* preview = new CPicturePreview(&window);
    window.resize(kPreviewSize);
    window.show();
    const Span idle = Measure(*preview, seconds);
    std::printf("%-20s %5.2f %% of a core (the figures below include it)\n", "no picture", idle.cpuPercent);
  }
  Run("1920 x 1080 GIF", NoisyGif(1920, 1080), seconds);
  Run("2800 x 2800 GIF", NoisyGif(2800, 2800), seconds);
  Run("1920 x 1080, 500 fr", NoisyGif(1920, 1080, kLongFrames), seconds, kLongFrames);
  return 0;
}
