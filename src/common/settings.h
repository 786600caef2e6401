#pragma once
// The per-user settings store: application, section, key -> text.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace vlx {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::optional<std::string> Get(std::string_view app, std::string_view section,
                                         std::string_view key) const = 0;
  virtual void Save(std::string_view app, std::string_view section, std::string_view key,
                    std::string_view value) = 0;
  virtual void Delete(std::string_view app, std::string_view section, std::string_view key) = 0;

  std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                         std::string_view defaultValue = {}) const {
    auto v = Get(app, section, key);
    return v ? *v : std::string(defaultValue);
  }

  // Numbers are stored in one form whatever the user's locale: C syntax, a point for the
  // decimal ("0.14"), so that a change of locale between two runs reads them back.
  void SaveNumber(std::string_view app, std::string_view section, std::string_view key,
                  double value, int significantDigits = 15);
  // A stored number: C syntax, a decimal comma, or the current locale's form (values written
  // by earlier runs).  Missing gives the default; a value none of them reads also gives the
  // default, after one message that names the setting, so that no stored text stops a start.
  double GetNumber(std::string_view app, std::string_view section, std::string_view key,
                   double defaultValue) const;
};

// The stored form of a number (see SaveNumber); nullopt when the text is none of the read forms.
std::string SettingNumberText(double value, int significantDigits = 15);
std::optional<double> ReadSettingNumber(std::string_view text);

// Settings kept in memory: tests, and the command-line front end.  Names ignore letter case.
class InMemorySettings : public SettingsStore {
 public:
  std::optional<std::string> Get(std::string_view app, std::string_view section,
                                 std::string_view key) const override;
  void Save(std::string_view app, std::string_view section, std::string_view key,
            std::string_view value) override;
  void Delete(std::string_view app, std::string_view section, std::string_view key) override;

 private:
  using Key = std::tuple<std::string, std::string, std::string>;
  static Key MakeKey(std::string_view app, std::string_view section, std::string_view key);
  std::map<Key, std::string> values_;
};

void SetSettingsStore(SettingsStore* store);
SettingsStore& GetSettingsStore();

}  // namespace vlx
