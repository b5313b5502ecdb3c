// No test of the application touches the user's own folders: for the whole
// run the XDG folders, where the program keeps its per-user files, point
// into a scratch folder of the run. Tests that look at those files set
// their own on top.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>

namespace {

class ScratchUserFolders : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/burner-app-home-XXXXXX");
    ASSERT_TRUE(folder_->isValid());
    for (const auto& [variable, sub] :
         {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
          std::pair{"XDG_CACHE_HOME", "cache"}})
      qputenv(variable, folder_->filePath(sub).toUtf8());
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<QTemporaryDir> folder_;
};

[[maybe_unused]] ::testing::Environment* const kScratchUserFolders =
    ::testing::AddGlobalTestEnvironment(new ScratchUserFolders);

}  // namespace
