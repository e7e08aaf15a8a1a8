// Full repaint of a shown host the size of the main window (1127 x 740 design pixels) with about 170
// image controls, through the window's paint event as the window system asks for it: fill, scaled frame,
// every control into the off-screen buffer, and that buffer onto the window. Run it under an X server
// (xvfb-run) so the window is really shown.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QWindow>

#include "ui/buttons.h"
#include "ui/dlg_base.h"
#include "ui/skin.h"
#include "ui/ui_scale.h"
#include "ui/value_controls.h"

namespace {

using namespace pelrin;

QApplication& App() {
  static int argc = 1;
  static char name[] = "ui_repaint_bench";
  static char* argv[] = {name, nullptr};
  // The lambda runs once, so the QApplication is made a single time for every benchmark in the
  // process and is never deleted.
  static QApplication* app = [] {
    // Without a display there is no window to show; the offscreen platform still paints through events.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
      // The offscreen platform is chosen only when neither a platform nor an X display was given,
      // so an explicit choice always wins.
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A host whose controls come only from Build, since CreateControls does nothing.
class MainSizedHost : public CDlgBase {
 public:
  explicit MainSizedHost(UiContext& ui) : CDlgBase(ui) { SetDesignSize(1127, 740); }
  void Build(const QString& folder) {
    // Writes a solid image with a half-transparent white dot in every third column of its middle
    // row and returns its path relative to the app folder; a 69 × 20 button gets dots at x = 0, 3,
    // …, 66 on row 10.
    const auto image = [&](const char* name, int w, int h, QColor colour) {
      QImage picture(w, h, QImage::Format_ARGB32);
      picture.fill(colour);
      for (int x = 0; x < w; x += 3) picture.setPixel(x, h / 2, qRgba(255, 255, 255, 128));
      picture.save(folder + QStringLiteral("/skins/") + QLatin1String(name));
      return QStringLiteral("skins/") + QLatin1String(name);
    };
    // The frame is the design size itself and has no alpha channel.
    QImage frame(1127, 740, QImage::Format_RGB32);
    frame.fill(QColor(20, 22, 28));
    frame.save(folder + QStringLiteral("/skins/frame.bmp"));
    SetFrameBitmapFile(QStringLiteral("skins/frame.bmp"));
    const QString buttonNormal = image("button_nr.png", 69, 20, QColor(40, 40, 48));
    const QString buttonHover = image("button_ov.png", 69, 20, QColor(60, 60, 70));
    const QString comboNormal = image("combo_nr.png", 162, 21, QColor(30, 32, 40));
    const QString comboHover = image("combo_ov.png", 162, 21, QColor(50, 52, 60));
    const QString radio = image("radio.png", 72, 72, QColor(40, 90, 140, 200));
    const QString check = image("check.png", 15, 15, QColor(90, 90, 90));
    const QString dot = image("dot.png", 8, 8, QColor(0, 200, 0));
    const QString header = image("header.png", 262, 25, QColor(35, 35, 45));
    // Three 40-pixel frames side by side, matching the `imageWidth /= 3` and `frameIndex` set on
    // each strip control below.
    const QString strip = image("strip.png", 3 * 40, 24, QColor(70, 30, 30));
    unsigned id = 2100;
    // 60 text buttons, 40 combos, 20 radios, 10 headers, 10 check boxes, 10 images: 150 image controls.
    for (int k = 0; k < 60; ++k) {
      // Twelve columns 90 apart and rows 30 apart: k = 13 gives x = 110, y = 70.
      const int x = 20 + (k % 12) * 90, y = 40 + (k / 12) * 30;
      // Design coordinates go through Ui().Scaled, so the same layout covers more pixels at scale
      // 2.
      auto b = std::make_unique<CImageButton>(this, id++, Rect{Ui().Scaled(x), Ui().Scaled(y), Ui().Scaled(x + 69), Ui().Scaled(y + 20)},
                                              QStringLiteral("Button %1").arg(k), kDtCenter, true, true, false);
      b->SetNormalImage(buttonNormal);
      b->SetHoverImage(buttonHover);
      AddControl(1, std::move(b));
    }
    for (int k = 0; k < 40; ++k) {
      // Five columns 180 apart and eight rows 28 apart; the last row, k = 35 to 39, sits at y =
      // 396.
      const int x = 20 + (k % 5) * 180, y = 200 + (k / 5) * 28;
      auto c = std::make_unique<CComboButton>(this, id++, Rect{Ui().Scaled(x), Ui().Scaled(y), Ui().Scaled(x + 162), Ui().Scaled(y + 21)},
                                              1028, QStringLiteral("Disable"), QString(), kDtCenter, true, true, false);
      c->SetNormalImage(comboNormal);
      c->SetHoverImage(comboHover);
      AddControl(2, std::move(c));
    }
    for (int k = 0; k < 20; ++k) {
      const int x = 20 + (k % 10) * 76, y = 440 + (k / 10) * 76;
      // The radios share four ids, 3030 to 3033, cycled by k % 4.
      auto r = std::make_unique<CRadioButton>(this, 3030 + static_cast<unsigned>(k % 4),
                                              Rect{Ui().Scaled(x), Ui().Scaled(y), Ui().Scaled(x + 72), Ui().Scaled(y + 72)}, QString(),
                                              true, true, false);
      r->SetNormalImage(radio);
      r->SetHoverImage(radio);
      r->SetDownImage(radio);
      AddControl(5, std::move(r));
    }
    for (int k = 0; k < 10; ++k) {
      // Each of the ten rows adds three controls: a header, a check box and a dot.
      const int y = 37 + k * 30;
      auto h = std::make_unique<CCheckButton>(this, id++, Rect{Ui().Scaled(846), Ui().Scaled(y), Ui().Scaled(1108), Ui().Scaled(y + 25)},
                                              QStringLiteral("Header %1").arg(k), kDtLeft, true, true, false);
      h->SetNormalImage(header);
      h->SetHoverImage(header);
      h->SetDownImage(header);
      AddControl(1, std::move(h));
      auto c = std::make_unique<CCheckButton>(this, id++, Rect{Ui().Scaled(820), Ui().Scaled(y + 5), Ui().Scaled(835), Ui().Scaled(y + 20)},
                                              QString(), 0, true, true, false);
      c->SetNormalImage(check);
      AddControl(1, std::move(c));
      auto d = std::make_unique<CStaticImage>(this, 3401, Rect{Ui().Scaled(800), Ui().Scaled(y + 8), Ui().Scaled(808), Ui().Scaled(y + 16)},
                                              QString(), true, true);
      d->SetImage(dot);
      AddControl(1, std::move(d));
    }
    // 20 frames of three-state strips, as the indicators and arrows draw them.
    for (int k = 0; k < 20; ++k) {
      const int x = 20 + (k % 10) * 50, y = 620 + (k / 10) * 40;
      auto s = std::make_unique<CStaticImage>(this, 3402, Rect{Ui().Scaled(x), Ui().Scaled(y), Ui().Scaled(x + 40), Ui().Scaled(y + 24)},
                                              QString(), true, true);
      s->SetImage(strip);
      // 120 / 3 = 40, so each control shows one frame of the strip, and `frameIndex` cycles
      // through frames 0, 1 and 2.
      s->imageWidth /= 3;
      s->frameIndex = k % 3;
      AddControl(1, std::move(s));
    }
  }

  // Counts the controls actually added, whatever the comments in Build say.
  int ControlCount() const {
    return static_cast<int>(AllControls().size());
  }

 protected:
  void CreateControls(int, int, int, int) override {}
};

// Counts the paint events the host receives, to show that each timed repaint went through one.
class PaintCounter : public QObject {
 public:
  // Returning false lets every event still reach the host, so counting does not change what is
  // painted.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  long paints = 0;
};

void FullRepaint(benchmark::State& state, float scale) {
  App();
  UiContext ui;
  ui.SetScale(scale);
  // The folder and `ui` are declared outside the inner block, so the host is destroyed before the
  // skin files are removed.
  QTemporaryDir folder;
  QDir(folder.path()).mkpath(QStringLiteral("skins"));
  ui.SetAppFolder(folder.path());
  {
    MainSizedHost host(ui);
    host.setFixedSize(host.windowWidth, host.windowHeight);
    host.Build(folder.path());
    host.show();
    // Waits up to 5 seconds for exposure, handling events in 50 ms slices, because repaint on a
    // window that is not shown measures nothing.
    const QDeadlineTimer deadline(5000);
    while ((host.windowHandle() == nullptr || !host.windowHandle()->isExposed()) && !deadline.hasExpired()) {
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (host.windowHandle() == nullptr || !host.windowHandle()->isExposed()) {
      state.SkipWithError("the window was never exposed");
    } else {
      host.repaint();  // the first paint scales every image once
      // Pending events are handled before the counter is installed, so only the timed repaints are
      // counted.
      QApplication::processEvents();
      PaintCounter counter;
      host.installEventFilter(&counter);
      for (auto _ : state) {
        host.repaint();  // a paint event now, and the buffer flushed to the window
      }
      host.removeEventFilter(&counter);
      // Should come to 1 when each repaint goes through exactly one paint event; zero iterations,
      // as on a skipped run, gives 0.
      state.counters["paints_per_repaint"] =
          state.iterations() == 0 ? 0 : static_cast<double>(counter.paints) / static_cast<double>(state.iterations());
    }
    state.counters["controls"] = host.ControlCount();
    state.counters["pixels"] = static_cast<double>(host.width()) * host.height();
    // The label records the platform, so offscreen results can be told from those painted on a
    // real X server.
    state.SetLabel(QApplication::platformName().toStdString());
  }
}

// The same host at twice the design scale, against scale 1 below.
void BM_FullRepaintScale2(benchmark::State& state) { FullRepaint(state, 2.0F); }
void BM_FullRepaintScale1(benchmark::State& state) { FullRepaint(state, 1.0F); }
BENCHMARK(BM_FullRepaintScale2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintScale1)->Unit(benchmark::kMillisecond);

}  // namespace
