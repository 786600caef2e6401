// The report run behind "&Print" and "P&review".
#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "calc/standby_charge.h"
#include "common/functions.h"
#include "common/interaction.h"
#include "common/text.h"
#include "database/shared_state.h"
#include "reports/print.h"
#include "reports/print_obj.h"
#include "reports/print_reports.h"
#include "reports/report_registry.h"
#include "shell/status_box.h"

namespace vlx::reports {
namespace {

PrintTarget* gOverride = nullptr;

std::string CountMessage(std::int16_t count) {
  std::string text = "Not all employees with multiple vehicles qualify for combined vehicle reporting. ";
  text += count == 1 ? " One employee has" : " " + std::to_string(count) + " employees have";
  return text + " both purchased and leased vehicles which cannot be combined.";
}

}  // namespace

void PrintReports::SetOutputOverride(PrintTarget* target) { gOverride = target; }

void PrintReports::cmdPreview_Click() {
  shell::PreviewMode = true;
  cmdPrint_Click();
}

void PrintReports::cmdPrint_Click() {
  QPointer<PrintReports> self(this);
  try {
    Run();
  } catch (const std::exception&) {
    ErrorMsgCurrent("PrintReports.cmdPrint_Click");
  }
  if (self) EndSteps();
  else shell::PreviewMode = false;
}

void PrintReports::Run() {
  SelectPrintObj();
  if (gOverride) SetPrintObj(gOverride);
  const bool cur = chkYear[0]->isChecked(), plan = chkYear[1]->isChecked();
  if (!cur && !plan) {
    MsgBox("Select either current year or planning year.", Buttons::OK, Icon::Information);
    return;
  }
  const selection::Scope scope{db::CurrentNumber(db::rsCompany, "CompanyNumber"),
                               db::CurrentNumber(db::rsEmployee, "EmployeeNumber"), db::rsCompany.get()};
  selection::RowSelection selection(*db::dbMain, scope, SelectionChoices());
  std::optional<selection::ReportRows> rs = selection.SelectRecords();
  if (!rs) return;  // reported by the selection
  if (rs->RecordCount() == 0) {
    MsgBox(kNoMatch, Buttons::OK, Icon::Information);
    return;
  }

  SetCancelRequested(false);
  stopRequest = false;
  cmdPrint->setEnabled(false);
  cmdPreview->setEnabled(false);

  if (chkCombined->isChecked() && selection.NotCombinedCount() > 0) {
    MsgBox(rs->RecordCount() < 2 ? "This employee does not qualify for a combined vehicle report because "
                                   "there are both purchased and leased vehicles."
                                 : CountMessage(selection.NotCombinedCount()),
           Buttons::OK, Icon::Information, "Combined Vehicle Reports");
  }

  QPointer<PrintReports> self(this);
  bool drawn = false;  // a report was called in this run
  auto call = [&](ReportKind kind, bool bCurr, bool bFed, bool bGST) {
    drawn = true;
    CallReport(kind, ReportCall{.rs = *rs, .bCurr = bCurr, .bFed = bFed, .bGST = bGST, .target = PrintObj(),
                                .company = db::rsCompany.get(), .blankForm = chkBlankForm->isChecked()});
  };

  if (iReport == 2 || iReport == 3) {
    const long n = rs->RecordCount();
    if (!shell::PreviewMode) {
      if (n >= 2 && !Confirm(" " + std::to_string(n) + " vehicles match the criteria you have selected. Continue?"))
        return;
      if (n >= 11) shell::StatusBox(true, "Printing ", true);
    }
    rs->MoveFirst();
    for (;;) {
      if (shell::AskCancelPrint() || rs->Eof()) break;
      QApplication::processEvents();
      if (!self) return;
      const bool both = opt[10]->isChecked(), fedOnly = opt[11]->isChecked(), queOnly = opt[12]->isChecked();
      const FieldValue available = rs->Field("DateAvailable"), returned = rs->Field("DateReturned");
      const bool inCur = cur && calc::DaysAvailCur(available, returned) > 0;
      const bool inPlan = plan && calc::DaysAvailPlan(available, returned) > 0;
      bool stop = false;
      auto print = [&](bool bFed, bool bCurr) {
        if (stop) return;
        if (iReport == 2) call(ReportKind::Detail, bCurr, bFed, true);
        else call(ReportKind::DEForm, bCurr, true, true);
        if (!self) throw Failure(err::kInvalidCall, "The report window was closed during the run.");
        if (stopRequest || (iReport == 3 && chkBlankForm->isChecked())) stop = true;
      };
      if (both || fedOnly) {
        if (inCur) print(true, true);
        if (inPlan) print(true, false);
      }
      if (EqualsNoCase(Trim(CStrX(rs->Field("Prov"))), "QC") && (both || queOnly)) {
        if (inCur) print(false, true);
        else if (inPlan) print(false, false);
      }
      if (stop) break;
      rs->MoveNext();
    }
  } else {
    if (std::none_of(chkReports.begin(), chkReports.end(), [](QCheckBox* c) { return c->isChecked(); })) {
      MsgBox("At least one report must be selected");
      return;
    }
    constexpr ReportKind kinds[] = {ReportKind::TBSummary, ReportKind::EmployeeList, ReportKind::PayPeriod,
                                    ReportKind::Tax};
    bool skip = false;
    for (int i = 0; i < 4 && !skip; ++i) {
      if (!chkReports[std::size_t(i)]->isChecked()) continue;
      for (bool bCurr : {true, false}) {
        if (!(bCurr ? cur : plan)) continue;
        call(kinds[i], bCurr, true, true);
        if (!self) return;
        if (stopRequest) {
          skip = true;
          break;
        }
      }
    }
    if (!skip && chkReports[4]->isChecked()) {
      rs.reset();
      rs = selection.SelectRecords("QC");
      if (!rs) return;
      if (rs->RecordCount() == 0) {
        // The reports already drawn are still ended below, and the preview closes.
        MsgBox(kNoMatch, Buttons::OK, Icon::Information);
        if (!drawn) {
          if (shell::PreviewMode && PreviewLoaded()) UnloadPreview();
          return;
        }
      } else {
        if (cur) call(ReportKind::Tax, true, true, false);
        if (!self) return;
        if (plan && !stopRequest) call(ReportKind::Tax, false, true, false);
        if (!self) return;
      }
    }
  }

  // Closing steps.
  if (shell::PreviewMode) {
    if (PreviewLoaded()) UnloadPreview();
    raise();
    activateWindow();
  } else {
    MsgBox("Report(s) sent to printer.");
  }
  PrinterEndDoc();
}

void PrintReports::EndSteps() {
  shell::StatusBox(false, "");
  cmdPrint->setEnabled(true);
  cmdPreview->setEnabled(true);
  cmdPrint->setFocus();
  shell::PreviewMode = false;
  if (stopRequest) close();
}

}  // namespace vlx::reports
