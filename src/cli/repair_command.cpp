#include "cli/repair_command.h"

#include "database/server_maintenance.h"

#include "cli/commands.h"
#include "common/interaction.h"
#include "database/repair.h"

namespace vlx::db {

namespace {

// Boxes become lines on standard error; questions get the careful answer (No), since no one is
// there to answer them.
Answer CarefulAnswer(const MessageRequest& r) {
  switch (r.buttons) {
    case Buttons::YesNo: case Buttons::YesNoCancel: return Answer::No;
    case Buttons::OKCancel: return Answer::OK;
    case Buttons::AbortRetryIgnore: return Answer::Abort;
    case Buttons::RetryCancel: return Answer::Cancel;
    default: return Answer::OK;
  }
}

class StreamReporter : public FailureReporter {
 public:
  explicit StreamReporter(std::ostream& err) : err_(err) {}
  int Report(const Failure& f, std::string_view title, std::string_view message) override {
    err_ << "veltrix: " << title << ": " << f.description() << " (" << f.number() << ")\n";
    if (!message.empty()) err_ << message << "\n";
    ++reports;
    return 0;
  }
  int reports = 0;

 private:
  std::ostream& err_;
};

class StreamView : public RepairView {
 public:
  explicit StreamView(std::ostream& err) : err_(err) {}
  void AddStep(const std::string& line) override { err_ << line << "\n"; }
  void ShowScan(bool show) override {
    if (show) err_ << "Scanning for null values\n";
  }

 private:
  std::ostream& err_;
};

}  // namespace

int RunMaintenance(const std::vector<std::string>& args, const std::string& databasePath,
                   std::ostream& err) {
  if (args.size() != 1) return cli::Usage(err, args[0], "takes no argument, not '" + args[1] + "'");
  if (IsServerName(databasePath))
    return args[0] == "compact" ? CompactServer(databasePath, err) : RepairServer(databasePath, err);
  StreamPrompter prompter(err, nullptr, CarefulAnswer);
  StreamReporter reporter(err);
  ScopedInteraction installed(&prompter, &reporter);
  try {
    if (args[0] == "compact") {
      err << "Compacting database\n";
      CompactOutcome c;
      if (!CompactDb(databasePath, &c)) return 1;
      err << CompletionText(0, {}, c.backup, "compaction", c.keptAside) << "\n";
      return reporter.reports > 0 ? 1 : 0;
    }
    RepairState state;
    state.path = databasePath;
    StreamView view(err);
    std::string text = DoRepairs(state, view);
    state.exclusive.reset();
    if (text.empty()) return 1;
    // A step that failed after the file was replaced (the structure check, the null scan) has
    // been reported and the sequence went on as the window's does; the run still failed.
    if (reporter.reports > 0) {
      err << "veltrix: " << args[0] << ": not every step succeeded (see above).\n";
      return 1;
    }
    return 0;
  } catch (const ProgramEnded& e) {
    return e.exitCode ? e.exitCode : 1;
  }
}

}  // namespace vlx::db
