// Plugs the detailed computation and the data entry form into the report run; the run hands
// them its row set at the row to print.
#include "employee_report.h"
#include "report_page.h"
#include "report_registry.h"

namespace vlx::reports {

void RegisterEmployeeReports() {
  RegisterReport(ReportKind::Detail, [](const ReportCall& call) {
    PrintDetailReport(call.rs.Current(), call.bFed, call.bCurr, ContextOf(call), call.blankForm);
  });
  RegisterReport(ReportKind::DEForm, [](const ReportCall& call) {
    PrintDEForm(call.rs.Current(), call.bCurr, ContextOf(call), call.blankForm);
  });
}

}  // namespace vlx::reports
