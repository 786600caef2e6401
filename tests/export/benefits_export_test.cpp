#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "calc/per_km_rates.h"
#include "common/functions.h"
#include "database/cursor_order.h"
#include "database/database.h"
#include "database/engine.h"
#include "database/recordset.h"
#include "database/table_setup.h"
#include "database/tax_year_store.h"
#include "export/benefit_reader.h"
#include "export/benefits_export.h"
#include "cli/commands.h"
#include "support/scripted.h"
#include "support/test_engine.h"
#include "support/years_in_force.h"

namespace vlx::exporting {
namespace {

namespace fs = std::filesystem;

DateSerial D(int y, int m, int d) { return *DateSerial::FromYmd(y, m, d); }
Money M(std::int64_t dollars) { return Money::FromWhole(dollars); }

struct VehicleRecord {
  const char* description;
  bool leased;
  const char* costType;
  std::int64_t cost, gst, pst;
  DateSerial available, returned;
  std::int16_t daysCur, daysPlan;
  std::int32_t totalCur, personalCur, totalPlan, personalPlan;
};

struct EmployeeRecord {
  const char* name;
  const char* prov;
  bool salesperson, multiple;
  std::int16_t periods, toDateCur, toDatePlan;
  std::int64_t includedCur, includedQCur;
  std::vector<VehicleRecord> vehicles;
};

// A database built through our own layer, with amounts worked out by hand below.
class BenefitExport : public ::testing::Test {
 protected:
  void SetUp() override {
    VLX_NEED_ENGINE();
    dir_ = fs::temp_directory_path() / ("vlx-export-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    database_.emplace((dir_ / "Vlx1999.mdb").string());
    path_ = database_->Name();
    db::Database::Create(path_);
    db_ = db::Database::Open(path_);
    db::TblSetupAll(*db_);
  }
  void TearDown() override {
    db_.reset();
    database_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::int32_t AddCompany(const char* name, bool dealership, std::int64_t aveCur) {
    auto rs = db_->OpenRecordset("SELECT * FROM Company");
    rs->AddNew();
    rs->SetField("Name1", name);
    rs->SetField("Prov", "ON");
    rs->SetField("Dealership", dealership);
    rs->SetField("AveCostCurr", M(aveCur));
    rs->Update();
    rs->SetBookmark(rs->LastModified());
    return CLngX(rs->Field("CompanyNumber"));
  }

  void AddEmployee(std::int32_t company, const EmployeeRecord& e) {
    auto rs = db_->OpenRecordset("SELECT * FROM Employee");
    rs->AddNew();
    rs->SetField("CompanyNumber", company);
    rs->SetField("Name", e.name);
    rs->SetField("FileNumber", "F-1");
    rs->SetField("Prov", e.prov);
    rs->SetField("Department", "SALES");
    rs->SetField("Salesperson", e.salesperson);
    rs->SetField("MultipleVehicle", e.multiple);
    rs->SetField("PayPeriods", e.periods);
    rs->SetField("PayPeriodsToDateCur", e.toDateCur);
    rs->SetField("PayPeriodsToDatePlan", e.toDatePlan);
    rs->SetField("TBIncludedCur", M(e.includedCur));
    rs->SetField("TBIncludedQCur", M(e.includedQCur));
    rs->Update();
    rs->SetBookmark(rs->LastModified());
    const FieldValue employee = rs->Field("EmployeeNumber");
    auto vs = db_->OpenRecordset("SELECT * FROM Vehicle");
    for (const VehicleRecord& v : e.vehicles) {
      vs->AddNew();
      vs->SetField("CompanyNumber", company);
      vs->SetField("EmployeeNumber", employee);
      vs->SetField("Description", v.description);
      vs->SetField("Leased", v.leased);
      vs->SetField("CostType", v.costType);
      vs->SetField("Cost", M(v.cost));
      vs->SetField("GST", M(v.gst));
      vs->SetField("PST", M(v.pst));
      vs->SetField("DateAvailable", v.available);
      vs->SetField("DateReturned", v.returned);
      vs->SetField("DaysAvailableCur", v.daysCur);
      vs->SetField("DaysAvailablePlan", v.daysPlan);
      vs->SetField("TotalKmCur", v.totalCur);
      vs->SetField("PersonalKmCur", v.personalCur);
      vs->SetField("TotalKmPlan", v.totalPlan);
      vs->SetField("PersonalKmPlan", v.personalPlan);
      vs->Update();
    }
  }

  // Three employees of an ordinary company and a salesperson of a dealership.
  void BuildClients() {
    const DateSerial none = DateSerial::Empty();
    const std::int32_t acme = AddCompany("Acme, \"Widgets\"", false, 0);
    // Owned, all year: 2% x 34,500 x 12 = 8,280, plus 5,000 km x 0.14 = 700 (2000: 0.15 = 750).
    AddEmployee(acme, {"Smith, \"Jo\"", "ON", false, false, 26, 0, 0, 0, 0,
                       {{"Sedan", false, "C", 30000, 2100, 2400, D(1998, 1, 1), none, 365, 366,
                         20000, 5000, 20000, 5000}}});
    // Leased at 575 a month, all year: 2/3 x 575 x 12 = 4,600, plus 700 (2000: 750).
    AddEmployee(acme, {"Tremblay\nMarie", "QC", false, false, 26, 10, 0, 2000, 1000,
                       {{"Minivan", true, "M", 575, 0, 0, D(1998, 6, 1), none, 365, 366, 20000,
                         5000, 20000, 5000}}});
    // Two owned cars shown combined.  1999: 365 days, average cost 25,000 -> 6,000; combined
    // km 20,000 of which 6,900 personal (no reduction) -> 966.  Alone, the first would have had
    // its standby charge reduced (900 personal km): 3,600 x 0.15 = 540 + 126; the second
    // 2,400 + 840.  2000: only the second counts: 2% x 20,000 x 12 = 4,800 + 6,000 x 0.15.
    AddEmployee(acme, {"Young, Al", "ON", false, true, 12, 0, 0, 0, 0,
                       {{"Coupe", false, "C", 30000, 0, 0, D(1999, 1, 1), D(1999, 6, 30), 181, 0,
                         10000, 900, 0, 0},
                        {"Wagon", false, "C", 20000, 0, 0, D(1999, 7, 1), none, 184, 366, 10000,
                         6000, 10000, 6000}}});
    const std::int32_t dealer = AddCompany("Best Cars", true, 25000);
    // Salesperson: 1.5% x 25,000 x 12 = 4,500 plus 5,000 x 0.11 = 550; 2000 falls back on the
    // 1999 average cost: 4,500 plus 5,000 x 0.12 = 600.
    AddEmployee(dealer, {"Lee", "ON", true, false, 24, 0, 0, 0, 0,
                         {{"Demo", false, "C", 0, 0, 0, D(1998, 1, 1), none, 365, 366, 20000,
                           5000, 20000, 5000}}});
    acme_ = acme;
    dealer_ = dealer;
  }

  std::string Run(std::vector<std::string> args, int expected = 0) {
    std::ostringstream out, err;
    EXPECT_EQ(cli::Run(args, path_, out, err), expected) << err.str();
    lastErr_ = err.str();
    return out.str();
  }

  fs::path dir_;
  std::optional<vlx::test::TestDatabase> database_;
  std::string path_;
  std::unique_ptr<db::Database> db_;
  std::int32_t acme_ = 0, dealer_ = 0;
  std::string lastErr_;
};

TEST_F(BenefitExport, CsvCarriesThePayrollFigures) {
  BuildClients();
  const std::string csv = Run({"benefits", "--format", "csv"});
  const std::string a = std::to_string(acme_), b = std::to_string(dealer_);
  const std::string expected =
      "CompanyNumber,Company,EmployeeNumber,Employee,FileNumber,Prov,Department,Year,"
      "FederalBenefit,QuebecBenefit,IncludedToDateFederal,IncludedToDateQuebec,"
      "RemainingPayPeriods,PerPayFederal,PerPayQuebec\r\n" +
      // 8,980 / 26 = 345.38; 9,030 / 26 = 347.31
      a + ",\"Acme, \"\"Widgets\"\"\",1,\"Smith, \"\"Jo\"\"\",F-1,ON,SALES,1999,8980,,0,,26,345,\r\n" +
      a + ",\"Acme, \"\"Widgets\"\"\",1,\"Smith, \"\"Jo\"\"\",F-1,ON,SALES,2000,9030,,0,,26,347,\r\n" +
      // (5,300 - 2,000) / 16 = 206.25; (5,300 - 1,000) / 16 = 268.75; 5,350 / 26 = 205.77
      a + ",\"Acme, \"\"Widgets\"\"\",2,\"Tremblay\nMarie\",F-1,QC,SALES,1999,5300,5300,2000,1000,16,206,269\r\n" +
      a + ",\"Acme, \"\"Widgets\"\"\",2,\"Tremblay\nMarie\",F-1,QC,SALES,2000,5350,5350,0,0,26,206,206\r\n" +
      // 6,966 / 12 = 580.5 -> 580 (half to even); 5,700 / 12 = 475
      a + ",\"Acme, \"\"Widgets\"\"\",3,\"Young, Al\",F-1,ON,SALES,1999,6966,,0,,12,580,\r\n" +
      a + ",\"Acme, \"\"Widgets\"\"\",3,\"Young, Al\",F-1,ON,SALES,2000,5700,,0,,12,475,\r\n" +
      // 5,050 / 24 = 210.42; 5,100 / 24 = 212.5 -> 212
      b + ",Best Cars,4,Lee,F-1,ON,SALES,1999,5050,,0,,24,210,\r\n" +
      b + ",Best Cars,4,Lee,F-1,ON,SALES,2000,5100,,0,,24,212,\r\n";
  EXPECT_EQ(csv, expected);
}

TEST_F(BenefitExport, JsonHoldsVehiclesWorksheetsCombinedAndTotals) {
  BuildClients();
  const std::string json = Run({"benefits", "--company", std::to_string(acme_)});
  EXPECT_EQ(json.find("Best Cars"), std::string::npos) << "only the company asked for";
  EXPECT_NE(json.find(R"("Name1":"Acme, \"Widgets\"")"), std::string::npos);
  EXPECT_NE(json.find(R"("Name":"Tremblay\nMarie")"), std::string::npos);
  // The owned sedan's 1999 worksheet, field by field.
  EXPECT_NE(json.find(R"("1999":{"TB":8980,"worksheet":{"curSBCRate":0.02,"curSBC":8280,)"
                      R"("curSBCNet":8280,"sngSBCRedn":1,"curRednKm":0,"curRednDivisor":12000,)"
                      R"("sngMonths":12,"curOpCost":700,"curOpCostNet":700,"curTB":8980,)"
                      R"("bOpCostZero":false,"bOptionalLower":false,"curOpCostKm":700,)"
                      R"("curOpCostKmNet":700,"curTBRegular":8980}})"),
            std::string::npos)
      << json;
  // The coupe alone: 900 personal km in 6 periods reduce its standby charge to 0.15.
  EXPECT_NE(json.find(R"("1999":{"TB":666,"worksheet":{"curSBCRate":0.02,"curSBC":540,)"
                      R"("curSBCNet":540,"sngSBCRedn":0.15,"curRednKm":900,"curRednDivisor":6000,)"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("combined":{"1999":null,"2000":null})"), std::string::npos);
  EXPECT_NE(json.find(R"("combined":{"1999":6966,"2000":5700})"), std::string::npos);
  EXPECT_NE(json.find(R"("totals":{"1999":{"federal":5300,"quebec":5300,"remainingPayPeriods":16,)"
                      R"("perPayFederal":206.25,"perPayQuebec":268.75},"2000":{"federal":5350,)"
                      R"("quebec":5350,"remainingPayPeriods":26,"perPayFederal":205.7692,)"
                      R"("perPayQuebec":205.7692}})"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("totals":{"1999":{"federal":8980,"quebec":null,"remainingPayPeriods":26,)"
                      R"("perPayFederal":345.3846,"perPayQuebec":null})"),
            std::string::npos);
}

TEST_F(BenefitExport, AYearsWorksheetOnlyWhereTheReportsPrintThatYear) {
  BuildClients();
  const std::string json = Run({"benefits", "--company", std::to_string(acme_)});
  // The coupe was returned in 1999: no 2000 row in any report, so no 2000 worksheet.
  EXPECT_NE(json.find(R"("Description":"Coupe","1999":{"TB":666,"worksheet":{)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"(,"2000":{"TB":0,"worksheet":null}})"), std::string::npos) << json;
  // The wagon runs on into 2000 and keeps both.
  const std::size_t wagon = json.find(R"("Description":"Wagon")");
  ASSERT_NE(wagon, std::string::npos);
  EXPECT_NE(json.find(R"("2000":{"TB":5700,"worksheet":{"curSBCRate":0.02,)", wagon), std::string::npos) << json;
}

TEST_F(BenefitExport, TheRatesInForceAreUsedAndWritten) {
  BuildClients();
  calc::SetConstants();
  calc::KmRateThisYear = 0.2f;
  const std::string json = Run({"benefits", "--company", std::to_string(acme_)});
  calc::SetConstants();
  EXPECT_EQ(json.rfind(R"({"perKmRates":{"1999":{"standard":0.2,"salesperson":0.11},)"
                       R"("2000":{"standard":0.15,"salesperson":0.12}},"companies":[)", 0),
            0u)
      << json;
  // 8,280 plus 5,000 km x 0.20 = 1,000.
  EXPECT_NE(json.find(R"("1999":{"TB":9280,"worksheet":{"curSBCRate":0.02,"curSBC":8280,)"), std::string::npos)
      << json;
}

// The document's shape with its years and figures blanked: the years as CUR and PLAN.
std::string Shape(std::string json, const std::string& cur, const std::string& plan) {
  json = std::regex_replace(json, std::regex("\"" + cur + "\":"), "\"CUR\":");
  json = std::regex_replace(json, std::regex("\"" + plan + "\":"), "\"PLAN\":");
  return std::regex_replace(json, std::regex(R"(:(-?[0-9.e]+|null|true|false)([,}]))"), ":#$2");
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A file kept for 2025 exports the same document with its own years as keys and in the CSV's
// "Year"; 1999's stays as it always was.
TEST_F(BenefitExport, TheKeysAndTheYearColumnAreTheYearsInForce) {
  BuildClients();
  const std::string json1999 = Run({"benefits"}), csv1999 = Run({"benefits", "--format", "csv"});
  db::WriteCurrentTaxYear(*db_, 2025);
  std::string json2025, csv2025;
  {
    vlx::test::ScopedYears years(2025);
    json2025 = Run({"benefits"});
    csv2025 = Run({"benefits", "--format", "csv"});
  }
  EXPECT_EQ(json2025.rfind(R"({"perKmRates":{"2025":{"standard":)", 0), 0u) << json2025;
  EXPECT_NE(json2025.find(R"(},"2026":{"standard":)"), std::string::npos) << json2025;
  EXPECT_EQ(json2025.find(R"("1999":)"), std::string::npos) << json2025;
  EXPECT_EQ(json2025.find(R"("2000":)"), std::string::npos) << json2025;
  EXPECT_EQ(Shape(json2025, "2025", "2026"), Shape(json1999, "1999", "2000"));
  EXPECT_EQ(Count(json2025, R"("2025":)"), Count(json1999, R"("1999":)"));
  EXPECT_EQ(csv2025.substr(0, csv2025.find('\n')), csv1999.substr(0, csv1999.find('\n')));
  EXPECT_EQ(Count(csv1999, ",SALES,1999,"), 4u);
  EXPECT_EQ(Count(csv1999, ",SALES,2000,"), 4u);
  EXPECT_EQ(Count(csv2025, ",SALES,2025,"), 4u) << csv2025;
  EXPECT_EQ(Count(csv2025, ",SALES,2026,"), 4u) << csv2025;
  EXPECT_EQ(Count(csv2025, "\r\n"), Count(csv1999, "\r\n"));
}

TEST_F(BenefitExport, WithoutCombiningTheTotalsAreTheSumOfTheVehicles) {
  BuildClients();
  db_->Execute("UPDATE Employee SET MultipleVehicle = 0 WHERE Name = ?", {FieldValue("Young, Al")});
  const std::string csv = Run({"benefits", "--format", "csv", "--company", std::to_string(acme_)});
  // 666 + (2,400 + 840) = 3,906 in 1999; 2000 has the wagon alone.
  EXPECT_NE(csv.find(",\"Young, Al\",F-1,ON,SALES,1999,3906,,0,,12,326,\r\n"), std::string::npos) << csv;
}

TEST_F(BenefitExport, AnEmployeeWithoutVehiclesHasNoFigures) {
  // As on screen, nothing is computed: no invented negative deduction from the amounts included.
  const std::int32_t c = AddCompany("Solo", false, 0);
  AddEmployee(c, {"Nobody", "QC", false, false, 26, 10, 0, 500, 300, {}});
  EXPECT_NE(Run({"benefits"}).find(R"("vehicles":[],"combined":{"1999":null,"2000":null},)"
                                   R"("totals":{"1999":{"federal":null,"quebec":null,)"
                                   R"("remainingPayPeriods":16,"perPayFederal":null,"perPayQuebec":null})"),
            std::string::npos);
  EXPECT_NE(Run({"benefits", "--format", "csv"}).find(",Nobody,F-1,QC,SALES,1999,,,500,300,16,,\r\n"),
            std::string::npos);
}

// Employees come in the employee cursor's order and each one's vehicles in the vehicle
// cursor's, whatever order they were stored in: the database's own ORDER BY is the measure,
// with nulls, letter case, accents, equal names and a binary description among the keys.
// (Nulls where the file puts them, said outright: a server would put them the other way.)
TEST_F(BenefitExport, RowsInTheCursorsOrder) {
  const std::int32_t company = AddCompany("Fleet", false, 0);
  for (const char* name : {"Émile", "zoé", "emile", "Abel", "Émile", "ÉMILE"})
    AddEmployee(company, {name, "ON", false, false, 26, 0, 0, 0, 0, {}});
  db_->Execute("UPDATE Employee SET Name = NULL WHERE Name = 'Abel'");
  const char* rows[] = {
      "(1, 2, 'zed', '1999-03-01')",     "(1, 1, 'école', '1999-03-01')",
      "(1, 2, NULL, '1999-03-01')",      "(1, 1, 'Ecole', '1999-03-01')",
      "(1, 1, 'ecole', NULL)",           "(1, 1, 'apple', '1999-03-01 10:00')",
      "(1, 2, X'4142', '1999-03-01')",   "(1, 1, 'ECOLE', '1999-03-01')",
      "(1, 2, 'Zed', '1998-12-31')",     "(1, 1, 'b', NULL)",
      "(1, 2, 'ab', '1999-03-01')",      "(1, 1, 'Ecole', '1999-03-01')",
  };
  for (const char* r : rows)
    db_->Execute(std::string("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, "
                             "DateAvailable) VALUES ") + r);
  auto numbers = [&](const std::string& sql) {
    std::vector<std::int32_t> n;
    db::Statement s(db_->Conn(), sql);
    while (s.Step()) n.push_back(std::int32_t(s.ColumnInt(0)));
    return n;
  };
  const std::vector<std::int32_t> employees =
      numbers("SELECT EmployeeNumber FROM Employee ORDER BY Name COLLATE VLX_NAMES NULLS FIRST, EmployeeNumber");
  std::vector<std::int32_t> vehicles;
  for (std::int32_t employee : employees)
    for (std::int32_t v : numbers("SELECT VehicleNumber FROM Vehicle WHERE EmployeeNumber = " +
                                  std::to_string(employee) +
                                  " ORDER BY DateAvailable DESC NULLS LAST, Description COLLATE VLX_NAMES "
                                  "NULLS FIRST, VehicleNumber"))
      vehicles.push_back(v);
  ASSERT_EQ(vehicles.size(), std::size(rows));

  const auto data = LoadBenefitData(path_, std::nullopt);
  ASSERT_EQ(data.size(), 1u);
  std::vector<std::int32_t> gotEmployees, gotVehicles;
  for (const EmployeeData& e : data[0].employees) {
    gotEmployees.push_back(CLngX(e.employee.Field("EmployeeNumber")));
    for (const MapRow& v : e.vehicles) gotVehicles.push_back(CLngX(v.Field("VehicleNumber")));
  }
  EXPECT_EQ(gotEmployees, employees);
  EXPECT_EQ(gotVehicles, vehicles);
}

// The vehicle list of the employee window and the export show one employee's vehicles in one
// order: the vehicle cursor, opened as the shell opens it, walks them as the export reads them.
TEST_F(BenefitExport, TheVehicleCursorWalksTheVehiclesInTheExportsOrder) {
  const std::int32_t company = AddCompany("Fleet", false, 0);
  AddEmployee(company, {"Émile", "ON", false, false, 26, 0, 0, 0, 0, {}});
  const char* rows[] = {"('Zed', '1999-03-01')", "('école', '1999-03-01')", "('ECOLE', '1999-03-01')",
                        "(NULL, '1999-03-01')",  "('b', NULL)",             "('apple', '1999-03-01 10:00')",
                        "('Ecole', '1998-12-31')"};
  for (const char* r : rows)
    db_->Execute(std::string("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, "
                             "DateAvailable) VALUES (1, 1, ") + (r + 1));
  auto cursor = db_->OpenRecordset("SELECT * FROM Vehicle WHERE CompanyNumber = ? AND EmployeeNumber = ? "
                                   "ORDER BY " + std::string(db::kVehicleOrder),
                                   {FieldValue(company), FieldValue(std::int32_t(1))});
  std::vector<std::int32_t> walked;
  for (; !cursor->Eof(); cursor->MoveNext()) walked.push_back(CLngX(cursor->Field("VehicleNumber")));
  ASSERT_EQ(walked.size(), std::size(rows));
  std::vector<std::int32_t> exported;
  const auto data = LoadBenefitData(path_, company);
  for (const MapRow& v : data.at(0).employees.at(0).vehicles) exported.push_back(CLngX(v.Field("VehicleNumber")));
  EXPECT_EQ(exported, walked);
}

// A company's vehicles are read at once and put in each employee's order by the program; a
// company with more than it holds has each employee's read by the cursor's own query.  Both
// give the same rows in the same order, whatever the values: equal dates and names that differ
// in case or accents, empty dates and names, numbers and binary data where texts belong,
// vehicles of no employee or of an employee numbered by a text, and another company's.
TEST_F(BenefitExport, ACompanysVehiclesReadAtOnceComeInTheCursorsOrder) {
  VLX_FILE_ONLY("values only the file's tables hold, their fields' checks set aside");
  const std::int32_t fleet = AddCompany("Fleet", false, 0);
  const std::int32_t other = AddCompany("Other", false, 0);
  for (const char* name : {"Émile", "zoé", "Ann"}) AddEmployee(fleet, {name, "ON", false, false, 26, 0, 0, 0, 0, {}});
  AddEmployee(other, {"Bob", "ON", false, false, 26, 0, 0, 0, 0, {}});
  const char* rows[] = {
      "(1, 1, 'Zed', '1999-03-01')",   "(1, 1, 'école', '1999-03-01')", "(1, 1, 'ECOLE', '1999-03-01')",
      "(1, 1, NULL, '1999-03-01')",    "(1, 1, 'b', NULL)",             "(1, 1, 'apple', '1999-03-01 10:00')",
      "(1, 1, 'Ecole', '1998-12-31')", "(1, 1, 'ecole', '1998-12-31')", "(1, 1, x'00ff', '1999-03-01')",
      "(1, 1, 12, '1999-03-01')",      "(1, 1, 'Zed', 36000)",          "(1, 1, 'Zed', 36000.5)",
      "(1, 1, 'Zed', x'31')",          "(1, 1, 'zed', '1999-03-01')",   "(1, 2, 'Sedan', '1999-03-01')",
      "(1, 2, 'sedan', '1999-03-01')", "(1, 3, 'Van', NULL)",           "(1, NULL, 'Stray', NULL)",
      "(1, 'x1', 'Text', NULL)",       "(1, 4, 'Elsewhere', NULL)",     "(2, 4, 'Bus', '1999-01-01')",
      "(1, 1, 'Zed', 36000)"};
  // Values of another program's making: the fields' own checks would refuse them.
  db_->Execute("PRAGMA ignore_check_constraints = ON");
  for (const char* r : rows)
    db_->Execute(std::string("INSERT INTO Vehicle (CompanyNumber, EmployeeNumber, Description, DateAvailable) "
                             "VALUES ") + r);
  db_.reset();
  auto read = [&](std::size_t heldVehicles) {
    auto db = OpenForReading(path_);
    BenefitReader reader(*db, std::nullopt, heldVehicles);
    const std::size_t employeeWidth = reader.Employees().Width(), vehicleWidth = reader.Vehicles().Width();
    std::vector<std::vector<std::int64_t>> vehicles;  // each employee's, in the order read
    StoredRows rows;
    while (reader.NextCompany(rows)) {
      rows = {};
      while (auto n = reader.NextEmployee(rows)) {
        std::vector<std::int64_t>& numbers = vehicles.emplace_back();
        for (std::size_t i = 0; i < *n; ++i) {
          // The vehicle number, third of the table's fields.
          const StoredRows::Cell& number = rows.cells[employeeWidth + i * vehicleWidth + 2];
          EXPECT_EQ(number.kind, db::Raw::Int);
          numbers.push_back(number.i);
        }
        rows = {};
      }
    }
    reader.Finish();
    return vehicles;
  };
  const auto apart = read(0), atOnce = read(BenefitReader::kHeldVehicles);
  ASSERT_EQ(apart.size(), 4u);
  EXPECT_EQ(apart[1].size(), 15u) << "Émile's vehicles (Ann's come first), the text-numbered one not among them";
  EXPECT_EQ(atOnce, apart);
}

TEST_F(BenefitExport, ArgumentsAndFailures) {
  BuildClients();
  // Help is asked for, so it goes to standard output and is no failure.
  EXPECT_NE(Run({"--help"}, 0).find("Usage"), std::string::npos);
  for (auto args : std::vector<std::vector<std::string>>{{"benefit"},
                                                         {"benefits", "--format", "xml"},
                                                         {"benefits", "--company"},
                                                         {"benefits", "--company", "12x"},
                                                         {"benefits", "--bogus"}}) {
    EXPECT_EQ(Run(args, 2), "");
    EXPECT_NE(lastErr_.find("Usage"), std::string::npos);
  }
  // A company that does not exist is a failure, not an empty export.
  EXPECT_EQ(Run({"benefits", "--company", "999"}, 1), "");
  EXPECT_NE(lastErr_.find("no company number 999"), std::string::npos) << lastErr_;

  db_.reset();
  std::ostringstream out, err;
  const std::string missing = (dir_ / "nothing" / "Vlx1999.mdb").string();
  EXPECT_EQ(cli::Run({"benefits"}, missing, out, err), 1);
  EXPECT_FALSE(err.str().empty());
  EXPECT_TRUE(out.str().empty());
  const std::string garbage = (dir_ / "garbage.mdb").string();
  { std::ofstream(garbage) << std::string(4096, 'x'); }
  std::ostringstream out2, err2;
  EXPECT_EQ(cli::Run({"benefits"}, garbage, out2, err2), 1);
  EXPECT_NE(err2.str().find("3049"), std::string::npos) << err2.str();
}

TEST_F(BenefitExport, StandardOutputThatFailsIsAFailureWithItsMessage) {
  BuildClients();
  // A stream buffer that takes nothing, as a full disk behind standard output.
  struct Refusing : std::streambuf {
    int overflow(int) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
  } refusing;
  std::ostream out(&refusing);
  std::ostringstream err;
  EXPECT_EQ(cli::Run({"benefits"}, path_, out, err), 1);
  EXPECT_NE(err.str().find("could not all be written to standard output"), std::string::npos) << err.str();
}

// Standard output opened on the database itself (appended to, or read and written) is refused
// before a word is written: the file keeps every byte.  Another file beside it takes the text.
TEST_F(BenefitExport, StandardOutputOnTheDatabaseItselfIsRefused) {
  VLX_FILE_ONLY("standard output opened on the file");
  BuildClients();
  db_.reset();
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  };
  const std::string before = bytes(path_);
  const std::string beside = (dir_ / "benefits.json").string();
  for (const int mode : {O_WRONLY | O_APPEND, O_RDWR}) {
    std::ostringstream err;
    const int fd = ::open(path_.c_str(), mode);
    ASSERT_GE(fd, 0);
    {
      __gnu_cxx::stdio_filebuf<char> file(fd, std::ios::out);
      std::ostream out(&file);
      EXPECT_EQ(cli::Run({"benefits"}, path_, out, err), 1);
    }
    EXPECT_NE(err.str().find("Standard output is the database '" + path_ + "' itself"), std::string::npos)
        << err.str();
    EXPECT_TRUE(bytes(path_) == before);
  }
  const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  {
    __gnu_cxx::stdio_filebuf<char> file(fd, std::ios::out);
    std::ostream out(&file);
    std::ostringstream err;
    EXPECT_EQ(cli::Run({"benefits"}, path_, out, err), 0) << err.str();
  }
  EXPECT_EQ(bytes(beside).rfind("{\"perKmRates\"", 0), 0u);
}

TEST_F(BenefitExport, ReadingLeavesTheFileUnchanged) {
  VLX_FILE_ONLY("the file's time and size");
  BuildClients();
  db_.reset();
  const auto before = fs::last_write_time(path_);
  const auto size = fs::file_size(path_);
  Run({"benefits"});
  EXPECT_EQ(fs::last_write_time(path_), before);
  EXPECT_EQ(fs::file_size(path_), size);
}

}  // namespace
}  // namespace vlx::exporting
