// The language files: choice, reading and first-run set-up.
#include "settings/language_file.h"

#include <cstdlib>
#include <system_error>

#include "settings/shipped_language.h"
#include "settings/text.h"
#include "settings/text_file.h"

namespace pelrin {

// Passes the name straight to getenv; this is the default EnvironmentLookup.
const char* ProcessEnvironment(const char* name) { return std::getenv(name); }

// Compares names exactly, returning the first shipped file that matches or nullopt when none does.
std::optional<std::string_view> ShippedLanguage(std::string_view name) {
  for (const auto& file : ShippedLanguageFiles()) {
    if (file.name == name) return file.bytes;
  }
  return std::nullopt;
}

std::string ChooseLanguageFile(const std::optional<std::string>& settingFileBytes) {
  if (settingFileBytes) {
    const auto lines = SplitUtf16Lines(*settingFileBytes);
    // Only the first two lines count. The key on the second line is not checked, so "Foo=EN" also
    // chooses English, while "en" does not.
    if (lines.size() >= 2 && lines[0] == u"[ChangeLanguage]") {
      const auto choice = SplitKeyValue(lines[1], {.allowEmptyValue = true});
      if (choice && choice->value == u"EN") {
        return kEnglishLanguageFileName;
      }
    }
  }
  return kOtherLanguageFileName;
}

Status ReadLanguageFile(std::string_view bytes, LanguageTable& table) {
  const auto lines = SplitUtf16Lines(bytes);
  if (lines.empty() || lines[0] != u"[Setting]") {
    return Status::Failure(FailureKind::kDamaged, {}, "the first line is not [Setting]", 1);
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto entry = SplitKeyValue(lines[i], {});
    if (!entry) return Status::Failure(FailureKind::kDamaged, {}, "no key and value", static_cast<int>(i + 1));
    const long long index = ParseLeadingInteger(entry->key, 10);
    // Out-of-range indexes are skipped without failing. A later line with an index already seen
    // replaces the earlier text.
    if (index < 0 || index >= kLanguageEntryCount) continue;
    table.Set(static_cast<int>(index), std::u16string(entry->value));
  }
  return Status::Ok();
}

Status LoadLanguage(const std::filesystem::path& configFolder, LanguageTable& table) {
  // The table is cleared first, so after a failure it holds only what this file stored, never
  // texts from a language loaded earlier.
  table.Clear();
  // A missing or unreadable LanSetting.ini chooses the default file, as an empty one does.
  const Result<std::string> setting = ReadFileBytes(configFolder / kLanguageSettingFileName, kMaxSettingsFileBytes);
  // A failed read of the setting file becomes nullopt, which chooses Lan.txt.
  const std::string name = ChooseLanguageFile(setting ? std::optional<std::string>(*setting) : std::nullopt);
  const Result<std::string> bytes = ReadFileBytes(configFolder / name, kMaxLanguageFileBytes);
  if (!bytes) return bytes.status();
  Status read = ReadLanguageFile(*bytes, table);
  // The language file's path is attached on success too, so any message names the file that was
  // read.
  read.file = configFolder / name;
  return read;
}

// Entry 0 must match the Chinese name exactly.
bool LanguageIsChinese(const LanguageTable& table) { return table.Entry(0) == u"中文"; }

std::u16string LanguageCodeForLocale(const EnvironmentLookup& environment) {
  // The first variable that is set and not empty decides. LANGUAGE=zh_TW:en gives "CN" because
  // only the first two characters are compared, and an empty LANGUAGE passes the choice on to
  // LC_ALL.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = environment(name);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view locale(value);
    return locale.substr(0, 2) == "zh" ? u"CN" : u"EN";
  }
  return u"EN";
}

Status InstallLanguageFiles(const std::filesystem::path& configFolder, const EnvironmentLookup& environment) {
  // `first` starts as Ok, and `note` keeps only the first failure. Later writes still run, and
  // their failures are dropped.
  Status first = Status::Ok(configFolder);
  auto note = [&first](Status result) {
    if (!result && first) first = std::move(result);
  };
  std::error_code error;
  for (const auto& file : ShippedLanguageFiles()) {
    const auto path = configFolder / file.name;
    // A file is written only when exists reports it absent without an error; when its presence
    // cannot be found out, it is left alone.
    if (!std::filesystem::exists(path, error) && !error) note(WriteFileAtomically(path, file.bytes));
  }
  const auto setting = configFolder / kLanguageSettingFileName;
  if (!std::filesystem::exists(setting, error) && !error) {
    note(WriteUtf16LinesFile(setting, {u"[ChangeLanguage]", u"Language=" + LanguageCodeForLocale(environment)}));
  }
  return first;
}

}  // namespace pelrin
