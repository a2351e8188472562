/*
 * Checks LanguageSwitch, which reads a JSON language list and a SettingsFile. It finds the current
 * language from the stored id and switches languages with SetLanguage. A switch stores the chosen
 * id, loads that language's texts into the shared CResourceManager, and sets the locale and
 * translations used by Qt's own dialogs. Each test gets a temporary folder holding the list and
 * the settings file.
 */
#include "app/language.h"

#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <optional>

#include "editors/macro_control_ui.h"
#include "platform/settings_file.h"
#include "ui/resource_manager.h"

namespace nimbel {
namespace {

// Index 0 is English with id 1033; index 1 is simplified Chinese with id 2052.
constexpr const char* kTwoLanguages = R"({"Language": [
  {"Language_ID": 1033, "Language_file": "lan_en.xml", "Language_name": "en_US", "Language_text": "language_english"},
  {"Language_ID": 2052, "Language_file": "lan_cn.xml", "Language_name": "zh_CN",
   "Language_text": "language_simplified_chinese"}]})";

class LanguageTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  // Writes the list as Language.config in the test folder and returns its path. EXPECT is used, so
  // a failed open still lets the test go on.
  std::string WriteList(const char* text) {
    const QString path = folder_.filePath(QStringLiteral("Language.config"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path.toStdString();
  }

  QTemporaryDir folder_;
  // Declared after folder_ because members are built in declaration order, so the folder exists
  // when its path is taken.
  SettingsFile settings_{folder_.filePath(QStringLiteral("Nimbel.conf"))};
};

struct IndexCase {
  // An empty value leaves the settings untouched, so that case must come before any id is stored.
  std::optional<int> stored;
  int index;
};

TEST_F(LanguageTest, StoredIdSelectsTheLanguage) {
  LanguageSwitch language(WriteList(kTwoLanguages), settings_);
  // The cases share one settings file and run in order. Nothing stored gives 0, 2052 gives 1 and
  // 1033 gives 0. The unknown id 999 also falls back to 0.
  constexpr IndexCase kCases[] = {{std::nullopt, 0}, {2052, 1}, {1033, 0}, {999, 0}};
  for (const IndexCase& c : kCases) {
    if (c.stored) settings_.SetLanguageId(*c.stored);
    EXPECT_EQ(language.GetLanguageIndex(), c.index);
  }
}

TEST_F(LanguageTest, SettingALanguageStoresItsIdAndTexts) {
  LanguageSwitch language(WriteList(kTwoLanguages), settings_);
  ASSERT_TRUE(language.SetLanguage(1));
  EXPECT_EQ(settings_.GetLanguageId(), 2052);
  // The texts go into the application-wide CResourceManager, so later tests see whatever language
  // was set last.
  EXPECT_EQ(CResourceManager::Instance().Language(), QStringLiteral("zh_CN"));
  EXPECT_EQ(CResourceManager::Instance().Text(QStringLiteral("nodevice_ok_text")), QStringLiteral("确定"));

  // The same language again changes nothing, not even a stored id edited meanwhile.
  settings_.SetLanguageId(1033);
  // Returns false because index 1 is already current, even though the stored id now names the
  // other language.
  EXPECT_FALSE(language.SetLanguage(1));
  EXPECT_EQ(settings_.GetLanguageId(), 1033);

  ASSERT_TRUE(language.SetLanguage(0));
  EXPECT_EQ(CResourceManager::Instance().Text(QStringLiteral("nodevice_ok_text")), QStringLiteral("OK"));
}

TEST_F(LanguageTest, QtsOwnDialogsFollowTheLanguage) {
  LanguageSwitch language(WriteList(kTwoLanguages), settings_);
  // "QPlatformTheme" is the context Qt uses for its standard button texts.
  const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
  ASSERT_TRUE(language.SetLanguage(1));
  EXPECT_EQ(cancel(), QStringLiteral("取消"));
  ASSERT_TRUE(language.SetLanguage(0));
  EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
}

// What a file dialog shows the user, read while it is open.
struct FileDialogTexts {
  QStringList filters;
  QString lookIn;
  QString folderType;
};

TEST_F(LanguageTest, TheFileDialogsSpeakTheChosenLanguage) {
  LanguageSwitch language(WriteList(kTwoLanguages), settings_);
  // A subfolder gives the dialog a row whose type and modified date can be read.
  ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("macros")));
  const QString folder = folder_.filePath(QStringLiteral("macros"));
  struct Case {
    int index;
    QLocale::Language locale;
    FileDialogTexts texts;
  };
  // Chinese comes first, so the English pass checks that the dialogs switch back.
  const std::array<Case, 2> cases{{
      {1,
       QLocale::Chinese,
       {{QStringLiteral("宏文件(*.mac)")}, QStringLiteral("查找范围："), QStringLiteral("文件夹")}},
      {0,
       QLocale::English,
       {{QStringLiteral("Macro Files(*.mac)")}, QStringLiteral("Look in:"), QStringLiteral("Folder")}},
  }};
  for (const Case& c : cases) {
    ASSERT_TRUE(language.SetLanguage(c.index));
    EXPECT_EQ(QLocale().language(), c.locale);
    FileDialogTexts shown;
    QString date;
    QString dateInTheLanguage;
    // A zero timer fires inside the dialog's modal loop, since chooseImportFile does not return
    // until the dialog closes.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      shown.filters = dialog->nameFilters();
      if (const auto* lookIn = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel")))
        shown.lookIn = lookIn->text();
      // Points the dialog at the test folder so its model loads the macros folder's row.
      dialog->setDirectory(folder_.path());
      const auto* files = dialog->findChild<QFileSystemModel*>();
      ASSERT_NE(files, nullptr);
      // The folder's row comes from the model's own thread.
      EXPECT_TRUE(QTest::qWaitFor(
          [&] { return files->index(folder).isValid() && !files->type(files->index(folder)).isEmpty(); },
          15000));
      shown.folderType = files->type(files->index(folder));
      // Column 3 of QFileSystemModel is the modified date.
      const QModelIndex dateCell = files->index(folder).siblingAtColumn(3);
      // What the list shows: through the dialog's proxy when it has one.
      const QAbstractProxyModel* shownFiles = dialog->proxyModel();
      date = (shownFiles != nullptr ? shownFiles->mapFromSource(dateCell) : dateCell).data().toString();
      // The expected date is the same time formatted by the chosen language's locale in short
      // form.
      dateInTheLanguage = QLocale(c.locale).toString(files->lastModified(dateCell), QLocale::ShortFormat);
      dialog->reject();
    });
    // Rejecting the dialog makes chooseImportFile return an empty name.
    EXPECT_TRUE(DesktopMacroDialogs().chooseImportFile(nullptr).isEmpty());
    EXPECT_EQ(shown.filters, c.texts.filters);
    EXPECT_EQ(shown.lookIn, c.texts.lookIn);
    EXPECT_EQ(shown.folderType, c.texts.folderType);
    // The list's dates follow the language, not the system's locale.
    EXPECT_FALSE(date.isEmpty());
    EXPECT_EQ(date, dateInTheLanguage);
  }
}

TEST_F(LanguageTest, EmptyOrMissingListKeepsTheTexts) {
  // Both an empty list and text that is not JSON must leave the texts and the settings as they
  // were.
  for (const char* text : {R"({"Language": []})", "not json"}) {
    LanguageSwitch language(WriteList(text), settings_);
    EXPECT_EQ(language.GetLanguageIndex(), 0);
    const QString before = CResourceManager::Instance().Text(QStringLiteral("nodevice_ok_text"));
    // Index 0 is accepted even with no entries, but no id is stored and the shown texts stay
    // unchanged.
    EXPECT_TRUE(language.SetLanguage(0));
    EXPECT_EQ(language.Current(), 0);
    EXPECT_EQ(CResourceManager::Instance().Text(QStringLiteral("nodevice_ok_text")), before);
    EXPECT_FALSE(settings_.GetLanguageId().has_value());
  }
}

}  // namespace
}  // namespace nimbel
