// SPDX-License-Identifier: MIT
#include "platform/factory_seeding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../test_files.h"

namespace boomforge {
namespace {
namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

class FactorySeedingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddFactory("analog", "kick", "analog kick");
    AddFactory("analog", "snare", "analog snare");
    AddFactory("punch", "kick", "punch kick");
    fs::create_directories(user_);
  }
  void AddFactory(const std::string& kit, const std::string& sound, const std::string& text) {
    fs::create_directories(factory_ / kit);
    WriteFile(factory_ / kit / (sound + ".bf"), text);
    WriteFile(factory_ / kit / (sound + ".wav"), "wav of " + text);
  }
  bool Seed() { return SeedFactoryKits(user_, factory_); }

  TempDir root_{"boomforge-seeding-"};
  fs::path factory_ = root_.path() / "factory";
  fs::path user_ = root_.path() / "user";
};

TEST_F(FactorySeedingTest, AnEmptyFolderGetsEveryKitWithItsWavsAndTheList) {
  ASSERT_TRUE(Seed());
  for (const char* file : {"analog/kick.bf", "analog/kick.wav", "analog/snare.bf",
                           "analog/snare.wav", "punch/kick.bf", "punch/kick.wav"}) {
    EXPECT_EQ(ReadFile(user_ / file), ReadFile(factory_ / file)) << file;
    EXPECT_NE(ReadFile(user_ / kSeededListName).find(std::string(file) + "\n"), std::string::npos);
  }
  // Nothing but the kits and the list, no temporary files left over.
  int entries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(user_)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2 + 6 + 1);
}

TEST_F(FactorySeedingTest, DeletedSoundsAndKitsStayDeletedWhileNewOnesArrive) {
  ASSERT_TRUE(Seed());
  fs::remove(user_ / "analog" / "snare.bf");
  fs::remove(user_ / "analog" / "snare.wav");
  fs::remove_all(user_ / "punch");

  AddFactory("analog", "clap", "analog clap");  // a later version's new sound
  AddFactory("punch", "ride", "punch ride");    // in a kit the user deleted
  AddFactory("boom", "boom1", "a boom");        // and a new kit
  ASSERT_TRUE(Seed());
  EXPECT_FALSE(fs::exists(user_ / "analog" / "snare.bf"));
  EXPECT_FALSE(fs::exists(user_ / "analog" / "snare.wav"));
  EXPECT_FALSE(fs::exists(user_ / "punch"));
  EXPECT_EQ(ReadFile(user_ / "analog" / "clap.bf"), "analog clap");
  EXPECT_EQ(ReadFile(user_ / "analog" / "clap.wav"), "wav of analog clap");
  EXPECT_EQ(ReadFile(user_ / "boom" / "boom1.bf"), "a boom");

  // Deleting a line of the list brings that file back.
  std::string list = ReadFile(user_ / kSeededListName);
  list.erase(list.find("analog/snare.bf\n"), 16);
  WriteFile(user_ / kSeededListName, list);
  ASSERT_TRUE(Seed());
  EXPECT_EQ(ReadFile(user_ / "analog" / "snare.bf"), "analog snare");
  EXPECT_FALSE(fs::exists(user_ / "analog" / "snare.wav"));
}

TEST_F(FactorySeedingTest, TheUsersFilesAreNeverReplacedNorGivenAForeignWav) {
  // A folder seeded by a version without WAVs: one sound as it came, one
  // edited, one of the user's own under another case.
  fs::create_directories(user_ / "Analog");
  WriteFile(user_ / "Analog" / "kick.bf", "analog kick");
  WriteFile(user_ / "Analog" / "SNARE.BF", "my snare");
  WriteFile(user_ / "punch", "a file where a kit would go");

  Seed();
  EXPECT_EQ(ReadFile(user_ / "Analog" / "kick.wav"), "wav of analog kick");  // same sound: its WAV
  EXPECT_EQ(ReadFile(user_ / "Analog" / "SNARE.BF"), "my snare");
  EXPECT_FALSE(fs::exists(user_ / "Analog" / "snare.wav"));  // not beside an edited sound
  EXPECT_FALSE(fs::exists(user_ / "Analog" / "snare.bf"));
  EXPECT_FALSE(fs::exists(user_ / "analog"));
  EXPECT_EQ(ReadFile(user_ / "punch"), "a file where a kit would go");

  // The user's snare is remembered, so the factory's never comes later.
  fs::remove(user_ / "Analog" / "SNARE.BF");
  Seed();
  EXPECT_FALSE(fs::exists(user_ / "Analog" / "snare.bf"));
}

TEST_F(FactorySeedingTest, AFolderThatCannotBeWrittenReportsFailure) {
  fs::permissions(user_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(Seed());
  fs::permissions(user_, fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(user_ / kSeededListName));
}

}  // namespace
}  // namespace boomforge
