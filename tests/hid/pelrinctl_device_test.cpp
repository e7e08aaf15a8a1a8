// pelrinctl's device commands run as a program against the simulated mouse and a private data folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pelrinctl_fixture.h"

namespace pelrin {
namespace {

namespace fs = std::filesystem;

using pelrin::testing::ProgramRun;
using pelrin::testing::ReadText;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Stored files are UTF-16LE; the test's edits are plain ASCII.
std::string Utf16(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) bytes += {c, '\0'};
  return bytes;
}

class PelrinctlDevice : public pelrin::testing::PelrinctlTest {
 protected:
  fs::path Log() const { return folder_ / "frames.log"; }
  fs::path SlotFile(int slot) const {
    return folder_ / "xdg" / "KorvexData20240419A" / "config" / ("default" + std::to_string(slot) + ".psf");
  }
  // Replaces one line of a stored profile (written by a first run).
  void EditSlot(int slot, const std::string& line, const std::string& replacement) {
    std::string bytes = ReadText(SlotFile(slot));
    const auto at = bytes.find(Utf16(line));
    ASSERT_NE(at, std::string::npos) << line;
    bytes.replace(at, Utf16(line).size(), Utf16(replacement));
    std::ofstream(SlotFile(slot), std::ios::binary) << bytes;
  }
};

TEST_F(PelrinctlDevice, StatusThroughEachConnection) {
  for (const char* connection : {"wired", "receiver", "both"}) {
    const ProgramRun run = Run({"--simulate", connection, "status"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string target = std::string(connection) == "receiver" ? "receiver" : "wired mouse";
    EXPECT_EQ(run.out, "connection  " + target + "\nbattery     80% (on battery)\nsensor      0x3325\n") << connection;
  }
}

// One line per device with its ids (vendor 248A; product 5B2E the cable, 5B2F the receiver) and its two
// nodes, then where configuration goes: the wired mouse whenever it is there.
TEST_F(PelrinctlDevice, ListNamesEachDeviceAndWhereTheConfigurationGoes) {
  const std::string wired = "wired mouse  248A:5B2E  configuration /dev/sim-hidraw3  input /dev/sim-hidraw2\n";
  const struct Case {
    const char* connection;
    std::string out;
  } cases[] = {
      {"wired", wired + "configuration goes to the wired mouse\n"},
      {"receiver",
       "receiver     248A:5B2F  configuration /dev/sim-hidraw3  input /dev/sim-hidraw2\n"
       "configuration goes to the receiver\n"},
      {"both", wired + "receiver     248A:5B2F  configuration /dev/sim-hidraw7  input /dev/sim-hidraw6\n"
                       "configuration goes to the wired mouse\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run({"--simulate", c.connection, "list"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.out) << c.connection;
  }
  const ProgramRun none = Run({"list"});  // the test's hidraw folder is empty
  EXPECT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(none.out, "no mouse found\n");
}

TEST_F(PelrinctlDevice, TheLogHoldsEveryReportTheMouseReceived) {
  const ProgramRun run = Run({"status", "--simulate", "receiver", "--simulate-log", Log().string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The status request: command 0x20, packet byte 0, no payload.
  std::string expected = "0C 01 20 00 01 00 00";
  for (int i = 0; i < 26; ++i) expected += " 00";
  EXPECT_EQ(ReadText(Log()), expected + "\n");
  ASSERT_EQ(Run({"--simulate", "wired", "status", "--simulate-log", Log().string()}).exitCode, 0);
  EXPECT_EQ(Lines(ReadText(Log())).size(), 2u) << "appended, not replaced";
}

TEST_F(PelrinctlDevice, ResetAsksFirstAndSendsOneFrame) {
  ProgramRun run = Run({"reset", "--simulate", "receiver", "--simulate-log", Log().string()}, "n\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.err.find("nothing was changed"), std::string::npos);
  EXPECT_FALSE(fs::exists(Log()) && !ReadText(Log()).empty());

  run = Run({"reset", "--yes", "--simulate", "receiver", "--simulate-log", Log().string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "factory reset sent to the receiver; profile \"Profile 1\" is back to its defaults\n");
  int resets = 0;
  for (const std::string& line : Lines(ReadText(Log()))) resets += line.rfind("0C 01 0F 00", 0) == 0;
  EXPECT_EQ(resets, 1);
}

// The simulated mouse starts on its second of five stages; its first press reports the third. The profile
// has stage 2 switched off, so the third enabled stage is stage 4: 0x3325's index 34, 3600 DPI (stage 3
// would be 2400). The change is printed and kept in the profile's file.
TEST_F(PelrinctlDevice, WatchPrintsButtonChangesAndKeepsThemUntilInterrupted) {
  ASSERT_EQ(Run({"profiles"}).exitCode, 0);
  EditSlot(0, "DPIOffOnFlagValue=1F", "DPIOffOnFlagValue=1D");
  EditSlot(0, "\tCurrentDPILevelValue=01", "\tCurrentDPILevelValue=00");
  const ProgramRun run =
      Run({"--simulate", "wired", "watch", "--press-every", "1"}, "", "DPI stage");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0], "battery 80% (on battery)");
  EXPECT_EQ(lines[1], "watching the mouse through the wired mouse (Ctrl+C ends)");
  EXPECT_EQ(lines[2], "profile 0 \"Profile 1\": DPI stage 3 (3600 DPI), polling 1000Hz");
  const std::string saved = ReadText(SlotFile(0));
  EXPECT_NE(saved.find(Utf16("\tCurrentDPILevelValue=02\n")), std::string::npos);
  EXPECT_NE(saved.find(Utf16("DPIOffOnFlagValue=1D\n")), std::string::npos);
  EXPECT_NE(saved.find(Utf16("PollingRateName=1000Hz\n")), std::string::npos)
      << "the name the mouse's rate is kept under";
}

// A switch writes only what differs, and everything the new profile holds for the mouse: its sleep time
// and wake on motion too, which the old profile's would otherwise leave on the mouse.
TEST_F(PelrinctlDevice, SelectingAProfileWritesWhatItChangesToTheMouse) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> edits;
    // Command byte and, from the packet byte on, packet, length and payload of each frame.
    std::vector<std::pair<std::string, std::string>> frames;
  };
  const Case cases[] = {
      // SetDebounce with 16.
      {{{"KeyDebounce=12", "KeyDebounce=16"}}, {{"0C 01 0A", "01 01 10"}}},
      // SetPowerSaving with 4 minutes and lighting while moving off, then SetMotionWake off.
      {{{"PowerDownTime=6", "PowerDownTime=4"}, {"MotionWakeup=1", "MotionWakeup=0"}},
       {{"0C 01 0B", "01 02 04 00"}, {"0C 01 0C", "01 01 00"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edits.front().second);
    ASSERT_EQ(Run({"profile", "select", "0"}).exitCode, 0);
    fs::remove(Log());
    for (const auto& [line, replacement] : c.edits) EditSlot(1, line, replacement);
    const ProgramRun run = Run({"profile", "select", "1", "--simulate", "wired", "--simulate-log", Log().string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> configuration;
    for (const std::string& line : Lines(ReadText(Log()))) {
      if (line.rfind("0C 01 20", 0) != 0) configuration.push_back(line.substr(0, 15 + 3 * 4));
    }
    ASSERT_EQ(configuration.size(), c.frames.size());
    for (std::size_t k = 0; k < c.frames.size(); ++k) {
      EXPECT_EQ(configuration[k].substr(0, 8), c.frames[k].first) << k;
      EXPECT_EQ(configuration[k].substr(15, c.frames[k].second.size()), c.frames[k].second) << k;
    }
    for (const auto& [line, replacement] : c.edits) EditSlot(1, replacement, line);
  }
}

TEST_F(PelrinctlDevice, ApplySendsWhatTheDryRunShows) {
  const ProgramRun dry = Run({"apply", "--dry-run"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  const auto planned = Lines(dry.out);
  // Six key positions, DPI stages and colours, polling, lift, debounce, lighting, power, motion wake.
  ASSERT_EQ(planned.size(), 14u);
  EXPECT_EQ(planned[6].substr(0, 8), "0C 01 05");

  const ProgramRun run = Run({"--simulate", "receiver", "apply", "--simulate-log", Log().string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "profile \"Profile 1\" written to the receiver in 14 frames\n");
  auto sent = Lines(ReadText(Log()));
  ASSERT_EQ(sent.size(), 15u);
  EXPECT_EQ(sent[0].substr(0, 8), "0C 01 20");  // the status request of the connection
  // The same frames; only the sequence byte (byte 4) runs on from the status request.
  for (std::size_t i = 0; i < planned.size(); ++i) {
    std::string expected = planned[i], actual = sent[i + 1];
    expected.replace(12, 2, "..");
    actual.replace(12, 2, "..");
    EXPECT_EQ(actual, expected) << i;
  }
}

TEST_F(PelrinctlDevice, BadSimulateOptionsEndWithOneErrorLine) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--simulate", "usb", "status"}, {"--simulate-log", "x.log", "status"}}) {
    const ProgramRun run = Run(args);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.err.rfind("pelrinctl: ", 0), 0u) << run.err;
  }
}

}  // namespace
}  // namespace pelrin
