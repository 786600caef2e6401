// Plugs the detailed computation and the data entry form into the report run; the run hands
// them its row set at the row to print.
#include "employee_report.h"
#include "report_registry.h"

namespace vlx::reports {

void RegisterEmployeeReports() {
  RegisterReport(ReportKind::Detail, [](const ReportCall& call) {
    const CompanyReportContext now = CurrentCompanyContext();
    const CompanyReportContext c = call.company ? CompanyReportContext{*call.company, now.printedAt} : now;
    PrintDetailReport(call.rs.Current(), call.bFed, call.bCurr, c, call.blankForm);
  });
  RegisterReport(ReportKind::DEForm, [](const ReportCall& call) {
    const CompanyReportContext now = CurrentCompanyContext();
    const CompanyReportContext c = call.company ? CompanyReportContext{*call.company, now.printedAt} : now;
    PrintDEForm(call.rs.Current(), call.bCurr, c, call.blankForm);
  });
}

}  // namespace vlx::reports
