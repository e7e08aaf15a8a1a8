// The hidraw backend under PELRIN_REFUSE_REAL_DEVICES: nothing outside the PELRIN_HIDRAW_DIR folder is opened;
// and the udev id property by which enumeration recognises the mouse.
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
  const Result<std::unique_ptr<HidDevice>> opened = backend->Open(Nodes() + "/plain");
  ASSERT_TRUE(opened);
  ASSERT_NE(*opened, nullptr);
  // Not a hidraw node: no ids, so never taken for the mouse, and not listed.
  EXPECT_EQ((*opened)->Info().vendorId, 0);
  EXPECT_TRUE(backend->Enumerate().empty());
  const Status missing = backend->Open(Nodes() + "/missing").status();
  EXPECT_EQ(missing.kind, FailureKind::kNotFound);
  EXPECT_EQ(missing.systemError, ENOENT);
}

TEST_F(HidrawGuard, WithoutTheVariableNothingIsRefused) {
  ::unsetenv(kRefuseRealDevicesVariable);
  fs::create_symlink("/dev/null", folder_ / "nodes" / "hidraw0");
  EXPECT_TRUE(MakeHidrawFolderBackend(Nodes())->Enumerate().empty());
  EXPECT_TRUE(MakeHidrawBackend()->Open("/dev/null"));
}

// Enumeration keeps a node only when its HID_ID reads; the ids then pick the mouse (vendor 248A, products
// 5B2E wired and 5B2F receiver).
TEST(HidId, ReadsBusVendorAndProductInHexadecimal) {
  struct Case {
    const char* text;
    bool read;
    std::uint16_t vendor, product;
  } cases[] = {
      {"0003:0000248A:00005B2E", true, 0x248A, 0x5B2E},
      {"0003:0000248A:00005B2F", true, 0x248A, 0x5B2F},
      {"0003:0000248a:00005b2e", true, 0x248A, 0x5B2E},
      {"0005:0000046D:0000C52B", true, 0x046D, 0xC52B},
      {"0003:248A:5B2E", true, 0x248A, 0x5B2E},
      {"0003:0000FFFF:00000000", true, 0xFFFF, 0x0000},
      {"0003:0001248A:00005B2E", false, 0, 0},  // vendor beyond 16 bits
      {"0003:0000248A:00015B2E", false, 0, 0},  // product beyond 16 bits
      {"0003:0000248A", false, 0, 0},
      {"0003:0000248A:", false, 0, 0},
      {"0003::00005B2E", false, 0, 0},
      {"0003:0000248A:00005B2E:0", false, 0, 0},
      {"0003:0000248A:00005B2E ", false, 0, 0},
      {"0003:0x248A:00005B2E", false, 0, 0},
      {"0003:-000248A:00005B2E", false, 0, 0},
      {"", false, 0, 0},
      {nullptr, false, 0, 0},
  };
  for (const Case& c : cases) {
    std::uint16_t vendor = 0x1111, product = 0x2222;
    const bool read = ParseHidId(c.text, vendor, product);
    EXPECT_EQ(read, c.read) << (c.text != nullptr ? c.text : "(none)");
    if (!c.read || !read) continue;
    EXPECT_EQ(vendor, c.vendor) << c.text;
    EXPECT_EQ(product, c.product) << c.text;
  }
}

}  // namespace
}  // namespace pelrin::hid
