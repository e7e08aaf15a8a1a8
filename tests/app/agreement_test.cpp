// The window, its files and the mouse agree after random sequences of user input, the mouse's own buttons,
// pelrinctl commands, unplugging, failing writes and restarts.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "tests/app/agreement_harness.h"
#include "tests/app/window_fixture.h"

namespace pelrin::test {
namespace {

// Each sequence is a fresh data folder and a factory-new mouse.
AgreementResult RunSequence(std::uint64_t seed, int steps) {
  WindowApp();
  QTemporaryDir folder;
  EXPECT_TRUE(folder.isValid());
  AgreementHarness harness(std::filesystem::path(folder.path().toStdString()), seed, steps, LeftOutFromEnvironment());
  return harness.Run();
}

// A fixed set of seeds keeps the test deterministic apart from timing and well under a minute; the soak
// program runs as many more as asked. PELRIN_AGREEMENT_SEED replays one seed, PELRIN_AGREEMENT_STEPS sets
// the length, PELRIN_AGREEMENT_WITHOUT leaves steps out.
TEST(Agreement, WindowFilesAndMouseAgreeAfterRandomSequences) {
  const int steps = StepsFromEnvironment(40);
  std::vector<std::uint64_t> seeds{1, 2, 3};
  if (const std::optional<std::uint64_t> chosen = SeedFromEnvironment()) seeds = {*chosen};
  for (const std::uint64_t seed : seeds) {
    const AgreementResult result = RunSequence(seed, steps);
    EXPECT_TRUE(result.passed) << result.report;
  }
}

}  // namespace
}  // namespace pelrin::test
