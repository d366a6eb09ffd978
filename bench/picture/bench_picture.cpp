// How long printing-and-sampling and redrawing a password take on the Qt surface.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "picture/PasswordRaster.h"
#include "window/picture_panel/PicturePanel.h"

namespace {

// The panel shown as in the window; the repaints it asks for run between
// iterations, outside the timing.
void Repaint(benchmark::State& state) {
  state.PauseTiming();
  QCoreApplication::processEvents();
  state.ResumeTiming();
}

const std::string kPassword = "Correct-Horse 42 \xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C";

void BM_SamplePasswordRaster(benchmark::State& state) {
  mnemora::PicturePanel panel;
  panel.show();
  for (auto _ : state) {
    std::string raster = mnemora::SamplePasswordRaster(panel, kPassword);
    benchmark::DoNotOptimize(raster);
    Repaint(state);
  }
}
BENCHMARK(BM_SamplePasswordRaster)->Unit(benchmark::kMicrosecond);

void BM_DrawPasswordRaster(benchmark::State& state) {
  mnemora::PicturePanel panel;
  panel.show();
  const std::string raster = mnemora::SamplePasswordRaster(panel, kPassword);
  for (auto _ : state) {
    mnemora::DrawPasswordRaster(panel, raster);
    benchmark::DoNotOptimize(panel.DrawingArea().constBits());
    Repaint(state);
  }
}
BENCHMARK(BM_DrawPasswordRaster)->Unit(benchmark::kMicrosecond);

// Every grid point a dot: the most a redrawing can set.
void BM_DrawPasswordRasterAllDots(benchmark::State& state) {
  mnemora::PicturePanel panel;
  panel.show();
  const std::string raster(mnemora::kRasterLength, '0');
  for (auto _ : state) {
    mnemora::DrawPasswordRaster(panel, raster);
    benchmark::DoNotOptimize(panel.DrawingArea().constBits());
    Repaint(state);
  }
}
BENCHMARK(BM_DrawPasswordRasterAllDots)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // No display needed: the surface draws into an off-screen image.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
