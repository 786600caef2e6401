#pragma once
// Reports printed to PDF from a company written through the program's own layer and selected
// as a report run selects it, then read back with pdftotext -layout: the database a file, or on
// the server run a fresh server database.  VLX_REPORT_PDF_DIR keeps the files to look at.
#include <QString>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "calc/per_km_rates.h"
#include "database/db_fixture.h"
#include "database/table_setup.h"
#include "pdf_layout_text.h"
#include "reports/company_report.h"
#include "print_qt/painter_target.h"
#include "print/print.h"
#include "run/builder.h"
#include "run/select_records.h"
#include "support/test_engine.h"

namespace vlx::reports::test {

class ReportPdfTest : public db::test::DbTest {
 protected:
  // A new database that `fill` writes (setting company_), then the company's record as the
  // run reads it.
  void OpenDatabase(const std::function<void(selection::test::Builder&)>& fill) {
    VLX_NEED_ENGINE();
    calc::SetConstants();
    db::Database::Create(database_.Name());
    db_ = db::Database::Open(database_.Name());
    db::TblSetupAll(*db_);
    selection::test::Builder b(*db_);
    fill(b);
    auto s = db_->OpenSnapshot("SELECT * FROM Company WHERE CompanyNumber = ?", {company_});
    for (const auto& [table, field] : s.Columns()) companyRow_.Set(field, s.Field(field));
    const char* keep = std::getenv("VLX_REPORT_PDF_DIR");
    outDir_ = keep ? keep : dir.path();
  }
  void TearDown() override {
    SetPrintObj(nullptr);
    db_.reset();
  }

  // The run's rows, sorted by name.
  selection::ReportRows Rows(std::string_view province = {}) {
    selection::RowSelection sel(*db_, {company_, 0, &companyRow_}, selection::Choices{});
    auto rows = sel.SelectRecords(province);
    EXPECT_TRUE(rows.has_value());
    return rows ? *rows : selection::ReportRows();
  }

  // Prints through the report function into a PDF of its own and returns its text.
  template <class F>
  std::string Print(const std::string& name, F&& report) {
    const std::string path = outDir_ + "/" + name + ".pdf";
    {
      PdfTarget pdf(QString::fromStdString(path));
      SetPrintObj(&pdf);
      report(CompanyReportContext{companyRow_, Now()});
      PrinterEndDoc();
      SetPrintObj(nullptr);
    }
    for (const auto& r : reporter.reports) ADD_FAILURE() << r.title << ": " << r.description;
    return PdfLayoutText(path);
  }

  vlx::test::TestDatabase database_{DbPath()};
  std::unique_ptr<db::Database> db_;
  std::int32_t company_ = 0;
  MapRow companyRow_;
  std::string outDir_;
};

}  // namespace vlx::reports::test
