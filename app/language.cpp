/*
 * Reads the language list from a JSON file and applies one entry to the whole interface. Applying
 * sets the resource manager's texts and font table, Qt's default locale, Qt's own catalogue for
 * that locale plus a fill-in translator for the texts Qt lacks, and stores the entry's id in the
 * settings file. Languages are addressed by their position in the list, which is read afresh at
 * each use.
 */
#include "app/language.h"

#include <json/value.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <algorithm>
#include <array>

#include "platform/settings_file.h"
#include "profiles/json_file.h"
#include "ui/fonts.h"
#include "ui/resource_manager.h"

namespace nimbel {
namespace {

constexpr const char* kLanguageArray = "Language";
constexpr const char* kIdKey = "Language_ID";
constexpr const char* kNameKey = "Language_name";
constexpr const char* kFileKey = "Language_file";
constexpr const char* kTextKey = "Language_text";
// Qt's catalogue of its own texts: qtbase_zh_CN.qm and so on.
constexpr const char* kToolkitTextsFile = "qtbase";

// Texts the file dialog shows that Qt's catalogues lack in some languages (a folder's type is "Folder"
// in Simplified Chinese too): each is looked up by a language text id instead.
struct ToolkitFillIn {
  const char* context;
  const char* source;
  const char* textId;
};
constexpr std::array<ToolkitFillIn, 1> kToolkitFillIns{{
    {"QAbstractFileIconProvider", "Folder", "file_type_folder_text"},
}};

class ToolkitFillIns : public QTranslator {
 public:
  // Reports itself non-empty: it loads no catalogue, and an unloaded QTranslator reports itself
  // empty.
  bool isEmpty() const override { return false; }

  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    for (const ToolkitFillIn& text : kToolkitFillIns) {
      if (qstrcmp(context, text.context) == 0 && qstrcmp(source, text.source) == 0)
        return CResourceManager::Instance().Text(QLatin1String(text.textId));
    }
    // An empty result means no translation here, and Qt moves on to other translators or the
    // source text.
    return QString();
  }
};

QString StringMember(const Json::Value& entry, const char* key) {
  const Json::Value& value = entry[key];
  // An absent or non-string member gives an empty string.
  return value.isString() ? QString::fromStdString(value.asString()) : QString();
}

}  // namespace

std::vector<LanguageEntry> ReadLanguageList(const std::string& path) {
  const Json::Value document = ReadJsonFile(path);
  std::vector<LanguageEntry> languages;
  // A file that is not an object with a "Language" array gives an empty list.
  if (!document.isObject() || !document[kLanguageArray].isArray()) return languages;
  for (const Json::Value& entry : document[kLanguageArray]) {
    if (!entry.isObject()) continue;
    const Json::Value& id = entry[kIdKey];
    // An entry without an integer id gets id 0. When entries share an id, LanguageIndexForId picks
    // the first of them.
    languages.push_back({id.isInt() ? id.asInt() : 0, StringMember(entry, kNameKey),
                         StringMember(entry, kFileKey), StringMember(entry, kTextKey)});
  }
  return languages;
}

// With ids {1, 2, 5}, a stored 5 gives index 2, and a stored 7 gives 0, the first entry.
int LanguageIndexForId(std::span<const LanguageEntry> languages, std::optional<int> storedId) {
  if (!storedId) return 0;
  const auto found = std::find_if(languages.begin(), languages.end(),
                                  [&storedId](const LanguageEntry& entry) { return entry.id == *storedId; });
  return found == languages.end() ? 0 : static_cast<int>(found - languages.begin());
}

LanguageSwitch::LanguageSwitch(std::string listPath, SettingsFile& settings)
    : listPath_(std::move(listPath)), settings_(settings) {}

int LanguageSwitch::GetLanguageIndex() const {
  return LanguageIndexForId(ReadLanguageList(listPath_), settings_.GetLanguageId());
}

bool LanguageSwitch::SetLanguage(int index) {
  // current_ starts at kNone, so the first call applies any index except -1.
  if (index == current_) return false;
  ApplyFontTable(QString::fromLatin1(kSkinFontFace));
  // Recorded before the range check, so an index beyond the list becomes current too, and asking
  // for it again returns false.
  current_ = index;
  const std::vector<LanguageEntry> languages = ReadLanguageList(listPath_);
  if (index < 0 || static_cast<std::size_t>(index) >= languages.size()) return true;
  const LanguageEntry& entry = languages[static_cast<std::size_t>(index)];
  CResourceManager& resources = CResourceManager::Instance();
  resources.SetLanguage(entry.name);
  resources.LoadLanguage(entry.file);
  // Dates, numbers and file types that Qt formats follow the language too.
  QLocale::setDefault(QLocale(entry.name));
  LoadToolkitTexts(entry.name);
  settings_.SetLanguageId(entry.id);
  return true;
}

void LanguageSwitch::LoadToolkitTexts(const QString& locale) {
  // The old catalogue leaves Qt's list before its object is replaced, and so deleted, below.
  if (toolkitTexts_ != nullptr) QCoreApplication::removeTranslator(toolkitTexts_.get());
  if (toolkitFillIns_ == nullptr) {
    // Installed first, so Qt's catalogues, installed after it, are asked before it.
    toolkitFillIns_ = std::make_unique<ToolkitFillIns>();
    QCoreApplication::installTranslator(toolkitFillIns_.get());
  }
  toolkitTexts_ = std::make_unique<QTranslator>();
  // Looks for qtbase_<locale>.qm in Qt's translations folder. When none loads, the new translator
  // is kept but not installed, and the next switch's removeTranslator finds nothing to remove.
  if (toolkitTexts_->load(QLocale(locale), QString::fromLatin1(kToolkitTextsFile), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(toolkitTexts_.get());
  }
}

}  // namespace nimbel
