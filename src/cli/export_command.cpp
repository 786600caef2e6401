#include "cli/export_command.h"

#include <sys/stat.h>

#include <csignal>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "calc/tax_year_rules.h"
#include "cli/commands.h"
#include "export/benefits_export.h"
#include "export/held_output.h"
#include "common/failure.h"
#include "common/interaction.h"

namespace vlx::exporting {
namespace {

// Standard output opened on the database file itself (`>> Vlx1999.mdb`): the text would be
// written into the user's data.
bool IsTheDatabase(int fd, const std::string& databasePath) {
  struct stat target {}, database {};
  return ::fstat(fd, &target) == 0 && ::stat(databasePath.c_str(), &database) == 0 &&
         target.st_dev == database.st_dev && target.st_ino == database.st_ino;
}

}  // namespace

int RunBenefits(const std::vector<std::string>& args, const std::string& databasePath, std::ostream& out,
                std::ostream& err, const std::function<bool()>& prepare) {
  auto usage = [&err](const std::string& problem) { return cli::Usage(err, "benefits", problem); };
  std::optional<std::int32_t> company;
  std::string format = "json";
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if ((a == "--company" || a == "--format") && i + 1 >= args.size()) return usage(a + " needs a value");
    if (a == "--company") {
      const std::string& v = args[++i];
      company = cli::ParseNumber(v);
      if (!company) return usage("--company takes a company number, not '" + v + "'");
    } else if (a == "--format") {
      format = args[++i];
      if (format != "json" && format != "csv") return usage("--format is json or csv, not '" + format + "'");
    } else {
      return usage("unknown argument '" + a + "'");
    }
  }
  if (prepare && !prepare()) return cli::kFailed;
  // Every failure met while reading or computing is collected: one figure that could not be
  // computed makes the whole export fail, and nothing is written, rather than a 0 in its place.
  FailureCollector failures;
  // Past a file size limit the held text's file fails with its reason instead of killing the
  // program.
  std::signal(SIGXFSZ, SIG_IGN);
  HeldOutput held;
  std::ostream text(&held);
  try {
    if (const int fd = OutputDescriptor(out); fd >= 0 && IsTheDatabase(fd, databasePath))
      throw Failure(err::kPathFileAccess, "Standard output is the database '" + databasePath +
                                              "' itself: the benefits would be written into it.");
    const std::size_t written =
        ExportBenefits(databasePath, company, format == "csv" ? Format::Csv : Format::Json, text);
    if (company && written == 0)
      throw Failure(3021, "There is no company number " + std::to_string(*company) + ".");
    if (held.FirstFailure()) throw *held.FirstFailure();
  } catch (const calc::TaxYearsError& e) {
    failures.reports = {e.what()};
  } catch (const std::exception& e) {
    // A file that cannot be read says so alone, as when nothing had been computed before it.
    failures.reports.clear();
    failures.Report(ToFailure(e), "", "");
  }
  if (!failures.reports.empty()) {
    failures.WriteTo(err);
    err << "veltrix: no benefits were written.\n";
    return 1;
  }
  try {
    held.WriteTo(out);
  } catch (const Failure& f) {
    failures.Report(f, "", "");
    failures.WriteTo(err);
    err << "veltrix: no benefits were written.\n";
    return 1;
  }
  out.flush();
  if (out) return 0;
  // Standard output itself failed (a full disk, a closed pipe): the status alone would not say why.
  err << "veltrix: the benefits could not all be written to standard output.\n";
  return 1;
}

}  // namespace vlx::exporting
