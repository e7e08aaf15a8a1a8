// The hidraw backend under PELRIN_REFUSE_REAL_DEVICES: nothing outside the PELRIN_HIDRAW_DIR folder is opened.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "device/hid/hidraw_backend.h"

namespace pelrin::hid {
namespace {

namespace fs = std::filesystem;

class HidrawGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("hidraw-guard-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "nodes");
    std::ofstream(folder_ / "nodes" / "plain") << "not a device";
    ::setenv(kRefuseRealDevicesVariable, "1", 1);
    ::unsetenv(kHidrawFolderVariable);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Nodes() const { return (folder_ / "nodes").string(); }

  fs::path folder_;
};

TEST_F(HidrawGuard, ANodeOutsideTheFolderEndsTheProgram) {
  EXPECT_DEATH(MakeHidrawBackend()->Open("/dev/null"), "refusing to open /dev/null");
  EXPECT_DEATH(MakeHidrawFolderBackend(Nodes())->Open("/dev/null"), "refusing to open /dev/null");
  // A way out of the folder by name or by link is outside too.
  std::ofstream(folder_ / "escape") << "outside";
  EXPECT_DEATH(MakeHidrawFolderBackend(Nodes())->Open(Nodes() + "/../escape"), "refusing to open");
  fs::create_symlink("/dev/null", folder_ / "nodes" / "hidraw0");
  EXPECT_DEATH(MakeHidrawFolderBackend(Nodes())->Enumerate(), "refusing to open .*hidraw0");
}

TEST_F(HidrawGuard, FilesInTheFolderAreOpenedAndOnlyHidrawNodesListed) {
  auto backend = MakeHidrawFolderBackend(Nodes());
  const OpenResult opened = backend->Open(Nodes() + "/plain");
  ASSERT_NE(opened.device, nullptr);
  // Not a hidraw node: no ids, so never taken for the mouse, and not listed.
  EXPECT_EQ(opened.device->Info().vendorId, 0);
  EXPECT_TRUE(backend->Enumerate().empty());
  EXPECT_EQ(backend->Open(Nodes() + "/missing").error, ENOENT);
}

TEST_F(HidrawGuard, WithoutTheVariableNothingIsRefused) {
  ::unsetenv(kRefuseRealDevicesVariable);
  fs::create_symlink("/dev/null", folder_ / "nodes" / "hidraw0");
  EXPECT_TRUE(MakeHidrawFolderBackend(Nodes())->Enumerate().empty());
  EXPECT_NE(MakeHidrawBackend()->Open("/dev/null").device, nullptr);
}

}  // namespace
}  // namespace pelrin::hid
