#include "shell/program_files.h"

#include <unistd.h>

#include <filesystem>

#include "calc/province.h"
#include "common/interaction.h"

namespace vlx::shell {

std::string LocateProvIni(const std::string& dataFolder, const std::string& programFolder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const std::string& folder : {dataFolder, programFolder})
    if (!folder.empty() && fs::is_regular_file(fs::path(folder) / "PROV.INI", ec)) {
      calc::SetProvIniQuietWhenMissing(false);
      return folder;
    }
  std::string looked = (fs::path(dataFolder) / "PROV.INI").string();
  if (programFolder != dataFolder) looked += " and " + (fs::path(programFolder) / "PROV.INI").string();
  MsgBox("The province settings file PROV.INI was not found (looked for " + looked +
             ").  GST, HST and PST rates read as 0 until it is in place.",
         Buttons::OK, Icon::Exclamation);
  calc::SetProvIniQuietWhenMissing(true);
  return programFolder.empty() ? dataFolder : programFolder;
}

bool WarnIfReadOnly(const std::string& dbFile) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(dbFile, ec)) return false;  // a new file is created where we may write
  std::string folder = fs::path(dbFile).parent_path().string();
  if (folder.empty()) folder = ".";
  bool fileWritable = ::access(dbFile.c_str(), W_OK) == 0;
  bool folderWritable = ::access(folder.c_str(), W_OK) == 0;
  if (fileWritable && folderWritable) return false;
  MsgBox("The database file " + dbFile + " is read-only" +
             (fileWritable ? " (its folder may not be written)" : "") +
             ".  You can look at the records, but changes cannot be saved.",
         Buttons::OK, Icon::Exclamation);
  return true;
}

}  // namespace vlx::shell
