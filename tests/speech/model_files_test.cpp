// The status, completeness and delete answers of the installed models, on a
// temporary application-support folder.

#include "speech/model_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_home.h"

namespace talvero::speech {
namespace {

namespace fs = std::filesystem;
using util::Json;

// An empty file is enough, since these tests ask only whether a name is present.
void touch(const fs::path& path) { std::ofstream(path) << ""; }

class ModelFilesTest : public ::testing::Test {
 protected:
  fs::path support = testing::make_temp_dir("support");
  // Only the path; the folder does not exist until install_all() or the test creates it.
  fs::path folder = support / "parakeet-models" / "parakeet-tdt-0.6b-v3-int8";

  void install_all() {
    fs::create_directories(folder);
    // Taken from the model's own list, so the fixture stays complete when a required file is
    // added.
    for (auto name : PARAKEET_MODEL.location.required_files) touch(folder / name);
  }
};

TEST_F(ModelFilesTest, StatusFollowsTheFilesOnDisk) {
  EXPECT_EQ(model_status(support, PARAKEET_MODEL), (Json{{"downloaded", false}, {"modelPath", folder.string()}}));
  install_all();
  EXPECT_EQ(model_status(support, PARAKEET_MODEL), (Json{{"downloaded", true}, {"modelPath", folder.string()}}));
  // One missing file out of the list is enough to turn the status back to not downloaded, while
  // the path is still reported.
  fs::remove(folder / "nemo128.onnx");
  EXPECT_EQ(model_status(support, PARAKEET_MODEL), (Json{{"downloaded", false}, {"modelPath", folder.string()}}));
  // The first argument may be a failed lookup of the support folder. Its text then becomes the
  // "error" field and the path is empty.
  EXPECT_EQ(model_status(util::fail("No home directory found"), CANARY_MODEL),
            (Json{{"downloaded", false}, {"modelPath", ""}, {"error", "No home directory found"}}));
}

TEST_F(ModelFilesTest, PresenceFollowsLinksAndAcceptsAnyKind) {
  install_all();
  fs::remove(folder / "vocab.txt");
  fs::create_directory(folder / "vocab.txt");  // a folder of that name counts
  fs::remove(folder / "nemo128.onnx");
  touch(support / "real.onnx");
  fs::create_symlink(support / "real.onnx", folder / "nemo128.onnx");
  const auto& required = PARAKEET_MODEL.location.required_files;
  EXPECT_TRUE(all_model_files_present(folder, required));
  EXPECT_TRUE(check_model_files(folder, required).ok());

  fs::remove(support / "real.onnx");  // now a dangling link
  fs::remove(folder / "encoder-model.int8.onnx");
  EXPECT_FALSE(all_model_files_present(folder, required));
  // The names come in the order of the required list, not in the order they went missing:
  // nemo128.onnx lost its target first but is listed second. The folder named vocab.txt still
  // counts as present.
  EXPECT_EQ(check_model_files(folder, required).error(),
            "Local model is incomplete. Missing: encoder-model.int8.onnx, nemo128.onnx");
  // A folder that does not exist is reported as lacking all its files, not as a file system error.
  EXPECT_EQ(check_model_files(support / "absent", CANARY_MODEL.location.required_files).error(),
            "Local model is incomplete. Missing: encoder-model.int8.onnx, decoder-model.int8.onnx, nemo128.onnx, "
            "vocab.txt");
}

TEST_F(ModelFilesTest, DeleteRemovesTheModelFolderOnly) {
  EXPECT_EQ(delete_model_files(support, PARAKEET_MODEL), (Json{{"success", true}}));  // never installed
  install_all();
  EXPECT_EQ(delete_model_files(support, PARAKEET_MODEL), (Json{{"success", true}}));
  EXPECT_FALSE(fs::exists(folder));
  // The parent folder stays, since other models may be installed in it.
  EXPECT_TRUE(fs::is_directory(support / "parakeet-models"));
  EXPECT_EQ(delete_model_files(util::fail("No home directory found"), PARAKEET_MODEL),
            (Json{{"success", false}, {"error", "No home directory found"}}));
}

TEST_F(ModelFilesTest, DeletingALinkedModelFolderRemovesOnlyTheLink) {
  fs::path elsewhere = support / "elsewhere";
  fs::create_directories(elsewhere);
  touch(elsewhere / "vocab.txt");
  fs::create_directories(folder.parent_path());
  fs::create_directory_symlink(elsewhere, folder);
  EXPECT_EQ(delete_model_files(support, PARAKEET_MODEL), (Json{{"success", true}}));
  // Checks the entry itself: fs::exists(folder) alone would also be false for a link left behind
  // with its target gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
  EXPECT_TRUE(fs::exists(elsewhere / "vocab.txt"));
}

TEST(ModelPathText, InvalidUtf8BecomesReplacementCharacters) {
  // The byte 0xff cannot occur in UTF-8 and turns into U+FFFD, which is EF BF BD. Both literals
  // are split before the "c" because a hex escape takes in all hex digits that follow, so "\xffc"
  // would be read as one number.
  EXPECT_EQ(path_text(fs::path("/a/b\xff"
                               "c")),
            "/a/b\xEF\xBF\xBD"
            "c");
}

}  // namespace
}  // namespace talvero::speech
