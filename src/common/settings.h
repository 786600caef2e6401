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
};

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
