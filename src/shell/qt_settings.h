#pragma once
// The per-user settings store on QSettings: one INI file per application name in the user's
// configuration folder ("Veltrix (1999).ini"), sections and keys as the program names them.
#include <QString>

#include "common/settings.h"

namespace vlx::shell {

class QtSettingsStore : public SettingsStore {
 public:
  explicit QtSettingsStore(QString folder = DefaultFolder());

  // <user config folder>/Veltrix (XDG_CONFIG_HOME is honoured).
  static QString DefaultFolder();
  // The INI file that holds the settings of one application name.
  QString FileFor(std::string_view app) const;

  std::optional<std::string> Get(std::string_view app, std::string_view section,
                                 std::string_view key) const override;
  void Save(std::string_view app, std::string_view section, std::string_view key,
            std::string_view value) override;
  void Delete(std::string_view app, std::string_view section, std::string_view key) override;

 private:
  QString folder_;
};

}  // namespace vlx::shell
