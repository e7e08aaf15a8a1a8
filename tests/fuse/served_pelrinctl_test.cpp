// pelrinctl run as a program with its real hidraw backend on a folder of served nodes (PELRIN_HIDRAW_DIR).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "tests/fuse/node_server.h"
#include "tests/support/pelrinctl_fixture.h"

namespace pelrin {
namespace {

namespace fs = std::filesystem;
using pelrin::testing::NodeServer;
using pelrin::testing::ProgramRun;
using pelrin::testing::ReadText;

// Positions in the list of paths Plug returns: the third node is what list calls input, the fourth
// what it calls configuration.
constexpr std::size_t kInputNode = 2;
constexpr std::size_t kFeatureNode = 3;

class ServedPelrinctl : public pelrin::testing::PelrinctlTest {
 protected:
  void SetUp() override {
    // Skipped before the base SetUp runs, so nothing is prepared when FUSE cannot serve nodes.
    if (const std::string reason = NodeServer::Unavailable(); !reason.empty()) GTEST_SKIP() << reason;
    PelrinctlTest::SetUp();
    // The server's folder lies inside folder_, which is why the base SetUp comes first;
    // hidrawFolder_ then points pelrinctl at the served nodes.
    server = std::make_unique<NodeServer>(folder_ / "served");
    ASSERT_EQ(server->error(), "");
    hidrawFolder_ = server->Nodes();
  }
  void TearDown() override {
    // The server goes before the base TearDown, so its destructor stops it, unmounts the nodes and
    // removes its folder while folder_ still holds them.
    server.reset();
    PelrinctlTest::TearDown();
  }

  std::unique_ptr<NodeServer> server;
};

TEST_F(ServedPelrinctl, ListShowsTheServedDevicesAndNotTheKeyboard) {
  const auto keyboard = server->Plug("keyboard");
  const auto receiver = server->Plug("receiver");
  const auto wired = server->Plug("wired");
  ASSERT_EQ(wired.size(), 4u);
  const ProgramRun run = Run({"list"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The wired mouse is listed first although it was plugged last, and the keyboard, plugged first,
  // does not appear at all.
  EXPECT_EQ(run.out, "wired mouse  248A:5B2E  configuration " + wired[kFeatureNode] + "  input " + wired[kInputNode] +
                         "\nreceiver     248A:5B2F  configuration " + receiver[kFeatureNode] + "  input " +
                         receiver[kInputNode] + "\nconfiguration goes to the wired mouse\n");
  EXPECT_EQ(server->Stat(keyboard[0], "rw"), 0);
}

TEST_F(ServedPelrinctl, ARefusedOpenIsShownAsPresentButNotOpenable) {
  // With opens of the wired nodes refused, list still exits 0: the device is reported by its first
  // node with the error text and an install hint, not as missing.
  ASSERT_EQ(server->Command("refuse wired on"), "ok");
  const auto wired = server->Plug("wired");
  const ProgramRun run = Run({"list"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("wired mouse  248A:5B2E  present but cannot be opened (Permission denied): " + wired[0]),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("install the udev rule packaging/70-pelrin.rules"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("no mouse found"), std::string::npos) << run.out;
}

TEST_F(ServedPelrinctl, StatusShowsWhatTheMouseAnswers) {
  server->Plug("receiver");
  // The second number is the power state: 1 prints as charging here, 3 as on battery below.
  ASSERT_EQ(server->Command("battery 55 1"), "ok");
  ProgramRun run = Run({"status"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "connection  receiver\nbattery     55% (charging)\nsensor      0x3325\n");

  // A level above 100 reads as 0, as in the window.
  ASSERT_EQ(server->Command("battery 120 3"), "ok");
  run = Run({"status"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "connection  receiver\nbattery     0% (on battery)\nsensor      0x3325\n");

  // A reply cut short is no reply, not battery 255.
  ASSERT_EQ(server->Command("short-reply 4"), "ok");
  run = Run({"status"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.err, "pelrinctl: the mouse gave no status reply\n");
}

TEST_F(ServedPelrinctl, ApplySendsTheFramesTheSimulatedMouseReceives) {
  server->Plug("wired");
  const fs::path simulated = folder_ / "simulated.log";
  // A simulated run records in its own log the frames a simulated wired mouse receives; the real
  // apply must leave the served log identical to it.
  ProgramRun run = Run({"--simulate", "wired", "apply", "--simulate-log", simulated.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = Run({"apply"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "profile \"Profile 1\" written to the wired mouse in 14 frames\n");
  const std::string served = server->LogText();
  // Fifteen lines: the connection's status request and the 14 frames the output names.
  EXPECT_EQ(std::count(served.begin(), served.end(), '\n'), 15) << served;
  EXPECT_EQ(served, ReadText(simulated));

  // After the connection's status request, what --dry-run prints; only the sequence byte runs on.
  const ProgramRun dry = Run({"apply", "--dry-run"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  auto maskSequence = [](std::string text) {
    std::string masked;
    std::istringstream lines(text);
    // Characters 12 and 13 of each line become "..", so lines that differ only there compare
    // equal; a line shorter than 12 characters would make replace throw.
    for (std::string line; std::getline(lines, line);) masked += line.replace(12, 2, "..") + "\n";
    return masked;
  };
  // The served log's first line, the status request, is dropped before comparing with the dry run.
  EXPECT_EQ(maskSequence(served.substr(served.find('\n') + 1)), maskSequence(dry.out));
}

// Writes that fail (EIO) part of the way or from the start: apply says how many frames went through and
// ends with its own status.
TEST_F(ServedPelrinctl, ApplyWithFailingWritesSaysHowManyFramesWentThrough) {
  server->Plug("wired");
  // The connection's status request takes the first write.
  for (const auto& [writesThrough, message] : {std::pair{4, "pelrinctl: 3 of 14 frames reached the wired mouse; the rest failed\n"},
                                               std::pair{0, "pelrinctl: 0 of 14 frames reached the wired mouse; the rest failed\n"}}) {
    ASSERT_EQ(server->Command("fail-writes " + std::to_string(writesThrough)), "ok");
    const ProgramRun run = Run({"apply"});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.err, message);
    EXPECT_EQ(run.out, "");
  }
  const std::string served = server->LogText();
  // Only writes that went through are logged: the first run's status request and 3 frames, and
  // nothing from the second run.
  EXPECT_EQ(std::count(served.begin(), served.end(), '\n'), 4) << served;
}

TEST_F(ServedPelrinctl, WatchPrintsAChangeTheMouseReportsAndEndsWhenItIsUnplugged) {
  server->Plug("wired");
  ASSERT_EQ(server->Command("battery 101 3"), "ok");  // above 100: shown as 0
  const pid_t pid = Spawn({"watch"});
  const bool watching = WaitForOutput("watching the mouse through the wired mouse");
  // Stage byte 2 is the second enabled stage; polling byte 4 is 250 Hz.
  const bool sent = watching && server->Command("input wired 05 06 00 04 02") == "ok";
  const bool printed = sent && WaitForOutput("polling 250Hz");
  // Each step runs only if the one before succeeded, so a failure stops the chain and leaves
  // unplugged false.
  const bool unplugged = printed && server->Command("unplug wired") == "ok" && WaitForOutput("the mouse was unplugged");
  if (!unplugged) ::kill(pid, SIGINT);  // the program must not outlive the test
  const ProgramRun run = Finish(pid);
  // The asserts come after Finish, so the spawned program is always reaped before a failed assert
  // ends the test.
  ASSERT_TRUE(sent);
  ASSERT_TRUE(printed);
  EXPECT_TRUE(unplugged);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("profile 0 \"Profile 1\": DPI stage 2 ("), std::string::npos) << run.out;
  // rfind at position 0 checks the output starts with the battery line: level 101 shows as 0% and
  // power state 3 as on battery.
  EXPECT_EQ(run.out.rfind("battery 0% (on battery)\n", 0), 0u) << run.out;
}

}  // namespace
}  // namespace pelrin
