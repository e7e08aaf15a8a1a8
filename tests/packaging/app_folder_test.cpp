// FindAppFolder: the shipped files beside the program in the build tree, under share/pelrin installed.
#include "settings/app_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pelrin {
namespace {

namespace fs = std::filesystem;

// Each test gets its own root, named from the process id and the test's name, so parallel runs and
// leftovers of a crashed run do not meet; SetUp removes the root first and TearDown removes it
// afterwards.
class AppFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("pelrin-app-folder-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

// One arrangement of folders and files under the root, and the folder FindAppFolder should return
// for it.
struct Layout {
  const char* name;
  std::vector<const char*> folders;  // made under the root
  std::vector<const char*> files;    // made under the root
  const char* expected;              // relative to the root; nullptr: nothing found
};

TEST_F(AppFolderTest, FindsTheBuildTreeOrTheInstalledLayout) {
  const Layout layouts[] = {
      {"build tree", {"bin/skins"}, {}, "bin"},
      {"installed", {"share/pelrin/skins"}, {}, "share/pelrin"},
      {"both: the build tree wins", {"bin/skins", "share/pelrin/skins"}, {}, "bin"},
      {"neither", {"share/pelrin"}, {}, nullptr},
      {"skins is a file, not a folder", {"share/pelrin"}, {"bin/skins", "share/pelrin/skins"}, nullptr},
      {"another program's share", {"share/other/skins"}, {}, nullptr},
  };
  // The root is rebuilt for each layout, so one layout's folders never help the next.
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    for (const char* folder : layout.folders) fs::create_directories(root_ / folder);
    // A one-byte file named skins stands where a folder is expected, and it must not count.
    for (const char* file : layout.files) std::ofstream(root_ / file) << "x";
    // The search starts from root/bin, and both candidates derive from it: bin/skins and, one
    // level up, share/pelrin/skins.
    const auto found = FindAppFolder(root_ / "bin");
    if (layout.expected == nullptr) {
      EXPECT_FALSE(found.has_value()) << found.value_or("").string();
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(*found, root_ / layout.expected);  // normalised: no "bin/.." left in it
    }
  }
}

// The message must be a single line that starts with the program name and a colon and names both
// candidate skins paths.
TEST_F(AppFolderTest, MissingFolderIsOneLineNamingBothPlaces) {
  const std::string message = MissingAppFolderMessage("pelrin", root_ / "bin");
  EXPECT_EQ(message.find('\n'), std::string::npos);
  EXPECT_EQ(message.rfind("pelrin: ", 0), 0U) << message;
  EXPECT_NE(message.find((root_ / "bin" / "skins").string()), std::string::npos) << message;
  EXPECT_NE(message.find((root_ / "share" / "pelrin" / "skins").string()), std::string::npos) << message;
  // An empty program folder finds nothing, and its message is still one line.
  EXPECT_FALSE(FindAppFolder(fs::path()).has_value());
  EXPECT_EQ(MissingAppFolderMessage("pelrin", fs::path()).find('\n'), std::string::npos);
}

}  // namespace
}  // namespace pelrin
