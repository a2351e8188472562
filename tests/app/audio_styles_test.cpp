/*
 * Checks that EnsureAudioStylesFile leaves the user folder with a styles file it can use, given a
 * user folder and a factory folder. A user file that is missing, empty or not JSON ends up with
 * the factory styles, and a readable one is kept byte for byte. A damaged one is kept aside once,
 * with one notice naming the copy. Without a factory file the call returns false and writes
 * nothing. Each case runs in its own fresh temporary folders.
 */
#include "app/audio_styles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "profiles/file_notices.h"
#include "tests/support/damaged_files.h"

namespace nimbel {
namespace {

constexpr const char* kFactory = R"({"Device": [{"Name": "factory"}]})";

// A file that cannot be opened reads as an empty array, so a missing result fails the comparisons
// below instead of erroring.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT_TRUE here ends only this helper on failure, not the calling test.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

struct Case {
  const char* name;
  // Null: the user has no file.
  const char* userFile;
  // True expects the user's bytes unchanged; false only expects the factory marker "factory"
  // somewhere in the result.
  bool keepsUserFile;
};

TEST(AudioStylesTest, UserGetsTheFactoryStylesWhenTheirsIsUnusable) {
  constexpr Case kCases[] = {
      {"missing", nullptr, false},
      {"empty", "", false},
      {"garbage", "{ not json", false},
      {"own styles", R"({"Device": [{"Name": "mine"}]})", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir user;
    QTemporaryDir factory;
    const QString userFile = user.filePath(kAudioStylesFile);
    WriteAll(factory.filePath(kAudioStylesFile), kFactory);
    if (c.userFile != nullptr) WriteAll(userFile, c.userFile);

    // Both folders are passed as paths with a trailing '/'.
    EXPECT_TRUE(
        EnsureAudioStylesFile((user.path() + '/').toStdString(), (factory.path() + '/').toStdString()));
    const QByteArray result = ReadAll(userFile);
    if (c.keepsUserFile) {
      EXPECT_EQ(result, QByteArray(c.userFile));
    } else {
      EXPECT_TRUE(result.contains("factory")) << result.toStdString();
    }
  }
}

TEST(AudioStylesTest, DamagedStylesAreKeptAsideAndTheUserToldOnce) {
  const std::string own = R"({"Device": [{"Name": "mine"}]})";
  // Every damage that testing::DamagesOf builds from the user's own styles and from "[1, 2]" is
  // tried, each in new folders.
  for (const testing::Damage& damage : testing::DamagesOf(own, "[1, 2]")) {
    SCOPED_TRACE(damage.name);
    QTemporaryDir user;
    QTemporaryDir factory;
    QTemporaryDir outside;
    WriteAll(factory.filePath(kAudioStylesFile), kFactory);
    const std::string userFile = user.filePath(kAudioStylesFile).toStdString();
    testing::PlaceDamage(userFile, damage, (outside.path() + '/').toStdString());
    // Drains notices left by earlier cases, so only this case's notices are counted below.
    TakeFileNotices();
    // Running twice checks that a second run keeps no second copy and gives no second notice.
    for (int run = 0; run < 2; ++run) {
      EXPECT_TRUE(
          EnsureAudioStylesFile((user.path() + '/').toStdString(), (factory.path() + '/').toStdString()));
    }
    EXPECT_TRUE(ReadAll(user.filePath(kAudioStylesFile)).contains("factory"));
    const std::vector<std::string> kept = testing::KeptCopiesOf(userFile);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadAll(QString::fromStdString(kept[0])).toStdString(), damage.text);
    const std::vector<FileNotice> notices = TakeFileNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, FileNoticeKind::kStylesRestored);
    EXPECT_EQ(notices[0].keptAs, kept[0]);
  }
}

TEST(AudioStylesTest, NoFactoryFileIsReported) {
  QTemporaryDir user;
  QTemporaryDir factory;
  // The factory folder is empty, so there is nothing to copy from.
  EXPECT_FALSE(
      EnsureAudioStylesFile((user.path() + '/').toStdString(), (factory.path() + '/').toStdString()));
  EXPECT_FALSE(QFile::exists(user.filePath(kAudioStylesFile)));
}

}  // namespace
}  // namespace nimbel
