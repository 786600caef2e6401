#include "report_cli/report_cli.h"

#include <unistd.h>

#include <csignal>

#include <QApplication>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "app_state/years_in_force.h"
#include "calc/per_km_rates.h"
#include "calc/province.h"
#include "calc/tax_years.h"
#include "common/failure.h"
#include "common/functions.h"
#include "common/interaction.h"
#include "common/locale.h"
#include "common/program_locator.h"
#include "common/settings.h"
#include "common/text.h"
#include "database/engine.h"
#include "database/app_files.h"
#include "export/benefits_export.h"
#include "cli/commands.h"
#include "cli/export_command.h"
#include "reports/company_report.h"
#include "reports/employee_report.h"
#include "print_qt/painter_target.h"
#include "print/print.h"
#include "run/report_registry.h"
#include "run/report_run.h"
#include "shell/qt_settings.h"

namespace vlx::reports {
namespace {

namespace fs = std::filesystem;

PrintTarget* gOverride = nullptr;

// Messages of a run go to standard error after the company being printed, if any; questions
// are answered Yes.
StreamPrompter::Lead CompanyLead(const std::string& company) {
  return [&company](const MessageRequest&) { return "veltrix: " + (company.empty() ? "" : company + ": "); };
}

Answer AnswerYes(const MessageRequest& r) {
  return r.buttons == Buttons::YesNo || r.buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::OK;
}

// Failures reported anywhere during a command (a report, the selection, the PDF writer) are
// collected so that the command fails and leaves no file; a file that is not a database is
// pointed at the window's repair.
std::string RepairHint(const Failure& f) {
  if (f.number() == db::engine::kNotADatabase && f.description().find("Database Repair") == std::string::npos)
    return "  Run Database Repair in Veltrix (File menu).";
  return {};
}

struct Options {
  std::optional<std::int32_t> company;  // nullopt: all
  std::optional<std::int32_t> employee;
  RunChoices run;
  std::string pdf, outDir;
  // --year as given: the years it may name are the database's, known once it is open.
  std::optional<std::string> year;
};

// The options of "report" followed by a value.
const std::vector<std::string> kValued = {"--company", "--year", "--reports", "--employee", "--quebec",
                                          "--sort",    "--prov", "--dept",    "--pdf",      "--out-dir"};

// Reads the arguments of "report"; an empty text when they are good, else the problem.
std::string ParseReport(const std::vector<std::string>& args, Options& o) {
  bool companyGiven = false, detail = false, entry = false, reportsGiven = false;
  bool electionForms = false, blank = false, quebecGiven = false;
  selection::Choices& c = o.run.selection;  // the window's first-use defaults
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    std::optional<std::string> v;
    const bool valued = std::find(kValued.begin(), kValued.end(), a) != kValued.end();
    if (valued && !(v = value())) return a + " needs a value";
    if (a == "--company") {
      companyGiven = true;
      if (*v == "all") o.company.reset();
      else if (auto n = cli::ParseNumber(*v)) o.company = *n;
      else return "--company takes a company number or 'all', not '" + *v + "'";
    } else if (a == "--year") {
      o.year = *v;
    } else if (a == "--reports") {
      reportsGiven = true;
      o.run.reports = {};
      std::stringstream list(*v);
      std::string item;
      static const std::map<std::string, bool ReportsToPrint::*> kNames = {
          {"summary", &ReportsToPrint::summary}, {"list", &ReportsToPrint::list},
          {"payperiod", &ReportsToPrint::payPeriod}, {"gst", &ReportsToPrint::gst},
          {"qst", &ReportsToPrint::qst}};
      while (std::getline(list, item, ',')) {
        auto f = kNames.find(item);
        if (f == kNames.end()) return "--reports takes summary, list, payperiod, gst, qst, not '" + item + "'";
        o.run.reports.*(f->second) = true;
      }
    } else if (a == "--detail") {
      detail = true;
    } else if (a == "--entry-form") {
      entry = true;
    } else if (a == "--employee") {
      auto n = cli::ParseNumber(*v);
      if (!n) return "--employee takes an employee number, not '" + *v + "'";
      o.employee = *n;
    } else if (a == "--quebec") {
      quebecGiven = true;
      if (*v == "both") o.run.quebec = QuebecChoice::Both;
      else if (*v == "federal") o.run.quebec = QuebecChoice::FederalOnly;
      else if (*v == "quebec") o.run.quebec = QuebecChoice::QuebecOnly;
      else return "--quebec is both, federal or quebec, not '" + *v + "'";
    } else if (a == "--election-forms") {
      electionForms = true;
    } else if (a == "--blank") {
      blank = true;
    } else if (a == "--combined") {
      c.combine = true;
    } else if (a == "--sort") {
      if (*v == "name") c.sort = selection::SortOrder::Name;
      else if (*v == "file") c.sort = selection::SortOrder::FileNumber;
      else if (*v == "prov") c.sort = selection::SortOrder::ProvinceName;
      else if (*v == "dept") c.sort = selection::SortOrder::DepartmentName;
      else return "--sort is name, file, prov or dept, not '" + *v + "'";
    } else if (a == "--prov") {
      const std::string code = UpperCase(*v);
      const auto& list = calc::ProvinceList();
      if (std::find(list.begin(), list.end(), code) == list.end()) {
        std::string codes;
        for (const std::string& p : list) codes += (codes.empty() ? "" : ", ") + p;
        return "--prov takes a province code (" + codes + "), not '" + *v + "'";
      }
      c.selectProvince = true;
      c.province = code;
    } else if (a == "--dept") {
      // The window's box takes six characters, turned to upper case as they are typed.
      if (CharCount(*v) > 6) return "--dept takes at most 6 characters, not '" + *v + "'";
      c.enterDepartment = true;
      c.department = UpperCase(*v);
    } else if (a == "--pdf") {
      o.pdf = *v;
    } else if (a == "--out-dir") {
      o.outDir = *v;
    } else {
      return "unknown argument '" + a + "'";
    }
  }
  if (!companyGiven) return "report needs --company NUMBER or --company all";
  if (o.pdf.empty() == o.outDir.empty()) return "report needs either --pdf FILE or --out-dir DIR";
  if (int(reportsGiven) + int(detail) + int(entry) != 1)
    return "report needs one of --reports LIST, --detail or --entry-form";
  if (reportsGiven && !o.run.reports.Any())
    return "--reports names no report";
  if (o.employee && !(detail || entry)) return "--employee goes with --detail or --entry-form";
  if (o.employee && !o.company) return "--employee needs the number of its company, not --company all";
  if (quebecGiven && !detail) return "--quebec goes with --detail";
  if (electionForms && !detail) return "--election-forms goes with --detail";
  if (blank && !entry) return "--blank goes with --entry-form";
  o.run.mode = detail ? RunMode::EmployeeDetail : entry ? RunMode::DataEntryForm : RunMode::CompanyReports;
  o.run.electionForms = electionForms;
  o.run.blankForm = blank;
  c.singleEmployee = o.employee.has_value();
  if (o.run.mode == RunMode::DataEntryForm) o.run.quebec = QuebecChoice::FederalOnly;
  return {};
}

struct CompanyInfo {
  std::int32_t number = 0;
  std::string fileNumber, name, prov;
  long employees = 0;
};

// The companies in the main window's order (Name1), with their counts of employees.
std::vector<CompanyInfo> ListCompanies(db::Database& db, std::optional<std::int32_t> only) {
  std::string sql =
      "SELECT Company.CompanyNumber AS Number, Company.FileNumber AS FileNumber, Company.Name1 AS Name1, "
      "Company.Prov AS Prov, (SELECT COUNT(*) FROM Employee WHERE Employee.CompanyNumber = "
      "Company.CompanyNumber) AS Employees FROM Company";
  db::Params params;
  if (only) {
    sql += " WHERE Company.CompanyNumber = ?";
    params.push_back(FieldValue(*only));
  }
  // A company without a name first, as the window lists it (a server would put it last).
  sql += " ORDER BY Company.Name1 COLLATE VLX_NAMES NULLS FIRST, Company.CompanyNumber";
  auto s = db.OpenSnapshot(sql, params);
  std::vector<CompanyInfo> list;
  if (s.RecordCount() > 0)
    for (s.MoveFirst(); !s.Eof(); s.MoveNext())
    list.push_back({CLngX(s.Field("Number")), CStrX(s.Field("FileNumber")), CStrX(s.Field("Name1")),
                    CStrX(s.Field("Prov")), CLngX(s.Field("Employees"))});
  return list;
}

// A QApplication on the offscreen platform for the fonts and the PDF writer, unless one exists.
std::unique_ptr<QApplication> MakeApplication() {
  if (QCoreApplication::instance()) return nullptr;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "veltrix";
  static char* argv[] = {name, nullptr};
  auto app = std::make_unique<QApplication>(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  return app;
}

// A company in messages: its number (the only thing two companies never share) and its names.
std::string Label(const CompanyInfo& c) {
  std::string names = Trim(c.fileNumber);
  const std::string name = Trim(c.name);
  if (!name.empty()) names += (names.empty() ? "" : " ") + name;
  return "company " + std::to_string(c.number) + (names.empty() ? "" : " (" + names + ")");
}

// The PDF name of a company in a batch: its own, or, when another company of the batch already
// has that name (letter case ignored, as some file systems do), with its number added.
std::string UniqueFileName(const CompanyInfo& c, std::set<std::string>& used) {
  const std::string natural = CompanyFileName(c.fileNumber, c.name);
  const std::string stem = natural.substr(0, natural.size() - 4);
  std::string name = natural;
  for (int k = 1; !used.insert(FoldCase(name)).second; ++k)
    name = stem + " (" + std::to_string(c.number) + (k > 1 ? "-" + std::to_string(k) : "") + ").pdf";
  return name;
}

// The lines of progress: only on a terminal.
class Progress {
 public:
  Progress(std::ostream& err, std::size_t total) : err_(err), total_(total), on_(::isatty(2) && total > 1) {}
  void Done(std::size_t n) {
    if (!on_) return;
    err_ << "\rveltrix: companies done " << n << " of " << total_ << std::flush;
    open_ = true;
  }
  // Ends the progress line before other lines.
  void Break() {
    if (open_) err_ << "\n";
    open_ = false;
  }
  ~Progress() { Break(); }

 private:
  std::ostream& err_;
  std::size_t total_;
  bool on_;
  bool open_ = false;
};

// The user's settings as the window reads them at start-up: PROV.INI beside the data or the
// program and the per-km rates of the settings store.
void ReadSettings(const std::string& databasePath) {
  std::string dataFolder = db::DataFolderOf(databasePath);
  calc::SetProvIniFolder(calc::LocateProvIni(dataFolder.empty() ? "." : dataFolder, RunningProgramFolder()));
  calc::ProvSetup();
  calc::SetConstants();
  calc::ReadConstants();
}

// The file's taxation years put in force; a year without rules is said on its own line.
void PutFileYearsInForce(db::Database& db, const std::string& databasePath, FailureCollector& failures) {
  try {
    app::PutYearsInForce(db, db::DataFolderOf(databasePath));
  } catch (const calc::TaxYearsError& e) {
    failures.reports.push_back(e.what());
    throw;
  }
}

int Companies(const std::string& databasePath, std::ostream& out, std::ostream& err) {
  FailureCollector failures(RepairHint);
  std::ostringstream text;
  try {
    auto db = exporting::OpenForReading(databasePath);
    PutFileYearsInForce(*db, databasePath, failures);
    // One line per company whatever the texts hold (another program may have stored a tab, a
    // line break or a terminal escape in a name): each such character shows as a blank.
    auto cell = [](std::string s) {
      ReplaceControlChars(s);
      return s;
    };
    for (const CompanyInfo& c : ListCompanies(*db, std::nullopt))
      text << c.number << '\t' << cell(c.fileNumber) << '\t' << cell(c.name) << '\t' << cell(c.prov)
           << '\t' << c.employees << '\n';
  } catch (const calc::TaxYearsError&) {
  } catch (const std::exception& e) {
    failures.Report(ToFailure(e), "", "");
  }
  if (!failures.reports.empty()) {
    failures.WriteTo(err);
    return 1;
  }
  out << text.str() << std::flush;
  return out ? 0 : 1;
}

// --year against the years in force: the problem, or empty once the choice is set.
std::string ChooseYear(Options& o) {
  if (!o.year) return {};
  const std::string cur = std::to_string(calc::CurrentYear()), plan = std::to_string(calc::PlanningYear());
  if (*o.year != cur && *o.year != plan) return "--year is " + cur + " or " + plan + ", not '" + *o.year + "'";
  o.run.selection.currentYear = *o.year == cur;
  o.run.selection.planningYear = *o.year == plan;
  return {};
}

int Report(Options& o, const std::string& databasePath, std::ostream& err) {
  auto app = MakeApplication();
  RegisterCompanyReports();
  RegisterEmployeeReports();
  FailureCollector failures(RepairHint);
  std::string context;  // the company being printed
  StreamPrompter prompter(err, CompanyLead(context), AnswerYes);
  ScopedInteraction installed(&prompter, nullptr);
  auto fail = [&](const std::string& why) {
    if (!why.empty()) err << "veltrix: " << why << "\n";
    failures.WriteTo(err);
    err << "veltrix: no report was written.\n";
    return 1;
  };
  std::unique_ptr<db::Database> db;
  std::vector<CompanyInfo> companies;
  try {
    ReadSettings(databasePath);
    // The window goes on with rates of 0 after saying so; a batch would print wrong GST/HST
    // and QST figures unattended, so it stops here (the message above names both places).
    if (!fs::is_regular_file(calc::ProvIniPath())) return fail("");
    db = exporting::OpenForReading(databasePath);
    PutFileYearsInForce(*db, databasePath, failures);
    db->AllowTemporaryTables();  // the run's own CVehicle
    companies = ListCompanies(*db, o.company);
  } catch (const calc::TaxYearsError&) {
  } catch (const std::exception& e) {
    failures.Report(ToFailure(e), "", "");
  }
  if (!failures.reports.empty()) return fail("");
  if (std::string problem = ChooseYear(o); !problem.empty()) return cli::Usage(err, "report", problem);
  if (o.company && companies.empty())
    return fail("there is no company number " + std::to_string(*o.company) + ".");
  if (companies.empty()) return fail("the database has no company.");
  if (!o.outDir.empty()) {
    std::error_code ec;
    if (!fs::exists(o.outDir, ec) && !fs::create_directories(o.outDir, ec) && ec)
      return fail("Cannot make the folder '" + o.outDir + "': " + ec.message() + ".");
    if (!fs::is_directory(o.outDir, ec)) return fail("'" + o.outDir + "' is not a folder.");
  }

  // One file for all, or one per company.  A file that may not be written is refused before
  // anything is drawn for it.
  // A failing report ends no document of the run's files.
  auto openPdf = [&](const std::string& path) {
    auto pdf = std::make_unique<PdfTarget>(QString::fromStdString(path));
    pdf->KeepDocumentOpen(true);
    try {
      if (!gOverride) pdf->Open();
    } catch (const std::exception& e) {
      failures.Report(ToFailure(e), "", "");
    }
    return pdf;
  };
  std::unique_ptr<PdfTarget> single;
  if (!o.pdf.empty()) {
    single = openPdf(o.pdf);
    if (!failures.reports.empty()) return fail("");
  }
  std::set<std::string> usedNames;
  std::vector<std::string> failed;  // the companies with a failure, in the run's order
  std::size_t written = 0;
  bool anyDrawn = false;
  Progress progress(err, companies.size());
  std::size_t done = 0;

  // A file that cannot be written ends its run at once.
  struct CliHost final : RunHost {
    PainterTarget* file = nullptr;
    bool CancelRow() override { return file && file->OutputFailed(); }
    bool StopRequested() override { return file && file->OutputFailed(); }
  } host;
  for (const CompanyInfo& info : companies) {
    context = info.fileNumber.empty() ? info.name : info.fileNumber + " " + info.name;
    const std::size_t before = failures.reports.size();
    std::unique_ptr<PdfTarget> own;
    if (!single) {
      own = openPdf((fs::path(o.outDir) / UniqueFileName(info, usedNames)).string());
    }
    PdfTarget& file = single ? *single : *own;
    RunOutcome outcome = RunOutcome::NotRun;
    if (failures.reports.size() == before) try {
      auto company = db->OpenSnapshot("SELECT * FROM Company WHERE CompanyNumber = ?", {FieldValue(info.number)});
      RunChoices run = o.run;
      bool quebecInScope = false;
      if (o.employee) {
        auto e = db->OpenSnapshot("SELECT Prov FROM Employee WHERE CompanyNumber = ? AND EmployeeNumber = ?",
                                  {FieldValue(info.number), FieldValue(*o.employee)});
        if (e.RecordCount() == 0)
          return fail("company " + std::to_string(info.number) + " has no employee number " +
                      std::to_string(*o.employee) + ".");
        quebecInScope = EqualsNoCase(Trim(CStrX(e.Field("Prov"))), "QC");
      } else {
        quebecInScope = HasQuebecEmployee(*db, info.number);
      }
      // As the window configures itself for the company.
      if (run.mode == RunMode::CompanyReports && !quebecInScope) run.reports.qst = false;
      if (run.mode == RunMode::EmployeeDetail) run.quebec = ConfiguredQuebec(run.quebec, quebecInScope);
      if (run.mode == RunMode::CompanyReports && !run.reports.Any()) {
        err << "veltrix: " << context << ": has no Quebec employee; no QST report.\n";
      } else {
        const selection::Scope scope{info.number, o.employee.value_or(0), &company};
        PrintTarget& target = gOverride ? *gOverride : file;
        host.file = gOverride ? nullptr : &file;
        SetPrintObj(&target);
        SetCancelRequested(false);
        outcome = RunReports(*db, scope, run, target, host);
        // A file per company is one document each, as a run of the window (put in place here,
        // with whatever reports printed); one file for all ends once after the last company.
        if (outcome == RunOutcome::Done && !single) {
          if (gOverride) PrinterEndDoc();
          else own->FinishDocument();
        }
      }
    } catch (const std::exception& e) {
      failures.Report(ToFailure(e), "", "");
    }
    SetPrintObj(nullptr);
    if (outcome == RunOutcome::Done) anyDrawn = true;
    if (own) {
      if (gOverride ? outcome == RunOutcome::Done : own->Written()) ++written;
      own->Abandon();
    }
    // A failing report or file does not stop the other reports and companies: it is listed.
    if (failures.reports.size() > before) {
      progress.Break();
      for (std::size_t i = before; i < failures.reports.size(); ++i)
        err << "veltrix: " << Label(info) << ": " << failures.reports[i] << "\n";
      failures.reports.resize(before);
      failed.push_back(Label(info));
    }
    progress.Done(++done);
    // The one file for all cannot be written any more.
    if (single && single->OutputFailed()) break;
  }
  if (single && anyDrawn) {
    try {
      if (gOverride) {
        SetPrintObj(gOverride);
        PrinterEndDoc();
        SetPrintObj(nullptr);
      } else {
        single->FinishDocument();
      }
    } catch (const std::exception& e) {
      failures.Report(ToFailure(e), "", "");
    }
  }
  if (single) {
    if (gOverride ? anyDrawn : single->Written()) written = 1;
    single->Abandon();
  }
  progress.Break();
  failures.WriteTo(err);
  const bool ok = failed.empty() && failures.reports.empty() && written > 0;
  std::string failedList;
  for (const std::string& f : failed) failedList += (failedList.empty() ? "" : ", ") + f;
  if (!o.outDir.empty() && !o.company) {
    // A batch always says what it did.
    err << "veltrix: "
        << (written == 0 ? std::string("no report was written")
                         : std::to_string(written) + (written == 1 ? " PDF" : " PDFs") + " written in '" + o.outDir + "'")
        << (failed.empty() ? "" : "; failed: " + failedList) << ".\n";
  } else if (written == 0) {
    err << "veltrix: no report was written.\n";
  } else if (!failed.empty()) {
    err << "veltrix: failed: " << failedList << "; the other reports were written.\n";
  }
  return ok ? 0 : 1;
}

}  // namespace

void SetCommandLineOutputOverride(PrintTarget* target) { gOverride = target; }

std::string CompanyFileName(const std::string& fileNumber, const std::string& name) {
  std::string joined = Trim(fileNumber);
  const std::string n = Trim(name);
  if (!n.empty()) joined += (joined.empty() ? "" : " ") + n;
  std::string safe;
  for (unsigned char ch : joined) {
    // Letters of any alphabet (UTF-8 bytes above 127) stay; separators, controls and the
    // characters other systems refuse become '_'.
    const bool keep = ch >= 0x80 || std::isalnum(ch) || std::string_view(" -_.,()&+'").find(char(ch)) != std::string_view::npos;
    const char out = keep ? char(ch) : '_';
    if (out == '_' && !safe.empty() && safe.back() == '_') continue;
    safe += out;
  }
  // No hidden or relative names ("..", ".x"), no trailing dots or blanks.
  while (!safe.empty() && (safe.front() == '.' || safe.front() == ' ')) safe.erase(0, 1);
  while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
  // Room for ".pdf" and a number within the usual 255-byte limit, cut on a character boundary.
  safe = LeftBytes(safe, 200);
  if (safe.empty()) safe = "company";
  return safe + ".pdf";
}

namespace {

// Runs a command with the user's settings store and number and date conventions, as the window
// takes them at start.
template <class Command>
int WithUserSettings(Command&& command) {
  shell::QtSettingsStore settings;
  struct Restore {
    SettingsStore* previous = &GetSettingsStore();
    ~Restore() { SetSettingsStore(previous); }
  } restore;
  SetSettingsStore(&settings);
  struct RestoreLocale {
    Locale previous = CurrentLocale();
    ~RestoreLocale() { SetLocale(previous); }
  } restoreLocale;
  SetLocale(Locale::FromSystem());
  return command();
}

int CompaniesCommand(const std::vector<std::string>& args, const std::string& databasePath, std::ostream& out,
                     std::ostream& err) {
  if (args.size() > 1) return cli::Usage(err, "companies", "takes no argument, not '" + args[1] + "'");
  return WithUserSettings([&] { return Companies(databasePath, out, err); });
}

int ReportCommand(const std::vector<std::string>& args, const std::string& databasePath, std::ostream&,
                  std::ostream& err) {
  return WithUserSettings([&] {
    // Past a file size limit a write fails with its reason instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    Options o;
    calc::ProvSetup();
    if (std::string problem = ParseReport(args, o); !problem.empty()) return cli::Usage(err, "report", problem);
    return Report(o, databasePath, err);
  });
}

// The benefit export, with the rates the window would use.
int BenefitsCommand(const std::vector<std::string>& args, const std::string& databasePath, std::ostream& out,
                    std::ostream& err) {
  return WithUserSettings([&] {
    StreamPrompter prompter(err, [](const MessageRequest&) { return std::string("veltrix: "); }, AnswerYes);
    ScopedInteraction installed(&prompter, nullptr);
    return exporting::RunBenefits(args, databasePath, out, err, [&] {
      FailureCollector failures(RepairHint);
      try {
        ReadSettings(databasePath);
      } catch (const std::exception& e) {
        failures.Report(ToFailure(e), "", "");
      }
      failures.WriteTo(err);
      return failures.reports.empty();
    });
  });
}

}  // namespace

void RegisterCommands() {
  cli::Register({"companies",
                 "list the companies: number, file number, name, province, employees",
                 "",
                 "Lists the companies, one line each in the main window's order, tab-separated: number, file\n"
                 "number, name, province and number of employees.  A control character in a text shows as a\n"
                 "blank.  The database is opened shared and read-only.\n"
                 "Exit status: 0 done; 1 the database could not be read; 2 a bad argument.",
                 {},
                 CompaniesCommand});
  cli::Register({"report",
                 "print company reports, detailed computations or data entry forms to PDF",
                 "--company NUMBER|all [--year CURRENT|PLANNING]\n"
                 "[--reports summary,list,payperiod,gst,qst]\n"
                 "[--detail [--employee NUMBER] [--quebec both|federal|quebec]\n"
                 "          [--election-forms]]\n"
                 "[--entry-form [--employee NUMBER] [--blank]]\n"
                 "[--combined] [--sort name|file|prov|dept] [--prov XX] [--dept TEXT]\n"
                 "(--pdf FILE | --out-dir DIR)",
                 "Runs the report window's run and writes its pages to PDF: the reports of --reports (the\n"
                 "\"Reports to Print\" boxes), the Employee Detailed Computation (--detail) or the Data Entry\n"
                 "Form (--entry-form), for one company or for all.  Each option is the window's choice of the\n"
                 "same name; unset choices are the window's first-use defaults.  --year takes the database's\n"
                 "current taxation year or the planning year after it (1999 or 2000 in a file still kept for\n"
                 "1999); without it, the current year.  --out-dir writes one PDF per company, named from its\n"
                 "file number and name; --pdf writes all companies into one file.  A report or a company that\n"
                 "fails is listed on standard error and the others still print.\n"
                 "Exit status: 0 done; 1 the database could not be read, a company or employee does not\n"
                 "exist, a company asked for has nothing to print, a report failed or a file could not be\n"
                 "written; 2 a bad argument.",
                 kValued,
                 ReportCommand});
  // The program's export reads the user's rates and PROV.INI first; its text stays the table's.
  if (const cli::Command* plain = cli::Find("benefits")) {
    cli::Command withSettings = *plain;
    withSettings.run = BenefitsCommand;
    cli::Register(std::move(withSettings));
  }
}

}  // namespace vlx::reports
