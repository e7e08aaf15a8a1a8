// Soak of the agreement run: random sequences against the real window, one after another, for as long as
// asked; reports sequences and steps per minute and every failing seed with what disagreed.
//
//   agreement_soak [--minutes M] [--steps N] [--first-seed S]
//
// Runs on the display in DISPLAY (for example under tests/with-x-server), else offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/agreement_harness.h"

namespace {

// Defaults: one minute of sequences, 60 steps each, with seeds counted up from 1000.
struct Arguments {
  double minutes = 1.0;
  int steps = 60;
  std::uint64_t firstSeed = 1000;
};

// Reads flag and value pairs; a flag with no value or an unknown flag fails. atof and atoi give 0
// for text that is not a number, so "--steps x" leaves steps at 0 and the final check fails, while
// a bad seed quietly becomes 0.
bool Read(int argc, char** argv, Arguments& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (name == "--minutes") {
      out.minutes = std::atof(value);
    } else if (name == "--steps") {
      out.steps = std::atoi(value);
    } else if (name == "--first-seed") {
      out.firstSeed = std::strtoull(value, nullptr, 10);
    } else {
      return false;
    }
  }
  return out.minutes > 0 && out.steps > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  if (!Read(argc, argv, arguments)) {
    std::fprintf(stderr, "usage: agreement_soak [--minutes M] [--steps N] [--first-seed S]\n");
    return 2;
  }
  // Set before QApplication is built, since Qt picks its platform then; offscreen only when
  // neither a platform nor a display is named.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  setenv("PELRIN_REFUSE_REAL_DEVICES", "1", 1);
  QApplication application(argc, argv);

  QElapsedTimer clock;
  clock.start();
  // For example, 0.5 minutes gives 30000 ms.
  const qint64 limitMs = static_cast<qint64>(arguments.minutes * 60000.0);
  int sequences = 0;
  long long steps = 0;
  std::vector<std::uint64_t> failing;
  // The limit is checked only between sequences, so the last one runs to its end; seeds are
  // consecutive, one per sequence.
  for (std::uint64_t seed = arguments.firstSeed; clock.elapsed() < limitMs; ++seed) {
    // A fresh folder for each sequence, removed as it goes out of scope at the end of each pass.
    QTemporaryDir folder;
    if (!folder.isValid()) {
      std::fprintf(stderr, "agreement_soak: no temporary folder\n");
      return 1;
    }
    pelrin::test::AgreementHarness harness(std::filesystem::path(folder.path().toStdString()), seed, arguments.steps,
                                           pelrin::test::LeftOutFromEnvironment());
    const pelrin::test::AgreementResult result = harness.Run();
    ++sequences;
    steps += result.stepsRun;
    if (!result.passed) {
      failing.push_back(seed);
      std::printf("%s\n", result.report.c_str());
      // Flushed at once so a report is seen even if a later sequence hangs or the run is cut
      // short.
      std::fflush(stdout);
    }
  }
  // Rates use the real elapsed time, which passes the limit by up to one sequence's length.
  const double minutes = static_cast<double>(clock.elapsed()) / 60000.0;
  std::printf("%d sequences, %lld steps in %.1f min: %.1f sequences and %.0f steps per minute\n", sequences, steps, minutes,
              sequences / minutes, static_cast<double>(steps) / minutes);
  if (failing.empty()) {
    std::printf("no seed failed\n");
    return 0;
  }
  std::printf("%zu failing seeds:", failing.size());
  for (const std::uint64_t seed : failing) std::printf(" %llu", static_cast<unsigned long long>(seed));
  std::printf("\n");
  // 1 when any seed failed, 2 for bad arguments, 0 otherwise.
  return 1;
}
