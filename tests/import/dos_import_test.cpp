// The conversion of the DOS records: every mapping, the options, the dates, the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "common/functions.h"
#include "import_fixture.h"

namespace vlx::import::test {
namespace {

using vlx::test::DosFiles;
using vlx::test::SampleDosFiles;
using Table = std::vector<std::vector<std::string>>;

// Columns in the order of the expected tables below; each value is compared as text.
const char* kCompanyCols =
    "SELECT FileNumber, Name1, Name2, Address1, Address2, City, Prov, Postal, Dealership, "
    "AveCostCurr, AveCostPlan, PayPeriods, CurrentEmployeeNumber, PayPeriodsToDateCur, "
    "PayPeriodsToDatePlan FROM Company ORDER BY CompanyNumber";
const char* kEmployeeCols =
    "SELECT c.Name1, e.Name, e.FileNumber, e.Prov, e.Salesperson, e.PayPeriods, "
    "e.PayPeriodsToDateCur, e.TBIncludedCur, e.TBIncludedQCur, e.PayPeriodsToDatePlan, "
    "e.TBIncludedPlan, e.TBIncludedQPlan, e.UseOptionalCalc, e.MultipleVehicle, e.Department, "
    "e.CurrentVehicleNumber FROM Employee e JOIN Company c USING (CompanyNumber) "
    "ORDER BY e.EmployeeNumber";
const char* kVehicleCols =
    "SELECT e.Name, v.Description, v.SerialNumber, v.DateAvailable, v.DateReturned, v.Leased, "
    "v.CostType, v.Cost, v.PST, v.GST, v.DaysAvailableCur, v.TotalKmCur, v.PersonalKmCur, "
    "v.SBCReimbCur, v.OpCostReimbCur, v.ActualCostCur, v.DaysAvailablePlan, v.TotalKmPlan, "
    "v.PersonalKmPlan, v.SBCReimbPlan, v.OpCostReimbPlan, v.ActualCostPlan "
    "FROM Vehicle v JOIN Employee e ON e.EmployeeNumber = v.EmployeeNumber AND "
    "e.CompanyNumber = v.CompanyNumber ORDER BY v.VehicleNumber";

TEST_F(ImportFixture, CompaniesTakeEveryMappedField) {
  // Traced: CM's first 1999 row, 25000.5, becomes 250005000 in AveCostCurr and its 2000 row,
  // 26000, becomes 260000000 in AveCostPlan, while the later 1999 row of 99999 is ignored; company
  // 2 has no CM rows, so 0 and 0; provinces G, F and Z give QC, ON and empty; CO_CONC "N" gives 0,
  // while "Y" and empty give -1.
  ImportResult r = Import(SampleDosFiles());
  // Company 4 is marked deleted, so only three come in.
  EXPECT_EQ(r.companies, 3);
  EXPECT_FALSE(r.cancelled);
  // Money is stored in ten-thousandths, yes as -1.
  EXPECT_EQ(Rows(kCompanyCols),
            (Table{{"F-001", "Émond Transport Ltée", "Service de paie", "12 rue Côté", "Bureau 3",
                   "Québec", "QC", "G1K 1A1", "0", "250005000", "260000000", "26", "0", "0", "0"},
                  {"F-002", "Maple Motors", "", "1 King St", "", "Toronto", "ON", "M5H 2N2", "-1",
                   "0", "0", "52", "0", "0", "0"},
                  {"F-003", "Prairie Leasing", "", "", "", "Regina", "", "", "-1", "0",
                   "310002500", "0", "0", "0", "0"}}));
  // A clean import raises no prompt.
  EXPECT_TRUE(events.events.empty());
}

TEST_F(ImportFixture, EmployeesWithBothYearsOfPayFigures) {
  // The second option is the one the case table further down calls planning1999; off here, so 1999
  // takes the "R" rows.
  ImportResult r = Import(SampleDosFiles(), {true, false, true});
  EXPECT_EQ(r.employees, 4) << "the employee of a company that is not there stays out";
  // Only Marie-Ève's name is too long; it is cut to the 30 characters "Marie-Ève
  // Bélanger-Saint-Laure".
  EXPECT_EQ(r.shortened, 1);
  // E-10's first 1999 PL row gives 20 periods, 1500.25 as 15002500 and 1600.75 as 16007500; its
  // 2000 row gives 5, 3000000 and 3100000; its second 1999 row is ignored. Provinces A and L give
  // BC and YT; EMP_VEND "N" gives 0, "Y" and empty -1; a null EMP_PAIE gives 0.
  EXPECT_EQ(Rows(kEmployeeCols),
            (Table{{"Émond Transport Ltée", "François Côté", "E-10", "QC", "0", "26", "20",
                   "15002500", "16007500", "5", "3000000", "3100000", "-1", "0", "", "0"},
                  {"Émond Transport Ltée", "Marie-Ève Bélanger-Saint-Laure", "E-11", "BC", "-1",
                   "24", "0", "0", "0", "0", "0", "0", "-1", "0", "", "0"},
                  {"Maple Motors", "Claire Tremblay", "E-12", "ON", "0", "52", "0", "0", "0", "7",
                   "700000", "0", "-1", "0", "", "0"},
                  {"Prairie Leasing", "Émile Roy", "E-14", "YT", "-1", "0", "0", "0", "0", "0",
                   "0", "0", "-1", "0", "", "0"}}));
}

TEST_F(ImportFixture, VehiclesWithRealDetailsFor1999AndPlanningFor2000) {
  ImportResult r = Import(SampleDosFiles(), {true, false, true});
  EXPECT_EQ(r.vehicles, 4);
  // Amounts are in ten-thousandths: cost 25000 is 250000000, TVP 2000 goes to PST as 20000000 and
  // GST 1750 as 17500000; the 2000 "P" row's 1.5, 2.5 and 3.5 give 15000, 25000 and 35000. For
  // leased cars CAR_TLOC "M" and "P" give CostType M and P.
  EXPECT_EQ(Rows(kVehicleCols),
            (Table{// Purchased: "C" whatever the lease kind says; 1999 from the "R" row.
                  {"François Côté", "Ford Taurus", "SN-1", "1999-03-01", "0100-01-01", "0", "C",
                   "250000000", "20000000", "17500000", "306", "24000", "6000", "1000000",
                   "2000000", "30000000", "366", "25000", "7000", "15000", "25000", "35000"},
                  // Leased; the 1999 row gives 0 days, so the dates do; no 2000 row.
                  {"François Côté", "Leased van", "SN-2", "1998-06-15", "1999-12-31", "-1", "M",
                   "5750000", "460000", "402500", "365", "1000", "500", "0", "0", "0", "0", "0",
                   "0", "0", "0", "0"},
                  // Month 00, day 00: the last day of November of the year before.
                  {"Marie-Ève Bélanger-Saint-Laure", "Dodge Caravan", "SN-3", "1998-11-30",
                   "2000-01-15", "-1", "P", "4000000", "320000", "280000", "365", "0", "0", "0",
                   "0", "0", "15", "0", "0", "0", "0", "0"},
                  // Empty dates stay empty; "l" is not "L".
                  {"Claire Tremblay", "Honda Civic", "SN-4", "0100-01-01", "0100-01-01", "0", "C",
                   "180000000", "0", "0", "365", "0", "0", "0", "0", "0", "366", "0", "0", "0",
                   "0", "0"}}));
}

TEST_F(ImportFixture, PlanningDataFor1999TakesThePRows) {
  // With the second option set, 1999 takes the "P" row: 200 days, 20000 and 5000 km, and 10, 20
  // and 300 as 100000, 200000 and 3000000. With the third option off, 2000 gets only its days from
  // the dates (366, no kilometres), and E-10's planning pay periods stay 0.
  Import(SampleDosFiles(), {true, true, false});
  EXPECT_EQ(Rows("SELECT DaysAvailableCur, TotalKmCur, PersonalKmCur, SBCReimbCur, OpCostReimbCur, "
                 "ActualCostCur, DaysAvailablePlan, TotalKmPlan FROM Vehicle WHERE Description = 'Ford Taurus'"),
            (Table{{"200", "20000", "5000", "100000", "200000", "3000000", "366", "0"}}));
  EXPECT_EQ(Rows("SELECT PayPeriodsToDateCur, PayPeriodsToDatePlan FROM Employee WHERE FileNumber = 'E-10'"),
            (Table{{"20", "0"}}));
}

// The kind of details is compared ignoring letter case, as the DOS edition's queries did: an
// "r" row is real data and a "p" row planning data.
TEST_F(ImportFixture, KindsOfDetailsMatchIgnoringLetterCase) {
  // Expected Ford values: 306 and 24000 from the "R" row when 1999 is real, 200 and 20000 from the
  // "P" row when it is planning; 2000 comes from the "P" row in both.
  struct Case {
    const char* name;
    bool planning1999;
    Table ford;  // DaysAvailableCur, TotalKmCur, DaysAvailablePlan, TotalKmPlan
  } cases[] = {{"real", false, {{"306", "24000", "366", "25000"}}},
               {"planning", true, {{"200", "20000", "366", "25000"}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DosFiles f = SampleDosFiles();
    for (vlx::test::DbfRow& row : f.an) {
      // Cell 3 is AN_TYPE; "R" and "P" become "r" and "p".
      std::string& kind = std::get<std::string>(row.cells[3]);
      kind[0] = char(std::tolower(static_cast<unsigned char>(kind[0])));
    }
    Import(f, {true, c.planning1999, true});
    EXPECT_EQ(Rows("SELECT DaysAvailableCur, TotalKmCur, DaysAvailablePlan, TotalKmPlan FROM Vehicle "
                   "WHERE Description = 'Ford Taurus' ORDER BY VehicleNumber DESC LIMIT 1"),
              c.ford);
  }
}

// Files of other DOS programs: dBASE III PLUS gives a table with a memo field the version byte
// 0x83, and some writers count a NUL after the field descriptors in the header.
TEST_F(ImportFixture, FilesWithAMemoFieldOrANulAfterTheirHeaderAreImported) {
  // The memo field is added to the CO layout only for this rewrite.
  std::vector<vlx::test::DbfField> fields = vlx::test::kCoFields;
  fields.push_back({"CO_NOTE", 'M', 10, 0});
  DosFiles f = SampleDosFiles();
  // Every file is written first, then VX_CO.DBF is replaced and VX_CAR.DBF patched.
  vlx::test::WriteDosFolder(dos.path(), f);
  // Each memo cell holds a ten-character block number, written as it is.
  for (vlx::test::DbfRow& row : f.co) row.cells.push_back(vlx::test::Raw{"         1"});
  vlx::test::WriteDbf(dos.File("VX_CO.DBF"), fields, f.co);
  std::string co = vlx::test::ReadBytes(dos.File("VX_CO.DBF"));
  // Byte 0 of a DBF header is the version byte.
  co[0] = char(0x83);
  vlx::test::WriteBytes(dos.File("VX_CO.DBF"), co);
  std::string car = vlx::test::ReadBytes(dos.File("VX_CAR.DBF"));
  // Bytes 8 and 9 hold the header length, low byte first; for the eleven CAR fields that is 32 +
  // 11 × 32 + 1 = 385.
  std::size_t headerLen = std::uint8_t(car[8]) | (std::uint8_t(car[9]) << 8);
  // The NUL goes after the descriptors' terminator and before the first record; the length grows
  // by one so the records are still found.
  car.insert(headerLen, 1, '\0');
  car[8] = char((headerLen + 1) & 0xFF);
  car[9] = char((headerLen + 1) >> 8);
  vlx::test::WriteBytes(dos.File("VX_CAR.DBF"), car);

  // Reads the patched folder as it is, without rewriting it from rows.
  ImportResult r = ImportFolder({true, false, true});
  EXPECT_EQ(r.companies, 3);
  EXPECT_EQ(r.vehicles, 4);
  EXPECT_EQ(Rows("SELECT Name1 FROM Company ORDER BY CompanyNumber"),
            (Table{{"Émond Transport Ltée"}, {"Maple Motors"}, {"Prairie Leasing"}}));
  EXPECT_EQ(Rows("SELECT Description, SerialNumber, Cost FROM Vehicle ORDER BY VehicleNumber"),
            (Table{{"Ford Taurus", "SN-1", "250000000"},
                   {"Leased van", "SN-2", "5750000"},
                   {"Dodge Caravan", "SN-3", "4000000"},
                   {"Honda Civic", "SN-4", "180000000"}}));
}

TEST_F(ImportFixture, WithoutDetailsOnlyTheDaysComeFromTheDates) {
  // Default options: no details are taken, so only the days come from the dates.
  Import(SampleDosFiles());
  // Ford, from 1999-03-01 to the end of 1999, gives 365 - 59 = 306 days and all 366 of 2000; the
  // van returned 1999-12-31 gives 365 and 0; the Caravan, available from 1998-11-30 and returned
  // 2000-01-15, gives 365 and 15; the Civic's empty dates give whole years.
  EXPECT_EQ(Rows("SELECT DaysAvailableCur, TotalKmCur, SBCReimbCur, DaysAvailablePlan, TotalKmPlan "
                 "FROM Vehicle ORDER BY VehicleNumber"),
            (Table{{"306", "0", "0", "366", "0"},
                  {"365", "0", "0", "0", "0"},
                  {"365", "0", "0", "15", "0"},
                  {"365", "0", "0", "366", "0"}}));
  // PL figures are not taken either.
  EXPECT_EQ(One("SELECT COUNT(*) FROM Employee WHERE PayPeriodsToDateCur <> 0 OR TBIncludedPlan <> 0"), "0");
}

TEST_F(ImportFixture, SameFolderTwiceAddsEverythingTwice) {
  ImportResult first = Import(SampleDosFiles(), {true, false, true});
  // Reads the folder the first Import wrote.
  ImportResult second = ImportFolder({true, false, true});
  EXPECT_EQ(second.companies, first.companies);
  // Three companies, four employees and four vehicles each time.
  EXPECT_EQ(One("SELECT COUNT(*) FROM Company"), "6");
  EXPECT_EQ(One("SELECT COUNT(*) FROM Employee"), "8");
  EXPECT_EQ(One("SELECT COUNT(*) FROM Vehicle"), "8");
  // The second copy hangs on its own company and employees.
  EXPECT_EQ(One("SELECT COUNT(DISTINCT CompanyNumber) FROM Employee"), "6");
  EXPECT_EQ(One("SELECT COUNT(*) FROM Vehicle v LEFT JOIN Employee e ON e.EmployeeNumber = "
                "v.EmployeeNumber AND e.CompanyNumber = v.CompanyNumber WHERE e.Name IS NULL"), "0");
}

TEST_F(ImportFixture, LowerCaseFileNamesAndMissingFilesAreFine) {
  DosFiles f = SampleDosFiles();
  f.lowerCaseNames = true;
  f.omit = "CM";
  // Without VX_CM.DBF the average costs stay zero.
  ImportResult r = Import(f, {true, false, true});
  EXPECT_EQ(r.companies, 3);
  EXPECT_EQ(One("SELECT SUM(AveCostCurr) + SUM(AveCostPlan) FROM Company"), "0");
  EXPECT_EQ(r.vehicles, 4);
}

TEST_F(ImportFixture, FieldsMissingFromTheFilesKeepTheirDefaults) {
  using vlx::test::DbfField;
  DosFiles f = SampleDosFiles();
  vlx::test::WriteDosFolder(dos.path(), f);
  // An employee file without the name, province and salesperson fields.
  vlx::test::WriteDbf(dos.File("VX_EMP.DBF"), {{"EMP_NO", 'N', 5, 0}, {"EMP_C_NO", 'N', 4, 0}},
                      {{{10.0, 1.0}}});
  ImportResult r = ImportFolder();
  EXPECT_EQ(r.employees, 1);
  EXPECT_EQ(Rows("SELECT Name, Prov, Salesperson, UseOptionalCalc FROM Employee"),
            (Table{{"", "", "0", "-1"}}));
  // Employee 10's two cars.
  EXPECT_EQ(r.vehicles, 2);
  EXPECT_TRUE(events.events.empty());
}

TEST_F(ImportFixture, ADamagedFileIsRefusedBeforeAnythingIsWritten) {
  DosFiles f = SampleDosFiles();
  // AN_D_AV of the third AN record; "3x6" is padded to six characters and is not a number. Records
  // count from 1, hence "record 3".
  f.an[2].cells[4] = vlx::test::Raw{"3x6"};
  vlx::test::WriteDosFolder(dos.path(), f);
  try {
    ImportFolder();
    FAIL() << "accepted";
  } catch (const dbase::FormatError& e) {
    EXPECT_NE(e.description().find("VX_AN.DBF"), std::string::npos) << e.description();
    EXPECT_NE(e.description().find("record 3, field AN_D_AV"), std::string::npos) << e.description();
  }
  // The error comes before any write, so the database stays empty.
  EXPECT_EQ(One("SELECT COUNT(*) FROM Company"), "0");
}

// A stop at the error prompt leaves whole companies only.
TEST_F(ImportFixture, NoAtTheErrorPromptRollsBackTheCompanyBeingConverted) {
  // Maple Motors is the second company, so the first one is already written when this insert
  // fails.
  FailInsertsWhere("Company", "Name1 = 'Maple Motors'");
  // Answers No to the error prompt.
  events.answer = false;
  ImportResult r = Import(SampleDosFiles());
  EXPECT_TRUE(r.cancelled);
  ASSERT_EQ(events.events.size(), 1u);
  EXPECT_EQ(events.events[0].title, kStepFailureTitle);
  EXPECT_NE(events.events[0].description.find(OverflowSaid()), std::string::npos)
      << events.events[0].description;
  // Émond Transport with its employees E-10 and E-11 stays, matching the counts below.
  EXPECT_EQ(Rows("SELECT Name1 FROM Company"), (Table{{"Émond Transport Ltée"}}));
  EXPECT_EQ(One("SELECT COUNT(*) FROM Employee"), "2");
  EXPECT_EQ(r.companies, 1);
  EXPECT_EQ(r.employees, 2);
}

TEST_F(ImportFixture, YesAtTheErrorPromptGoesOnWithTheNextStep) {
  FailInsertsWhere("Company", "Name1 = 'Maple Motors'");
  ImportResult r = Import(SampleDosFiles());
  EXPECT_FALSE(r.cancelled);
  ASSERT_EQ(events.events.size(), 1u);
  // The company that could not be added is left out and counted; the next one goes in.
  EXPECT_EQ(r.companies, 2);
  EXPECT_EQ(r.leftOut, 1);
  // Prairie Leasing, the third company, goes in after the failure.
  EXPECT_EQ(Rows("SELECT Name1 FROM Company ORDER BY CompanyNumber"),
            (Table{{"Émond Transport Ltée"}, {"Prairie Leasing"}}));
  EXPECT_EQ(One("SELECT COUNT(*) FROM Employee WHERE FileNumber = 'E-12'"), "0")
      << "nothing of the company left out";
  // The number goes in parentheses after the engine's text.
  EXPECT_EQ(StepFailureText(Failure(3349, "Numeric field overflow.")),
            "The following error has occured: \n\nNumeric field overflow. (3349)\n\nYou may ignore "
            "the error and continue the import by clicking 'YES', or stop the import by clicking "
            "'NO'.");
}

TEST_F(ImportFixture, AVehicleFailureSkipsTheRestOfThatEmployeesVehicles) {
  // Ford Taurus is the first of E-10's two cars, so the Leased van after it is skipped.
  FailInsertsWhere("Vehicle", "Description = 'Ford Taurus'");
  ImportResult r = Import(SampleDosFiles());
  ASSERT_EQ(events.events.size(), 1u);
  EXPECT_EQ(events.events[0].title, "Import.ImportVehicle");
  EXPECT_EQ(r.vehicles, 2) << "the van after the failing car is skipped; other employees go on";
  // Dodge (E-11) and Honda (E-12) go in.
  EXPECT_EQ(Rows("SELECT Description FROM Vehicle ORDER BY VehicleNumber"),
            (Table{{"Dodge Caravan"}, {"Honda Civic"}}));
}

TEST_F(ImportFixture, OnTheCommandLineAnEmployeeFailureDropsTheWholeCompany) {
  FailInsertsWhere("Employee", "FileNumber = 'E-11'");  // the first company's second employee
  // Answers No to the error prompt.
  events.answer = false;
  ImportResult r = Import(SampleDosFiles());
  EXPECT_TRUE(r.cancelled);
  ASSERT_EQ(events.events.size(), 1u);
  EXPECT_EQ(events.events[0].title, "Import.ImportEmployee");
  // The failure is in the first company, so nothing of it stays, not even E-10, written before it;
  // the counts fall back to 0 too.
  EXPECT_EQ(One("SELECT COUNT(*) FROM Company"), "0");
  EXPECT_EQ(One("SELECT COUNT(*) FROM Employee"), "0");
  EXPECT_EQ(One("SELECT COUNT(*) FROM Vehicle"), "0");
  EXPECT_EQ(r.companies + r.employees + r.vehicles + r.shortened, 0);
}

struct DateCase {
  const char* text;
  const char* iso;
};

// Lets gtest print a case as its text and expected date.
void PrintTo(const DateCase& c, std::ostream* os) { *os << '"' << c.text << "\" gives " << c.iso; }

class YMD2DateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(YMD2DateTest, GivesTheCalendarDate) {
  // Two-digit years below 50 are 20xx ("491231" is 2049), from 50 on 19xx ("500101" is 1950).
  // Months and days out of range roll over: "991301" is 2000-01-01, "990229" 1999-03-01; "999999"
  // runs 99 months to 2007-03, whose day 0 is 2007-02-28, then 99 days to 2007-06-07; month and
  // day 00 step back, so "990000" is 1998-11-30. Empty and blank give 0100-01-01.
  DateSerial d = YMD2Date(FieldValue(std::string(GetParam().text)));
  EXPECT_EQ(db::DateToIso(d), GetParam().iso);
}

INSTANTIATE_TEST_SUITE_P(
    Import, YMD2DateTest,
    ::testing::Values(DateCase{"", "0100-01-01"}, DateCase{"   ", "0100-01-01"},
                      DateCase{"990301", "1999-03-01"}, DateCase{"000115", "2000-01-15"},
                      DateCase{"491231", "2049-12-31"}, DateCase{"500101", "1950-01-01"},
                      DateCase{"990000", "1998-11-30"}, DateCase{"991301", "2000-01-01"},
                      DateCase{"990132", "1999-02-01"}, DateCase{"990229", "1999-03-01"},
                      DateCase{"000229", "2000-02-29"}, DateCase{"9A0301", "2009-03-01"},
                      DateCase{"AB0301", "2000-03-01"}, DateCase{" 990301 ", "1999-03-01"},
                      DateCase{"9903", "1999-02-28"}, DateCase{"999999", "2007-06-07"}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores: " 990301 " becomes
      // "T_990301__13", and the index keeps every name distinct.
      std::string n = std::string("T") + info.param.text;
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n + "_" + std::to_string(info.index);
    });

TEST(ConvertProv, MapsTheTwelveLettersExactly) {
  // Indexed by c - 'A': 'G' is 6, giving "QC".
  const char* expected[] = {"BC", "AB", "SK", "MB", "NT", "ON", "QC", "NB", "PE", "NS", "NF", "YT"};
  for (char c = 'A'; c <= 'L'; ++c)
    EXPECT_EQ(ConvertProv(std::string(1, c)), std::string(expected[c - 'A'])) << c;
  // Lower case, letters past L, empty, two letters, a leading blank and a digit all give no
  // province.
  for (const char* other : {"a", "g", "M", "Z", "", "AB", " A", "1"})
    EXPECT_EQ(ConvertProv(other), std::nullopt) << other;
}

TEST(FixNullFlds, ZeroesNumbersAndYesNoButLeavesDatesAndTexts) {
  NewRecord rec("Vehicle");
  // Every value is made null first, so FixNullFlds sees only nulls.
  for (auto& v : rec.values) v = db::Raw::MakeNull();
  FixNullFlds(rec);
  for (std::size_t i = 0; i < rec.defs.size(); ++i) {
    bool keepsNull = rec.defs[i].type == db::type::kDate || rec.defs[i].type == db::type::kText;
    EXPECT_EQ(rec.values[i].IsNull(), keepsNull) << rec.defs[i].name;
    if (!keepsNull) {
      EXPECT_EQ(rec.values[i], db::Raw::MakeInt(0)) << rec.defs[i].name;
    }
  }
}

}  // namespace
}  // namespace vlx::import::test

namespace vlx::import::test {
namespace {

// Another program writing to the file: each company's transaction cannot begin; passing over
// the error leaves the company out and says so.
TEST_F(ImportFixture, ALockedDatabaseLeavesCompaniesOutAndCountsThem) {
  VLX_FILE_ONLY("the file's write lock (on a server, one writer never keeps another from adding records)");
  // 200 ms, so each company's blocked transaction gives up quickly instead of waiting; 5000 is set
  // back at the end.
  db::SetBusyTimeout(200);
  vlx::test::WriteDosFolder(dos.path(), SampleDosFiles());
  DosData data = ReadDosFolder(dos.path());
  auto d = db::Database::Open(DbPath());
  {
    db::test::RawDb other(DbPath());
    // Holds the write lock, so no company's transaction can begin.
    other.Exec("BEGIN IMMEDIATE");
    ImportResult r = ImportDOS(*d, data, {}, events);
    EXPECT_EQ(r.companies, 0);
    // One prompt per company, three in all, each with the locked-record number; passing over each
    // leaves all three out.
    EXPECT_EQ(r.leftOut, 3);
    ASSERT_EQ(events.events.size(), 3u);
    EXPECT_EQ(events.events[0].number, db::engine::kRecordLocked);
    // Releases the lock before the second import.
    other.Exec("ROLLBACK");
  }
  events.events.clear();
  // The same data, read once, imported again into the now free database.
  ImportResult again = ImportDOS(*d, data, {}, events);
  EXPECT_EQ(again.companies, 3) << "nothing was half written";
  EXPECT_EQ(again.leftOut, 0);
  db::SetBusyTimeout(5000);
}

}  // namespace
}  // namespace vlx::import::test

namespace vlx::import::test {
namespace {

// A value the database field cannot hold, or holds but the program would read as another
// (an amount or a distance beyond what the windows accept), is refused before anything is
// written, naming the file, the record and the field.
struct RangeCase {
  const char* name;
  std::function<void(DosFiles&)> change;
  const char* says;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class ValueOutOfRange : public ImportFixture, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ValueOutOfRange, IsRefusedBeforeAnythingIsWritten) {
  DosFiles f = SampleDosFiles();
  // The case's change is applied to the sample before the files are written.
  GetParam().change(f);
  vlx::test::WriteDosFolder(dos.path(), f);
  try {
    ImportFolder({true, false, true});
    FAIL() << "accepted";
  } catch (const dbase::FormatError& e) {
    EXPECT_NE(e.description().find(GetParam().says), std::string::npos) << e.description();
  }
  // Checked after the exception: nothing was written.
  EXPECT_EQ(One("SELECT COUNT(*) FROM Company"), "0");
  EXPECT_EQ(One("SELECT COUNT(*) FROM Vehicle"), "0");
}

// Record numbers count from 1: car[0] is record 1, car[3] record 4. 1e17 fits the 20-wide CAR_COST
// field but not the currency column; "***" fills PL_DATE's three places the way dBASE marks an
// overflow, and ten asterisks fill cm_cost; emp[3] belongs to the missing company 9.
const RangeCase kRangeCases[] = {
    {"CostBeyondTheProgramsAmounts",
     [](DosFiles& f) { f.car[0].cells[7] = vlx::test::Raw{"500000000000000.00"}; },
     "VX_CAR.DBF: record 1, field CAR_COST: \"500000000000000.00\" does not fit the vehicle's Cost "
     "(amounts from -999,999,999.99 to 999,999,999.99)"},
    {"CostBeyondTheCurrencyField", [](DosFiles& f) { f.car[3].cells[7] = 1e17; },
     "VX_CAR.DBF: record 4, field CAR_COST"},
    {"NegativeAmount", [](DosFiles& f) { f.car[1].cells[7] = vlx::test::Raw{"-1000000000.00"}; },
     "VX_CAR.DBF: record 2, field CAR_COST"},
    {"PayPeriodsBeyond16Bits", [](DosFiles& f) { f.co[1].cells[10] = 99999.0; },
     "VX_CO.DBF: record 2, field CO_PAIE: \"99999\" does not fit the company's PayPeriods "
     "(whole numbers from -32,768 to 32,767)"},
    {"EmployeePayPeriods", [](DosFiles& f) { f.emp[1].cells[6] = 32768.0; },
     "VX_EMP.DBF: record 2, field EMP_PAIE"},
    {"PayPeriodsToDate", [](DosFiles& f) { f.pl[3].cells[2] = vlx::test::Raw{"***"}; },
     "VX_PL.DBF: record 4, field PL_DATE: \"***\" is a number that did not fit its field"},
    {"AmountOverflowedInDbase", [](DosFiles& f) { f.cm[0].cells[2] = vlx::test::Raw{"**********"}; },
     "VX_CM.DBF: record 1, field cm_cost"},
    {"Kilometres", [](DosFiles& f) { f.an[2].cells[5] = 1000000.0; },
     "VX_AN.DBF: record 3, field AN_KMT: \"1000000\" does not fit the vehicle's TotalKmCur "
     "(kilometres from 0 to 999,999)"},
    {"NegativeKilometres", [](DosFiles& f) { f.an[0].cells[6] = -5.0; }, "record 1, field AN_KMP"},
    {"DaysBeyond16Bits", [](DosFiles& f) { f.an[1].cells[4] = 40000.0; }, "record 2, field AN_D_AV"},
    // Even a record no company reaches: every record of every file is checked.
    {"OrphanEmployee", [](DosFiles& f) { f.emp[3].cells[6] = 99999.0; }, "VX_EMP.DBF: record 4"},
};

// Each instance is named by its case's name field.
INSTANTIATE_TEST_SUITE_P(Import, ValueOutOfRange, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportFixture, AmountsAtTheLimitsGoIn) {
  DosFiles f = SampleDosFiles();
  // The largest and smallest amounts Cost accepts, with kilometres at 999999 and pay periods at
  // 32767.
  f.car[0].cells[7] = vlx::test::Raw{"999999999.99"};
  f.car[1].cells[7] = vlx::test::Raw{"-999999999.99"};
  f.an[0].cells[5] = 999999.0;
  f.co[0].cells[10] = 32767.0;
  ImportResult r = Import(f, {true, false, true});
  EXPECT_EQ(r.vehicles, 4);
  // 999999999.99 in ten-thousandths is 9999999999900; the van's 1000 km come from its AN row.
  EXPECT_EQ(Rows("SELECT Cost, TotalKmCur FROM Vehicle ORDER BY VehicleNumber LIMIT 2"),
            (Table{{"9999999999900", "999999"}, {"-9999999999900", "1000"}}));
  EXPECT_EQ(One("SELECT PayPeriods FROM Company WHERE FileNumber = 'F-001'"), "32767");
}

// A header that counts fewer records than the file holds would lose the last ones silently.
TEST_F(ImportFixture, ARecordCountBelowTheFileIsRefused) {
  vlx::test::WriteDosFolder(dos.path(), SampleDosFiles());
  std::string bytes = vlx::test::ReadBytes(dos.File("VX_CAR.DBF"));
  // Bytes 4 to 7 hold the record count, low byte first; with four records the low byte becomes 3
  // and the rest stay 0.
  bytes[4] = 3;  // four records in the file
  vlx::test::WriteBytes(dos.File("VX_CAR.DBF"), bytes);
  try {
    ImportFolder();
    FAIL() << "accepted";
  } catch (const dbase::FormatError& e) {
    EXPECT_NE(e.description().find("VX_CAR.DBF: the header counts 3 records"), std::string::npos)
        << e.description();
    EXPECT_NE(e.description().find("disagrees with the file size"), std::string::npos);
  }
  EXPECT_EQ(One("SELECT COUNT(*) FROM Company"), "0");
}

// Control characters (a NUL, tabs, line breaks, terminal escapes) in names become blanks; the
// summary counts the texts so changed.
TEST_F(ImportFixture, ControlCharactersInTextsBecomeBlanksAndAreCounted) {
  DosFiles f = SampleDosFiles();
  // Tab, CR and LF become blanks; the trailing ones do not survive into Name1.
  f.co[1].cells[2] = std::string("Maple\tMotors\r\n");
  f.emp[2].cells[2] = std::string("Claire\x1b[31mTremblay");
  f.car[0].cells[2] = std::string("Ford~Taurus");  // '~' becomes a NUL below
  vlx::test::WriteDosFolder(dos.path(), f);
  std::string bytes = vlx::test::ReadBytes(dos.File("VX_CAR.DBF"));
  // Turns the '~' into a NUL in the stored bytes, putting a NUL in the middle of the description.
  std::replace(bytes.begin(), bytes.end(), '~', '\0');
  vlx::test::WriteBytes(dos.File("VX_CAR.DBF"), bytes);
  ImportResult r = ImportFolder();
  // Three texts changed: Maple's name, Claire's name and the Ford description.
  EXPECT_EQ(r.controls, 3);
  EXPECT_EQ(r.shortened, 1) << "counted apart";
  EXPECT_EQ(Rows("SELECT Name1 FROM Company ORDER BY CompanyNumber"),
            (Table{{"Émond Transport Ltée"}, {"Maple Motors"}, {"Prairie Leasing"}}));
  EXPECT_EQ(One("SELECT Name FROM Employee WHERE FileNumber = 'E-12'"), "Claire [31mTremblay");
  EXPECT_EQ(One("SELECT Description FROM Vehicle WHERE SerialNumber = 'SN-1'"), "Ford Taurus")
      << "the whole text, not cut at the NUL";
  // Searches company names for any byte from 1 to 31, with a regular expression on a server and
  // GLOB on a file database.
  EXPECT_EQ(One(vlx::test::OnServer()
                    ? "SELECT COUNT(*) FROM Company WHERE Name1 COLLATE \"C\" ~ '[\\x01-\\x1f]'"
                    : "SELECT COUNT(*) FROM Company WHERE Name1 GLOB '*[' || char(1) || '-' || char(31) || ']*'"),
            "0");
}

}  // namespace
}  // namespace vlx::import::test
