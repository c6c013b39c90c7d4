/*
 * Exercises CPicturePreview: loading pictures from bytes or files, fitting them into the drawing
 * area, stepping GIF animations, refusing bad input with a stated reason, and the details line
 * under the picture. The fixture builds the preview on a ManualScheduler whose shared State
 * records each requested delay and holds the single pending step. Tick runs that step by hand, so
 * animations advance deterministically with no real timer. The canvas is read directly for exact
 * frame colours, while grab() checks what is actually painted. Only the last test uses the real
 * event-loop timer.
 */
#include "plakor/ui/preview/CPicturePreview.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

#include "tests/plakor/ui/preview/PreviewTestSupport.h"
#include "tests/support/GifBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace std::chrono_literals;
using previewtest::FromBytes;
using previewtest::kPalette;
using previewtest::ManualScheduler;
using previewtest::SolidPicture;
using testsupport::GifBuilder;

// Exact-colour checks on GIF frames rely on kPalette holding these colours at these indices.
const QColor kRed(0xFF, 0, 0);
const QColor kGreen(0, 0xFF, 0);
const QColor kBlue(0, 0, 0xFF);
constexpr std::uint8_t kRedIndex = 1, kGreenIndex = 2, kBlueIndex = 3;
// Passed to Control as the transparent index; filling with index 0 leaves those pixels
// see-through.
constexpr int kTransparent = 0;

// Close enough for JPEG's loss and for smooth scaling inside a solid area.
bool Near(QColor a, QColor b) {
  // Each channel may differ by at most 23.
  return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
         std::abs(a.blue() - b.blue()) < 24;
}

class PreviewTest : public ::testing::Test {
 protected:
  // The fixture and the scheduler share clock_, so the test sees every step the preview schedules
  // and every delay it asks for.
  PreviewTest()
      : clock_(std::make_shared<ManualScheduler::State>()),
        preview_(std::make_unique<CPicturePreview>(std::make_unique<ManualScheduler>(clock_), nullptr)) {
    // A 300 x 200 picture area above the details line; shown, as an
    // animation plays only where it can be seen.
    preview_->resize(300, 200 + preview_->DetailsHeight());
    preview_->show();
  }

  // The colour the preview fills behind the picture, and the colour a fresh canvas starts in.
  QColor Background() const { return preview_->palette().color(preview_->backgroundRole()); }
  QColor CanvasAt(int x, int y) const { return preview_->Canvas().pixelColor(x, y); }
  bool Pending() const { return static_cast<bool>(clock_->pending); }
  // The pending step is moved out and cleared before it runs, so a step that schedules the next
  // one sets pending afresh instead of being overwritten afterwards.
  void Tick() {
    ASSERT_TRUE(Pending());
    auto step = std::move(clock_->pending);
    clock_->pending = nullptr;
    step();
  }
  // Loads from memory; returns the preview's success flag.
  bool LoadGif(const GifBuilder& gif) { return preview_->LoadPictureData(FromBytes(gif.Bytes())); }
  std::string WriteFile(const char* name, const QByteArray& bytes) {
    const std::string path = dir_.File(name);
    testsupport::WriteFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return path;
  }
  bool LoadFile(const std::string& path) { return preview_->LoadPictureFile(QString::fromStdString(path)); }
  // Two frames: the canvas shows which one is on.
  static GifBuilder RedThenBlue() {
    return GifBuilder(8, 8, kPalette).Control(10, 1).Fill(0, 0, 8, 8, kRedIndex).Control(10, 1).Fill(0, 0, 8, 8, kBlueIndex);
  }

  testsupport::TempDir dir_{"preview"};
  std::shared_ptr<ManualScheduler::State> clock_;
  std::unique_ptr<CPicturePreview> preview_;
};

// The picture is scaled by the smaller of the two ratios, anchored at the top left, and never
// enlarged. For 600 x 300 in 300 x 200, min(0.5, 0.667) gives 300 x 150; for 200 x 400, min(1.5,
// 0.5) gives 100 x 200; 100 x 100 stays as it is.
TEST_F(PreviewTest, PaintsLargePicturesShrunkAndSmallOnesUnscaled) {
  struct Case {
    const char* name;
    QSize picture;
    QRect drawn;
  };
  const Case cases[] = {
      {"600 x 300", {600, 300}, {0, 0, 300, 150}},
      {"200 x 400", {200, 400}, {0, 0, 100, 200}},
      {"100 x 100", {100, 100}, {0, 0, 100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(preview_->LoadPictureData(SolidPicture(c.picture, kRed, "bmp")));
    preview_->ShowPicture();
    EXPECT_EQ(preview_->PictureSize(), c.picture);
    EXPECT_EQ(preview_->PictureTarget(), c.drawn);
    const QImage shown = preview_->grab().toImage();
    // The 2–3 pixel inset keeps the sampled points off edges blended by smooth scaling.
    const QRect inside = c.drawn.adjusted(2, 2, -3, -3);
    EXPECT_TRUE(Near(shown.pixelColor(inside.topLeft()), kRed));
    EXPECT_TRUE(Near(shown.pixelColor(inside.bottomRight()), kRed));
    // Just beyond the drawn rectangle the window's own background shows.
    const QPoint beyond = c.drawn.bottomRight() + QPoint(2, 2);
    // Only the 100 x 100 case reaches this check: (101, 101) lies inside the area. For 300 x 150
    // the point is (301, 151), and for 100 x 200 it is (101, 201), both outside.
    if (QRect(0, 0, 300, 200).contains(beyond)) {
      EXPECT_EQ(shown.pixelColor(beyond), Background());
    }
  }
}

TEST_F(PreviewTest, DrawingAreaSetByTheOwnerTakesEffect) {
  ASSERT_TRUE(preview_->LoadPictureData(SolidPicture({600, 300}, kRed, "bmp")));
  // 600 x 300 into 150 x 200: min(0.25, 0.667) = 0.25, giving 150 x 75.
  preview_->SetDrawingArea(QRect(0, 0, 150, 200));
  EXPECT_EQ(preview_->PictureTarget(), QRect(0, 0, 150, 75));
}

// Before any load there is no canvas; ShowPicture has no target, paints nothing and schedules
// nothing.
TEST_F(PreviewTest, NothingIsDrawnWithoutACanvas) {
  EXPECT_FALSE(preview_->HasCanvas());
  preview_->ShowPicture();
  EXPECT_EQ(preview_->PictureTarget(), QRect());
  const QImage shown = preview_->grab().toImage();
  EXPECT_EQ(shown.pixelColor(10, 10), Background());
  EXPECT_FALSE(Pending());
}

// A GIF with a loop extension but a single image still counts as a still picture, and no delay is
// requested.
TEST_F(PreviewTest, StillPicturesOfEveryFormat) {
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"JPEG", SolidPicture({40, 30}, kRed, "jpeg")},
      {"BMP", SolidPicture({40, 30}, kRed, "bmp")},
      {"one-image GIF", FromBytes(GifBuilder(40, 30, kPalette).Loop().Control(10, 0).Fill(0, 0, 40, 30, kRedIndex).Bytes())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(preview_->LoadPictureData(c.bytes));
    EXPECT_EQ(preview_->PictureSize(), QSize(40, 30));
    EXPECT_FALSE(preview_->IsAnimated());
    // The canvas starts in the background colour; ShowPicture draws on it.
    EXPECT_EQ(CanvasAt(20, 15), Background());
    preview_->ShowPicture();
    EXPECT_TRUE(Near(CanvasAt(20, 15), kRed));
    EXPECT_FALSE(preview_->IsPlaying());
    EXPECT_FALSE(Pending());
    EXPECT_TRUE(clock_->requested.empty());
  }
}

// Rows stored top-down (negative height in the header): the same picture,
// the right way up.
TEST_F(PreviewTest, TopDownBmpShowsUpright) {
  QImage picture(30, 20, QImage::Format_RGB32);
  picture.fill(kRed);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x) picture.setPixelColor(x, y, kBlue);  // top half blue
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&buffer, "bmp"));
  // Flip the rows into top-down order and negate the stored height.
  const int offset = static_cast<unsigned char>(bmp[10]) | static_cast<unsigned char>(bmp[11]) << 8;
  // 24-bit rows are padded to 4 bytes: 30 × 3 = 90 rounds up to 92.
  const int rowBytes = (30 * 3 + 3) / 4 * 4;
  ASSERT_EQ(static_cast<unsigned char>(bmp[28]), 24);
  QByteArray topDown = bmp.left(offset);
  // Copying stored rows from last to first reverses their order; the first stored row then holds
  // the picture's top.
  for (int row = 19; row >= 0; --row) topDown += bmp.mid(offset + row * rowBytes, rowBytes);
  const std::int32_t height = -20;
  for (int i = 0; i < 4; ++i) topDown[22 + i] = static_cast<char>(static_cast<std::uint32_t>(height) >> (8 * i));

  ASSERT_TRUE(preview_->LoadPictureData(topDown));
  EXPECT_EQ(preview_->PictureSize(), QSize(30, 20));
  preview_->ShowPicture();
  // Exact colours are fine here: BMP is lossless, and at 30 x 20 nothing is scaled.
  EXPECT_EQ(CanvasAt(5, 2), kBlue);
  EXPECT_EQ(CanvasAt(5, 17), kRed);
}

TEST_F(PreviewTest, TransparentPixelsShowTheBackground) {
  ASSERT_TRUE(LoadGif(GifBuilder(8, 8, kPalette).Control(0, 0, kTransparent).Fill(0, 0, 8, 8, 0)));
  preview_->ShowPicture();
  EXPECT_EQ(CanvasAt(4, 4), Background());
}

// GIF delays are in hundredths of a second. Delay 0 becomes 100 ms, 5 becomes 50 ms and 100
// becomes 1000 ms, so the three frames ask for 100, 50 and 1000 ms.
TEST_F(PreviewTest, ThreeFramesCycleWithTheDelayRule) {
  ASSERT_TRUE(LoadGif(GifBuilder(8, 8, kPalette)
                          .Loop()
                          .Control(0, 1)
                          .Fill(0, 0, 8, 8, kRedIndex)
                          .Control(5, 1)
                          .Fill(0, 0, 8, 8, kGreenIndex)
                          .Control(100, 1)
                          .Fill(0, 0, 8, 8, kBlueIndex)));
  EXPECT_TRUE(preview_->IsAnimated());
  EXPECT_FALSE(preview_->IsPlaying());
  preview_->ShowPicture();
  EXPECT_TRUE(preview_->IsPlaying());
  // The six ticks wrap around twice: frame index is step % 3.
  const QColor expected[] = {kRed, kGreen, kBlue, kRed, kGreen, kBlue, kRed};
  for (int step = 0; step < 7; ++step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(preview_->CurrentFrame(), step % 3);
    EXPECT_EQ(CanvasAt(4, 4), expected[step]);
    if (step < 6) Tick();
  }
  // Seven requests: one from ShowPicture and one after each of the six ticks.
  const std::vector<std::chrono::milliseconds> delays = {100ms, 50ms, 1000ms, 100ms, 50ms, 1000ms, 100ms};
  EXPECT_EQ(clock_->requested, delays);
  // A second ShowPicture while playing changes nothing.
  preview_->ShowPicture();
  EXPECT_EQ(clock_->requested.size(), delays.size());
}

// Delays under 5 hundredths become 100 ms; every other delay is multiplied by 10 ms, so 5 gives 50
// ms and 65535 gives 655,350 ms. 0xFFFFFFFF marks a frame with no control extension.
TEST(PreviewFrameDuration, DelayRule) {
  const std::pair<std::uint32_t, std::chrono::milliseconds> cases[] = {
      {0, 100ms}, {1, 100ms}, {4, 100ms}, {5, 50ms}, {10, 100ms}, {100, 1000ms}, {65535, 655350ms},
      {0xFFFFFFFFu, 100ms},  // no control extension: like delay 0
  };
  for (const auto& [delay, duration] : cases) EXPECT_EQ(CPicturePreview::FrameDuration(delay), duration) << delay;
}

// Disposal codes follow GIF: 1 keeps the frame, 2 clears its area to the background, and 3
// restores what lay beneath it. Later frames fill only part of the 8 x 8 screen, so the untouched
// points show what disposal left behind.
TEST_F(PreviewTest, DisposalShowsWhatAViewerShows) {
  const QColor bg = Background();
  struct Case {
    const char* name;
    GifBuilder gif;
    int steps;
    std::vector<std::pair<QPoint, QColor>> expected;  // after `steps` ticks
  };
  const Case cases[] = {
      {"2 clears the frame's area to the background",
       GifBuilder(8, 8, kPalette).Control(10, 2, kTransparent).Fill(0, 0, 8, 8, kRedIndex)
           .Control(10, 1, kTransparent).Fill(0, 0, 4, 4, kBlueIndex),
       1, {{{1, 1}, kBlue}, {{6, 6}, bg}}},
      {"1 leaves the frame in place",
       GifBuilder(8, 8, kPalette).Control(10, 1, kTransparent).Fill(0, 0, 8, 8, kRedIndex)
           .Control(10, 1, kTransparent).Fill(0, 0, 4, 4, kBlueIndex),
       1, {{{1, 1}, kBlue}, {{6, 6}, kRed}}},
      {"3 puts back what lay under the frame",
       GifBuilder(8, 8, kPalette).Control(10, 1, kTransparent).Fill(0, 0, 8, 8, kRedIndex)
           .Control(10, 3, kTransparent).Fill(0, 0, 4, 4, kBlueIndex)
           .Control(10, 1, kTransparent).Fill(4, 4, 4, 4, kGreenIndex),
       2, {{{1, 1}, kRed}, {{6, 6}, kGreen}, {{6, 1}, kRed}}},
      {"after the last frame the screen starts blank",
       GifBuilder(8, 8, kPalette).Control(10, 1, kTransparent).Fill(0, 0, 4, 4, kRedIndex)
           .Control(10, 1, kTransparent).Fill(4, 4, 4, 4, kBlueIndex),
       2, {{{1, 1}, kRed}, {{6, 6}, bg}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(LoadGif(c.gif));
    preview_->ShowPicture();
    for (int i = 0; i < c.steps; ++i) Tick();
    for (const auto& [at, colour] : c.expected) EXPECT_EQ(CanvasAt(at.x(), at.y()), colour) << at.x() << "," << at.y();
  }
}

// The blocks run red, blue, plain text, green. The first two ticks reach green, and a third wraps
// back to red, so the plain-text block is never a frame.
TEST_F(PreviewTest, PlainTextAndUndecodableFramesAreSkipped) {
  // Plain text is not drawn: one image and a plain text block play as a still picture.
  ASSERT_TRUE(LoadGif(GifBuilder(8, 8, kPalette).Control(10, 0).Fill(0, 0, 8, 8, kRedIndex).Control(10, 0).PlainText("hi")));
  EXPECT_FALSE(preview_->IsAnimated());
  preview_->ShowPicture();
  EXPECT_EQ(CanvasAt(4, 4), kRed);

  ASSERT_TRUE(LoadGif(RedThenBlue().PlainText("between").Control(10, 1).Fill(0, 0, 8, 8, kGreenIndex)));
  preview_->ShowPicture();
  Tick();
  Tick();
  EXPECT_EQ(CanvasAt(4, 4), kGreen);
  Tick();
  EXPECT_EQ(CanvasAt(4, 4), kRed);

  // Only plain text: nothing to show.
  EXPECT_FALSE(LoadGif(GifBuilder(8, 8, kPalette).PlainText("a").PlainText("b")));

  // Several pictures of which only the first decodes: shown still.
  const std::vector<std::uint8_t> badImage = {0x2C, 0, 0, 0, 0, 8, 0, 8, 0, 0x00, 0x0F, 0x02, 0xFF, 0xFF, 0x00};
  // The raw block after the first image fails to decode, leaving a single frame, so no animation
  // and no pending step.
  ASSERT_TRUE(LoadGif(GifBuilder(8, 8, kPalette).Fill(0, 0, 8, 8, kRedIndex).Raw(badImage)));
  EXPECT_FALSE(preview_->IsAnimated());
  preview_->ShowPicture();
  EXPECT_EQ(CanvasAt(4, 4), kRed);
  EXPECT_FALSE(Pending());
}

// Both frames lack control extensions, so each asks for 100 ms: once from ShowPicture, once after
// the tick.
TEST_F(PreviewTest, FrameWithoutControlExtensionPlaysLikeDelayZero) {
  ASSERT_TRUE(LoadGif(GifBuilder(8, 8, kPalette).Fill(0, 0, 8, 8, kRedIndex).Fill(0, 0, 8, 8, kBlueIndex)));
  preview_->ShowPicture();
  Tick();
  EXPECT_EQ(CanvasAt(4, 4), kBlue);
  EXPECT_EQ(clock_->requested, (std::vector<std::chrono::milliseconds>{100ms, 100ms}));
}

// Each case first loads a playing animation, to show that a failed in-memory load drops the canvas
// and cancels the pending step. It then loads a good BMP before the file attempt, so that a failed
// file load visibly clears it as well.
TEST_F(PreviewTest, BadFilesFailCleanly) {
  const std::vector<std::uint8_t> twoFrames = RedThenBlue().Bytes();
  const QByteArray jpeg = SolidPicture({64, 48}, kGreen, "jpeg");
  const QByteArray bmp = SolidPicture({64, 48}, kGreen, "bmp");
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case unreadable[] = {
      {"JPEG cut after its header", jpeg.left(20)},
      {"BMP without its pixels", bmp.left(60)},
      {"text named .jpg", QByteArray("this is not a picture\n")},
      {"GIF without graphic blocks", FromBytes(GifBuilder(8, 8, kPalette).Loop().Comment("none").Control(5, 0).Bytes())},
      {"GIF cut inside its first picture", FromBytes(std::vector<std::uint8_t>(twoFrames.begin(), twoFrames.begin() + 40))},
      {"GIF signature alone", QByteArray("GIF89a")},
      {"GIF with a huge screen", FromBytes(GifBuilder(65535, 65535, kPalette).Fill(0, 0, 1, 1, 1).Bytes())},
      {"PNG is not a box format", SolidPicture({8, 8}, kGreen, "png")},
  };
  for (const auto& c : unreadable) {
    SCOPED_TRACE(c.name);
    // Through the memory interface: the control is left empty.
    ASSERT_TRUE(LoadGif(RedThenBlue()));
    preview_->ShowPicture();
    EXPECT_FALSE(preview_->LoadPictureData(c.bytes));
    EXPECT_FALSE(preview_->HasCanvas());
    EXPECT_FALSE(preview_->IsPlaying());
    EXPECT_FALSE(Pending());
    preview_->ShowPicture();
    EXPECT_FALSE(Pending());
    // Through a file: the bytes were read, so the old picture is gone too.
    ASSERT_TRUE(preview_->LoadPictureData(bmp));
    EXPECT_FALSE(LoadFile(WriteFile("bad.jpg", c.bytes)));
    EXPECT_FALSE(preview_->HasCanvas());
  }
  // Empty bytes are refused as well.
  EXPECT_FALSE(preview_->LoadPictureData(QByteArray()));

  // A file that cannot be read leaves the previous picture, still playing;
  // a FIFO with no writer is refused at once instead of stalling the window.
  const std::string fifo = dir_.File("pipe.jpg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Missing file, empty file, a directory and a writerless FIFO: each load fails, yet the earlier
  // animation keeps running, and the next tick moves red to blue.
  const std::string cannotRead[] = {dir_.File("missing.jpg"), WriteFile("empty.jpg", {}), dir_.Path(),
                                    fifo};
  for (const auto& path : cannotRead) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(LoadGif(RedThenBlue()));
    preview_->ShowPicture();
    EXPECT_FALSE(LoadFile(path));
    EXPECT_TRUE(preview_->IsPlaying());
    Tick();
    EXPECT_EQ(CanvasAt(4, 4), kBlue);
  }
}

// A JPEG cut inside its compressed data still has a picture: the decoder
// greys out what is missing, as viewers do, and the operator sees the damage.
TEST_F(PreviewTest, JpegCutInsideItsDataShowsWhatArrived) {
  const QByteArray jpeg = SolidPicture({64, 48}, kGreen, "jpeg");
  // FF DA is the JPEG start-of-scan marker. Keeping half of the bytes after it cuts the file
  // inside the compressed data.
  const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
  ASSERT_GT(scan, 0);
  ASSERT_TRUE(preview_->LoadPictureData(jpeg.left(scan + (jpeg.size() - scan) / 2)));
  EXPECT_EQ(preview_->PictureSize(), QSize(64, 48));
  preview_->ShowPicture();
  // The top-left pixel lies in data that arrived before the cut.
  EXPECT_TRUE(Near(CanvasAt(1, 1), kGreen));
}

TEST_F(PreviewTest, FileLoadsReadOnlyFiles) {
  const std::string path = WriteFile("picture.bmp", SolidPicture({20, 10}, kRed, "bmp"));
  // Only owner read permission is set, so loading must not ask for write access.
  QFile::setPermissions(QString::fromStdString(path), QFileDevice::ReadOwner);
  ASSERT_TRUE(LoadFile(path));
  preview_->ShowPicture();
  EXPECT_EQ(CanvasAt(5, 5), kRed);
}

// Stopping keeps the current frame (blue) on the canvas and clears the pending step. ShowPicture
// then resumes from that frame, so the next tick shows red.
TEST_F(PreviewTest, StopAndReloadDuringPlayback) {
  ASSERT_TRUE(LoadGif(RedThenBlue()));
  preview_->ShowPicture();
  Tick();
  preview_->StopAnimation();
  EXPECT_FALSE(preview_->IsPlaying());
  EXPECT_FALSE(Pending());
  EXPECT_EQ(CanvasAt(4, 4), kBlue);  // the frame shown stays

  // Showing again resumes from the frame on screen.
  preview_->ShowPicture();
  EXPECT_TRUE(preview_->IsPlaying());
  Tick();
  EXPECT_EQ(CanvasAt(4, 4), kRed);

  // A new picture stops the old animation first.
  ASSERT_TRUE(preview_->LoadPictureData(SolidPicture({10, 10}, kGreen, "bmp")));
  EXPECT_FALSE(preview_->IsPlaying());
  EXPECT_FALSE(Pending());
  preview_->ShowPicture();
  EXPECT_EQ(CanvasAt(4, 4), kGreen);

  ASSERT_TRUE(LoadGif(RedThenBlue()));
  preview_->ShowPicture();
  // ReleasePicture drops the canvas and cancels any pending step of the playing animation.
  preview_->ReleasePicture();
  EXPECT_FALSE(preview_->HasCanvas());
  EXPECT_FALSE(Pending());
}

TEST_F(PreviewTest, LongAnimationsPlayEveryFrameAndLoop) {
  // After 499 ticks the last frame (index 499) is on; one more tick wraps to frame 0, whose fill
  // index 1 is red.
  constexpr int kFrames = 500;
  GifBuilder gif(8, 8, kPalette);
  for (int i = 0; i < kFrames; ++i) gif.Control(5, 1).Fill(0, 0, 8, 8, static_cast<std::uint8_t>(1 + i % 3));
  ASSERT_TRUE(LoadGif(gif));
  preview_->ShowPicture();
  for (int i = 1; i < kFrames; ++i) Tick();
  EXPECT_EQ(preview_->CurrentFrame(), kFrames - 1);
  Tick();
  EXPECT_EQ(preview_->CurrentFrame(), 0);
  EXPECT_EQ(CanvasAt(4, 4), kRed);
}

// The picture reports its full size while the canvas stays within kMaxCanvasPixels. The target
// uses the usual fit: min(300/4096, 200/2048) scales 4096 x 2048 down to 300 x 150.
TEST_F(PreviewTest, HugePicturesAreKeptScaledDown) {
  // 4096 x 2048 JPEG: decoded straight to a smaller canvas, shown as the full size.
  ASSERT_TRUE(preview_->LoadPictureData(SolidPicture({4096, 2048}, kBlue, "jpeg")));
  EXPECT_EQ(preview_->PictureSize(), QSize(4096, 2048));
  EXPECT_LE(qint64{preview_->Canvas().width()} * preview_->Canvas().height(), CPicturePreview::kMaxCanvasPixels);
  EXPECT_EQ(preview_->PictureTarget(), QRect(0, 0, 300, 150));
  preview_->ShowPicture();
  EXPECT_TRUE(Near(preview_->grab().toImage().pixelColor(150, 75), kBlue));
}

// The operator learns why nothing is shown, and what is shown.
TEST_F(PreviewTest, SaysWhyItShowsNothing) {
  const QByteArray jpeg = SolidPicture({64, 48}, kGreen, "jpeg");
  const QByteArray bmp = SolidPicture({64, 48}, kGreen, "bmp");
  QByteArray twoBitBmp = bmp;
  twoBitBmp[28] = 2;
  struct Case {
    const char* name;
    QByteArray bytes;
    plakor::PreviewRefusal refusal;
    QString said;
  };
  const auto cut = [](int bytes) {
    return QString("Not shown: the file is cut short: %1 bytes, the picture needs more").arg(bytes);
  };
  const std::vector<std::uint8_t> twoFrames = RedThenBlue().Bytes();
  const Case cases[] = {
      {"JPEG cut after its header", jpeg.left(20), plakor::PreviewRefusal::kCut, cut(20)},
      {"BMP without its pixels", bmp.left(60), plakor::PreviewRefusal::kCut, cut(60)},
      {"2-bit BMP", twoBitBmp, plakor::PreviewRefusal::kBmpDepth, "Not shown: a BMP of 2 bits per pixel cannot be drawn"},
      {"text named .jpg", QByteArray("this is not a picture\n"), plakor::PreviewRefusal::kNotAPicture,
       "Not shown: not a JPEG, GIF or BMP picture"},
      {"PNG", SolidPicture({8, 8}, kGreen, "png"), plakor::PreviewRefusal::kNotAPicture,
       "Not shown: not a JPEG, GIF or BMP picture"},
      {"GIF with a huge screen", FromBytes(GifBuilder(65535, 65535, kPalette).Fill(0, 0, 1, 1, 1).Bytes()),
       plakor::PreviewRefusal::kOverPixelBound, "Not shown: 65535 x 65535 is over the preview's bound of 8,388,608 pixels"},
      {"GIF cut inside its first picture", FromBytes(std::vector<std::uint8_t>(twoFrames.begin(), twoFrames.begin() + 40)),
       plakor::PreviewRefusal::kCut, cut(40)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(LoadFile(WriteFile("ad.jpg", c.bytes)));
    // The editor empties the area after a failed load; the reason stays.
    preview_->ReleasePicture();
    EXPECT_EQ(preview_->Refusal(), c.refusal);
    EXPECT_EQ(preview_->Details(), c.said);
    EXPECT_FALSE(preview_->HasCanvas());
  }
  // A missing file and an empty file get distinct explanations.
  EXPECT_FALSE(LoadFile(dir_.File("missing.jpg")));
  EXPECT_EQ(preview_->Details(), QString("Not shown: the file cannot be read"));
  EXPECT_FALSE(LoadFile(WriteFile("empty.jpg", {})));
  EXPECT_EQ(preview_->Details(), QString("Not shown: the file is empty"));
}

// A file that ends early shows as far as it goes, and the second line says it is cut.
TEST_F(PreviewTest, APictureCutShortShowsWhatThereIsAndSaysSo) {
  const QByteArray jpeg = SolidPicture({320, 240}, kGreen, "jpeg");
  const QByteArray half = jpeg.left(jpeg.size() / 2);
  ASSERT_TRUE(LoadFile(WriteFile("half.jpg", half)));
  EXPECT_EQ(preview_->Details(), QString("JPEG, 320 x 240, 1 frame, %1 bytes").arg(half.size()));
  EXPECT_EQ(preview_->Note(), QString("The file is cut short: %1 bytes, the picture needs more").arg(half.size()));

  // Three frames, the file ending inside the third: two play, and the note says why.
  const std::vector<std::uint8_t> gif = GifBuilder(8, 8, kPalette).Control(10, 1).Fill(0, 0, 8, 8, kRedIndex)
      .Control(10, 1).Fill(0, 0, 8, 8, kGreenIndex).Control(10, 1).Fill(0, 0, 8, 8, kBlueIndex).Bytes();
  // Dropping the last 6 bytes ends the file inside the third frame, so two frames are counted.
  const QByteArray cut = FromBytes(std::vector<std::uint8_t>(gif.begin(), gif.end() - 6));
  ASSERT_TRUE(LoadFile(WriteFile("cut.gif", cut)));
  EXPECT_EQ(preview_->Details(), QString("GIF, 8 x 8, 2 frames, %1 bytes").arg(cut.size()));
  EXPECT_EQ(preview_->Note(), QString("The file is cut short: %1 bytes, the picture needs more").arg(cut.size()));

  ASSERT_TRUE(LoadFile(WriteFile("whole.jpg", jpeg)));
  // A whole file leaves no note behind from the earlier cut one.
  EXPECT_TRUE(preview_->Note().isEmpty());
}

// Details read "format, W x H, N frame(s), size in bytes", with thousands separators on large
// sizes.
TEST_F(PreviewTest, ShowsTheDetailsBesideThePicture) {
  const QByteArray jpeg = SolidPicture({40, 30}, kRed, "jpeg");
  ASSERT_TRUE(LoadFile(WriteFile("a.jpg", jpeg)));
  EXPECT_EQ(preview_->Details(), QString("JPEG, 40 x 30, 1 frame, %1 bytes").arg(jpeg.size()));
  EXPECT_TRUE(preview_->Note().isEmpty());
  EXPECT_EQ(preview_->Refusal(), plakor::PreviewRefusal::kNone);

  const std::vector<std::uint8_t> gif = GifBuilder(8, 8, kPalette).Control(10, 1).Fill(0, 0, 8, 8, kRedIndex)
      .Control(10, 1).Fill(0, 0, 8, 8, kGreenIndex).Control(10, 1).Fill(0, 0, 8, 8, kBlueIndex).Bytes();
  ASSERT_TRUE(LoadFile(WriteFile("a.gif", FromBytes(gif))));
  EXPECT_EQ(preview_->Details(), QString("GIF, 8 x 8, 3 frames, %1 bytes").arg(gif.size()));

  // 512 x 512 at 24 bits: 786,486 bytes, past what 255 sections carry.
  const QByteArray big = SolidPicture({512, 512}, kBlue, "bmp");
  ASSERT_GT(big.size(), 783360);
  ASSERT_TRUE(LoadFile(WriteFile("big.bmp", big)));
  EXPECT_EQ(preview_->Details(), QString("BMP, 512 x 512, 1 frame, 786,486 bytes"));
  EXPECT_EQ(preview_->Note(), QString("Over 783,360 bytes: only 255 sections go out"));
  preview_->ShowPicture();
  // Drawn under the picture.
  const QImage shown = preview_->grab().toImage();
  // Searches below the 200-pixel picture area, where the details are drawn, for a clearly red
  // pixel.
  bool red = false;
  for (int x = 0; x < shown.width() && !red; ++x)
    for (int y = 200; y < shown.height() && !red; ++y) red = shown.pixelColor(x, y).red() > 150 && shown.pixelColor(x, y).green() < 80;
  EXPECT_TRUE(red) << "the note is drawn in red under the picture";
}

TEST_F(PreviewTest, FramesAreDecodedOnceAtTheShownSize) {
  // 600 x 400 scaled by min(0.5, 0.5) gives a 300 x 200 canvas.
  ASSERT_TRUE(LoadGif(GifBuilder(600, 400, kPalette).Control(10, 1).Fill(0, 0, 600, 400, kRedIndex)
                          .Control(10, 1).Fill(0, 0, 600, 400, kGreenIndex).Control(10, 1).Fill(0, 0, 600, 400, kBlueIndex)));
  // Kept at the size shown: 300 x 200, one copy per paint.
  EXPECT_EQ(preview_->Canvas().size(), QSize(300, 200));
  preview_->ShowPicture();
  for (int i = 0; i < 8; ++i) Tick();
  // Eight ticks through three frames decode each one exactly once; 8 % 3 = 2 leaves the blue frame
  // on.
  EXPECT_EQ(preview_->DecodedFrames(), 3);
  EXPECT_EQ(CanvasAt(150, 100), kBlue);

  // A new size decodes them afresh, once, at that size.
  preview_->resize(150, 100 + preview_->DetailsHeight());
  EXPECT_EQ(preview_->Canvas().size(), QSize(150, 100));
  for (int i = 0; i < 6; ++i) Tick();
  EXPECT_EQ(preview_->DecodedFrames(), 3);
  EXPECT_EQ(preview_->PictureTarget(), QRect(0, 0, 150, 100));
}

// An animation too long to keep at the shown size keeps every frame smaller
// (drawn stretched) instead of decoding them all again on every loop.
TEST_F(PreviewTest, ALongAnimationIsDecodedOnceWithinTheCache) {
  constexpr int kFrames = 60;
  // A 1200 x 800 picture in a 1000 x 700 area is scaled by min(0.833, 0.875), about 1000 x 667.
  // Sixty frames of that, at 4 bytes per pixel, exceed kMaxFrameCacheBytes, as the assertion
  // checks.
  GifBuilder gif(1200, 800, kPalette);
  gif.Control(10, 1).Fill(0, 0, 1200, 800, kRedIndex);
  for (int i = 1; i < kFrames; ++i) gif.Control(10, 1).Fill(0, 0, 1200, 800, i % 2 ? kGreenIndex : kBlueIndex);
  preview_->resize(1000, 700 + preview_->DetailsHeight());
  ASSERT_TRUE(LoadGif(gif));
  const QSize shown = preview_->Canvas().size();
  ASSERT_GT(qint64{shown.width()} * shown.height() * 4 * kFrames, CPicturePreview::kMaxFrameCacheBytes);
  preview_->ShowPicture();
  for (int i = 0; i < 2 * kFrames + 3; ++i) Tick();  // two loops and a bit
  EXPECT_EQ(preview_->DecodedFrames(), kFrames);
  const QSize kept = preview_->KeptFrameSize();
  EXPECT_LE(qint64{kept.width()} * kept.height() * 4 * kFrames, CPicturePreview::kMaxFrameCacheBytes);
  // The kept frames keep the picture's 1200 / 800 = 1.5 aspect ratio.
  EXPECT_NEAR(double(kept.width()) / kept.height(), 1.5, 0.02);
  // Still drawn over the whole canvas, in the frame's colour.
  EXPECT_EQ(preview_->Canvas().size(), shown);
  const QColor middle = CanvasAt(shown.width() / 2, shown.height() / 2);
  EXPECT_TRUE(Near(middle, kGreen) || Near(middle, kBlue) || Near(middle, kRed));
}

// Hiding cancels the pending step, but the animation still counts as playing, only paused. Showing
// it again advances at once (red to blue) and schedules the next step; minimising and restoring
// behaves the same way (blue to red).
TEST_F(PreviewTest, PausesWhileItCannotBeSeen) {
  ASSERT_TRUE(LoadGif(RedThenBlue()));
  preview_->ShowPicture();
  ASSERT_TRUE(Pending());
  preview_->hide();
  EXPECT_FALSE(Pending());
  EXPECT_TRUE(preview_->IsPaused());
  EXPECT_TRUE(preview_->IsPlaying());
  preview_->show();
  EXPECT_FALSE(preview_->IsPaused());
  EXPECT_TRUE(Pending());
  EXPECT_EQ(CanvasAt(4, 4), kBlue);  // it went on at once

  preview_->setWindowState(Qt::WindowMinimized);
  EXPECT_FALSE(Pending());
  EXPECT_TRUE(preview_->IsPaused());
  preview_->setWindowState(Qt::WindowNoState);
  EXPECT_TRUE(Pending());
  EXPECT_EQ(CanvasAt(4, 4), kRed);

  // A step that comes while it cannot be seen schedules nothing.
  auto step = std::move(clock_->pending);
  clock_->pending = nullptr;
  preview_->hide();
  step();
  EXPECT_FALSE(Pending());
}

// With the real timer: the animation advances in the event loop, and the
// widget can go away while it plays.
TEST(PreviewTimer, PlaysOnTheEventLoopAndDiesSafely) {
  auto preview = std::make_unique<CPicturePreview>();
  preview->resize(100, 100);
  preview->show();
  ASSERT_TRUE(preview->LoadPictureData(FromBytes(
      GifBuilder(8, 8, kPalette).Control(5, 1).Fill(0, 0, 8, 8, kRedIndex).Control(5, 1).Fill(0, 0, 8, 8, kBlueIndex).Bytes())));
  preview->ShowPicture();
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview->CurrentFrame() == 1; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview->CurrentFrame() == 0; }, 5000));
  preview.reset();
  QApplication::processEvents();
}

}  // namespace
