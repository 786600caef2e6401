#include "settings.h"

#include "text.h"

namespace vlx {

InMemorySettings::Key InMemorySettings::MakeKey(std::string_view app, std::string_view section,
                                                std::string_view key) {
  return {FoldCase(app), FoldCase(section), FoldCase(key)};
}

std::optional<std::string> InMemorySettings::Get(std::string_view app, std::string_view section,
                                                 std::string_view key) const {
  auto it = values_.find(MakeKey(app, section, key));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void InMemorySettings::Save(std::string_view app, std::string_view section, std::string_view key,
                            std::string_view value) {
  values_[MakeKey(app, section, key)] = std::string(value);
}

void InMemorySettings::Delete(std::string_view app, std::string_view section,
                              std::string_view key) {
  values_.erase(MakeKey(app, section, key));
}

namespace {
InMemorySettings gDefaultSettings;
SettingsStore* gSettings = nullptr;
}  // namespace

void SetSettingsStore(SettingsStore* store) { gSettings = store; }
SettingsStore& GetSettingsStore() { return gSettings ? *gSettings : gDefaultSettings; }

}  // namespace vlx
