// pelrinctl apply, run as a program against a private XDG_CONFIG_HOME.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "macros/library_file.h"
#include "settings/profile_defaults.h"
#include "settings/profile_file.h"
#include "settings/text_file.h"
#include "tests/support/pelrinctl_fixture.h"

namespace pelrin {
namespace {

namespace fs = std::filesystem;

using pelrin::testing::ProgramRun;
using PelrinctlApply = pelrin::testing::PelrinctlTest;

TEST_F(PelrinctlApply, DryRunPrintsEveryFrameOfTheCurrentProfile) {
  const ProgramRun run = Run({"apply", "--dry-run"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string golden = ReadFileBytes(fs::path(PELRIN_TEST_DATA) / "apply_default_profile.golden").value_or("?");
  // The golden file names its case on comment lines; the program prints frames only.
  std::istringstream lines(golden);
  std::string expected, line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] != '#') expected += line + "\n";
  }
  EXPECT_EQ(run.out, expected);

  // The current slot is the default; --slot picks another.
  ProfileRecord slot2 = DefaultProfileRecord(2, 0x3325, LanguageTable{});
  slot2.PollingRateValue[0] = 0;
  ASSERT_TRUE(SaveProfileFile(slot2, Config("default2.psf")));
  const std::string polling125 = "0C 01 07 00 09 01 01 08";
  EXPECT_EQ(Run({"apply", "--dry-run"}).out.find(polling125), std::string::npos);
  EXPECT_NE(Run({"apply", "--dry-run", "--slot", "2"}).out.find(polling125), std::string::npos);
  ASSERT_EQ(Run({"profile", "select", "2"}).exitCode, 0);
  EXPECT_NE(Run({"apply", "--dry-run"}).out.find(polling125), std::string::npos);
}

TEST_F(PelrinctlApply, DryRunOfAFileNumbersItsMacrosAgainstTheLibrary) {
  MacroLibrary library;
  for (int slot = 0; slot < 2; ++slot) {
    MacroItem item;
    item.name = slot == 0 ? u"first" : u"second";
    item.macro = std::make_unique<MacroKey>(CreateMacroKey(item.name));
    item.macro->index = static_cast<std::uint32_t>(40 + slot);
    for (int i = 0; i < 5 + 4 * slot; ++i) InsertStroke(*item.macro, item.macro->actionCount, 0x41);
    library.Store({0, slot, 0, 0}, std::move(item));
  }
  const fs::path libraryFile = folder_ / "macros.mlf";
  ASSERT_TRUE(WriteLibraryFile(libraryFile, kNoLocation, library));

  ProfileRecord record = DefaultProfileRecord(0, 0x3325, LanguageTable{});
  for (auto [button, index] : {std::pair{1, 41u}, std::pair{3, 40u}, std::pair{4, 41u}}) {
    KeyAssignment& slot = record.keyAssignments[static_cast<std::size_t>(button)];
    CopyMacroKey(slot.macro, *library.Item(*library.FindMacroByIndex(index)).macro);
    slot.macroIndex = index;
    slot.value = {0x90, 0x00, 0x00};
  }
  record.keyAssignments[5].value = {0x90, 0x00, 0x00};  // bound to a macro the library does not hold
  record.keyAssignments[5].macroIndex = 99;
  const fs::path profileFile = folder_ / "game.psf";
  ASSERT_TRUE(SaveProfileFile(record, profileFile));

  const ProgramRun run = Run({"apply", "--dry-run", "--file", profileFile.string(), "--library", libraryFile.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Slots 1 and 4 share macro 41, numbered 1; slot 3 holds macro 40, numbered 2; both keep loop type 2
  // with count 1 (value 90 21 01, 90 22 01). Device positions 3 and 4 carry slots 4 and 3. Slot 5's macro
  // is not in the library: the button is disabled. Each stroke is a press of A (device code 4) with the
  // 50 ms pause before its release (30 32 04), then the release (B0 00 04); macro 1 has 18 events (54
  // bytes, three packets), macro 2 has 10 (30 bytes, two packets), and macro 1 is sent once.
  const std::vector<std::string> expected = {
      "0C 01 04 00 01 01 04 00 10 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0C 01 04 00 02 01 04 01 90 21 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0C 01 04 00 03 01 04 02 10 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0C 01 04 00 04 01 04 03 90 21 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0C 01 04 00 05 01 04 04 90 22 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0C 01 04 00 06 01 04 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      // DPI stages, colours, polling, lift, debounce, lighting, power saving, motion wake: the defaults
      "0C 01 05 00 07 01 12 25 1F 07 00 0F 00 17 00 23 00 31 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0C 01 06 00 08 01 18 FF 00 00 00 FF 00 00 00 FF 00 FF FF FF FF 00 FF 00 FF FF FF FF FF FF FF 00 00",
      "0C 01 07 00 09 01 01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0C 01 09 00 0A 01 02 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0C 01 0A 00 0B 01 01 0C 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0C 01 08 00 0C 01 03 01 22 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0C 01 0B 00 0D 01 02 06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0C 01 0C 00 0E 01 01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      // macro 1: packets 03, 13, 23 with lengths 26, 26 and 1 + 4
      "0C 01 0E 00 0F 03 1A 01 30 32 04 B0 00 04 30 32 04 B0 00 04 30 32 04 B0 00 04 30 32 04 B0 00 04 30",
      "0C 01 0E 00 10 13 1A 01 32 04 B0 00 04 30 32 04 B0 00 04 30 32 04 B0 00 04 30 32 04 B0 00 04 30 32",
      "0C 01 0E 00 11 23 05 01 04 B0 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      // macro 2: packets 02, 12 with lengths 26 and 1 + 5
      "0C 01 0E 00 12 02 1A 02 30 32 04 B0 00 04 30 32 04 B0 00 04 30 32 04 B0 00 04 30 32 04 B0 00 04 30",
      "0C 01 0E 00 13 12 06 02 32 04 B0 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
  };
  std::istringstream printed(run.out);
  std::vector<std::string> frames;
  for (std::string line; std::getline(printed, line);) frames.push_back(line);
  ASSERT_EQ(frames.size(), expected.size()) << run.out;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(frames[i], expected[i]) << "frame " << i;
}

TEST_F(PelrinctlApply, RefusesWhatItCannotDo) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"apply"}, "--dry-run"},
      {{"apply", "--dry-run", "--slot", "5"}, "pelrinctl: "},
      {{"apply", "--dry-run", "--file", "/nonexistent.psf"}, "pelrinctl: "},
  };
  const fs::path notProfile = folder_ / "not.psf";
  ASSERT_TRUE(WriteFileAtomically(notProfile, "hello"));
  const ProgramRun bad = Run({"apply", "--dry-run", "--file", notProfile.string()});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_TRUE(bad.out.empty());
  EXPECT_NE(bad.err.find("not a profile file"), std::string::npos) << bad.err;
  for (auto& c : cases) {
    const ProgramRun run = Run(c.args);
    EXPECT_NE(run.exitCode, 0) << c.args.size();
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

// Every pelrinctl a test runs has an emulation folder and the guard: a node listed there that leads to a
// device outside it (here /dev/null standing in for a real mouse) ends the program before it is opened.
TEST_F(PelrinctlApply, CommandsThatReachForADeviceNeverLeaveTheTestFolder) {
  ASSERT_EQ(Run({"profile", "select", "1"}).exitCode, 0);
  fs::create_symlink("/dev/null", hidrawFolder_ / "hidraw0");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"profile", "select", "2"}, {"apply"}, {"list"}}) {
    const ProgramRun run = Run(args);
    EXPECT_NE(run.exitCode, 0) << args[0];
    EXPECT_NE(run.err.find("refusing to open " + (hidrawFolder_ / "hidraw0").string()), std::string::npos)
        << run.err;
  }
}

}  // namespace
}  // namespace pelrin
