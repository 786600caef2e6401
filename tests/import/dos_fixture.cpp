/*
 * Describes the six tables of the DOS edition and fills folders of them for the import tests.
 * WriteDosFolder turns a DosFiles into files through WriteDbf. SampleDosFiles builds a small data
 * set by hand, with oddities the tests depend on, and Generate produces a large regular one.
 * Generate hands each row to a callback, so GeneratedDosFiles collects the rows in memory while
 * WriteGeneratedDosFolder streams the same rows, in the same order, into one DbfWriter per table.
 * The GenFile order must match both the lists array and the writers array, since each is indexed
 * by it.
 */
#include "dos_fixture.h"

#include <cctype>
#include <functional>

namespace vlx::test {

// Tests pick row cells by their position in these lists, so inserting or moving a field shifts
// every cell index after it.
const std::vector<DbfField> kCoFields = {
    {"CO_NO", 'N', 4, 0},    {"CO_FILE", 'C', 15, 0}, {"CO_NAME", 'C', 40, 0},
    {"CO_CONT", 'C', 40, 0}, {"CO_ADR1", 'C', 30, 0}, {"CO_ADR2", 'C', 30, 0},
    {"CO_VIL", 'C', 30, 0},  {"CO_CP", 'C', 10, 0},   {"CO_PROV", 'C', 1, 0},
    {"CO_CONC", 'C', 1, 0},  {"CO_PAIE", 'N', 6, 0},  {"CO_TEL", 'C', 12, 0}};
const std::vector<DbfField> kCmFields = {
    {"CM_NO", 'N', 4, 0}, {"CM_YEAR", 'C', 4, 0}, {"cm_cost", 'N', 10, 2}};
const std::vector<DbfField> kEmpFields = {
    {"EMP_NO", 'N', 5, 0},   {"EMP_C_NO", 'N', 4, 0}, {"EMP_NAME", 'C', 35, 0},
    {"EMP_FILE", 'C', 15, 0}, {"EMP_PROV", 'C', 1, 0}, {"EMP_VEND", 'C', 1, 0},
    {"EMP_PAIE", 'N', 6, 0}};
const std::vector<DbfField> kPlFields = {
    {"PL_E_NO", 'N', 5, 0}, {"PL_YEAR", 'C', 4, 0}, {"PL_DATE", 'N', 3, 0},
    {"PL_INCL", 'N', 10, 2}, {"PL_INCLP", 'N', 10, 2}};
// The two dates are six-character YYMMDD texts, not dBASE date fields.
const std::vector<DbfField> kCarFields = {
    {"CAR_NO", 'N', 3, 0},    {"CAR_E_NO", 'N', 5, 0},  {"CAR_DESC", 'C', 40, 0},
    {"CAR_SN", 'C', 20, 0},   {"CAR_DT_A", 'C', 6, 0},  {"Car_DT_R", 'C', 6, 0},
    {"CAR_STA", 'C', 1, 0},   {"CAR_COST", 'N', 20, 2}, {"CAR_TLOC", 'C', 1, 0},
    {"CAR_TVP", 'N', 10, 2},  {"CAR_GST", 'N', 10, 2}};
const std::vector<DbfField> kAnFields = {
    {"AN_E_NO", 'N', 5, 0},  {"AN_C_NO", 'N', 3, 0},  {"AN_YEAR", 'C', 4, 0},
    {"AN_TYPE", 'C', 1, 0},  {"AN_D_AV", 'N', 6, 0},  {"AN_KMT", 'N', 7, 0},
    {"AN_KMP", 'N', 7, 0},   {"AN_R_D", 'N', 10, 2},  {"AN_R_F", 'N', 10, 2},
    {"AN_R_FR", 'N', 10, 2}};

void WriteDosFolder(const std::string& folder, const DosFiles& f) {
  struct Part {
    const char* shortName;
    const std::vector<DbfField>* fields;
    const std::vector<DbfRow>* rows;
  } parts[] = {{"CO", &kCoFields, &f.co},   {"CM", &kCmFields, &f.cm},   {"EMP", &kEmpFields, &f.emp},
               {"PL", &kPlFields, &f.pl},   {"CAR", &kCarFields, &f.car}, {"AN", &kAnFields, &f.an}};
  for (const Part& p : parts) {
    // An empty omit matches no short name, so all six files are written.
    if (f.omit == p.shortName) continue;
    std::string name = std::string("VX_") + p.shortName + ".DBF";
    // The whole name is lowered, extension included: "VX_CM.DBF" becomes "vx_cm.dbf".
    if (f.lowerCaseNames)
      for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Language driver 0 and code page 850, the defaults.
    WriteDbf(folder + "/" + name, *p.fields, *p.rows);
  }
}

namespace {
// Wraps a literal as a text cell.
Cell S(const char* s) { return std::string(s); }
}  // namespace

DosFiles SampleDosFiles() {
  // Oddities the tests rely on: company 4 is deleted, company 2 has no CM rows, employee 13
  // belongs to a company 9 that does not exist, employee 14 has a null pay-period count, one car
  // has the date "990000" and one has lease state "l" instead of "L".
  DosFiles f;
  // CO_NO, FILE, NAME, CONT, ADR1, ADR2, VIL, CP, PROV, CONC, PAIE, TEL (not read)
  f.co = {
      {{1.0, S("F-001"), S("Émond Transport Ltée"), S("Service de paie"), S("12 rue Côté"),
        S("Bureau 3"), S("Québec"), S("G1K 1A1"), S("G"), S("N"), 26.0, S("418-555-0101")}},
      {{2.0, S("F-002"), S("Maple Motors"), S(""), S("1 King St"), S(""), S("Toronto"),
        S("M5H 2N2"), S("F"), S("Y"), 52.0, S("")}},
      {{3.0, S("F-003"), S("Prairie Leasing"), S(""), S(""), S(""), S("Regina"), S(""), S("Z"),
        S(""), {}, S("")}},
      {{4.0, S("GONE"), S("Deleted company"), S(""), S(""), S(""), S(""), S(""), S("A"), S("N"),
        1.0, S("")},
       true},
  };
  f.cm = {
      {{1.0, S("1999"), 25000.5}},
      {{1.0, S("2000"), 26000.0}},
      {{1.0, S("1999"), 99999.0}},  // a second row for 1999: only the first counts
      {{3.0, S("2000"), 31000.25}},
  };
  // EMP_NO, C_NO, NAME, FILE, PROV, VEND, PAIE
  f.emp = {
      {{10.0, 1.0, S("François Côté"), S("E-10"), S("G"), S("N"), 26.0}},
      {{11.0, 1.0, S("Marie-Ève Bélanger-Saint-Laurent Jr"), S("E-11"), S("A"), S("Y"), 24.0}},
      {{12.0, 2.0, S("Claire Tremblay"), S("E-12"), S("F"), S("N"), 52.0}},
      {{13.0, 9.0, S("Nobody's employee"), S("E-13"), S("F"), S("N"), 12.0}},
      {{14.0, 3.0, S("Émile Roy"), S("E-14"), S("L"), S(""), {}}},
  };
  // PL_E_NO, YEAR, DATE, INCL, INCLP
  f.pl = {
      {{10.0, S("1999"), 20.0, 1500.25, 1600.75}},
      {{10.0, S("2000"), 5.0, 300.0, 310.0}},
      {{10.0, S("1999"), 99.0, 9.0, 9.0}},
      {{12.0, S("2000"), 7.0, 70.0, 0.0}},
  };
  // CAR_NO, E_NO, DESC, SN, DT_A, DT_R, STA, COST, TLOC, TVP, GST
  f.car = {
      {{1.0, 10.0, S("Ford Taurus"), S("SN-1"), S("990301"), S(""), S("A"), 25000.0, S("M"),
        2000.0, 1750.0}},
      {{2.0, 10.0, S("Leased van"), S("SN-2"), S("980615"), S("991231"), S("L"), 575.0, S("M"),
        46.0, 40.25}},
      {{1.0, 11.0, S("Dodge Caravan"), S("SN-3"), S("990000"), S("000115"), S("L"), 400.0,
        S("P"), 32.0, 28.0}},
      {{1.0, 12.0, S("Honda Civic"), S("SN-4"), S(""), S(""), S("l"), 18000.0, S("M"), 0.0, 0.0}},
  };
  // AN_E_NO, C_NO, YEAR, TYPE, D_AV, KMT, KMP, R_D, R_F, R_FR
  f.an = {
      {{10.0, 1.0, S("1999"), S("R"), 306.0, 24000.0, 6000.0, 100.0, 200.0, 3000.0}},
      {{10.0, 1.0, S("1999"), S("P"), 200.0, 20000.0, 5000.0, 10.0, 20.0, 300.0}},
      {{10.0, 1.0, S("2000"), S("P"), 366.0, 25000.0, 7000.0, 1.5, 2.5, 3.5}},
      {{10.0, 1.0, S("2000"), S("R"), 111.0, 1.0, 1.0, 1.0, 1.0, 1.0}},
      {{10.0, 2.0, S("1999"), S("R"), 0.0, 1000.0, 500.0, 0.0, 0.0, 0.0}},
      {{10.0, 1.0, S("1999"), S("R"), 99.0, 9.0, 9.0, 9.0, 9.0, 9.0}},
  };
  return f;
}

namespace {

// The generated rows, handed to `add` with the file they belong to, in file order.
enum GenFile { kCo, kCm, kEmp, kPl, kCar, kAn };
// For companies c, employees e and vehicles v it adds c CO rows, 2c CM, c·e EMP, 2c·e PL, c·e·v
// CAR and 2c·e·v AN rows; with 2, 3 and 4 that is 2, 4, 6, 12, 24 and 48.
void Generate(int companies, int employees, int vehicles,
              const std::function<void(GenFile, DbfRow&&)>& add) {
  // Counted across all companies, so each employee number is unique in the EMP file.
  int empNo = 0;
  for (int c = 1; c <= companies; ++c) {
    std::string name = "Company " + std::to_string(c);
    add(kCo, {{double(c), S("F"), Cell(name), S("Paie"), S("1 rue Principale"), S(""),
               S("Montréal"), S("H2X 1Y4"), S("G"), S("N"), 26.0, S("")}});
    add(kCm, {{double(c), S("1999"), 25000.0}});
    add(kCm, {{double(c), S("2000"), 26000.0}});
    for (int e = 0; e < employees; ++e) {
      ++empNo;
      add(kEmp, {{double(empNo), double(c), Cell("Employé " + std::to_string(empNo)), S("E"),
                  S("G"), S("N"), 26.0}});
      add(kPl, {{double(empNo), S("1999"), 20.0, 1500.0, 1600.0}});
      add(kPl, {{double(empNo), S("2000"), 5.0, 300.0, 310.0}});
      // Vehicle numbers restart at 1 for each employee; odd numbers get state "A", even ones "L".
      for (int v = 1; v <= vehicles; ++v) {
        add(kCar, {{double(v), double(empNo), S("Véhicule"), S("SN"), S("990301"), S(""),
                    S(v % 2 ? "A" : "L"), 25000.0, S("M"), 2000.0, 1750.0}});
        add(kAn, {{double(empNo), double(v), S("1999"), S("R"), 306.0, 24000.0, 6000.0, 100.0,
                   200.0, 3000.0}});
        add(kAn, {{double(empNo), double(v), S("2000"), S("P"), 366.0, 25000.0, 7000.0, 0.0,
                   0.0, 0.0}});
      }
    }
  }
}

}  // namespace

DosFiles GeneratedDosFiles(int companies, int employees, int vehicles) {
  DosFiles f;
  // Listed in GenFile order, so lists[kCar] is &f.car.
  std::vector<DbfRow>* lists[] = {&f.co, &f.cm, &f.emp, &f.pl, &f.car, &f.an};
  Generate(companies, employees, vehicles, [&](GenFile file, DbfRow&& row) {
    lists[file]->push_back(std::move(row));
  });
  return f;
}

void WriteGeneratedDosFolder(const std::string& folder, int companies, int employees, int vehicles) {
  // Upper-case names with language driver 0 and code page 850, as WriteDosFolder writes them by
  // default.
  DbfWriter co(folder + "/VX_CO.DBF", kCoFields), cm(folder + "/VX_CM.DBF", kCmFields),
      emp(folder + "/VX_EMP.DBF", kEmpFields), pl(folder + "/VX_PL.DBF", kPlFields),
      car(folder + "/VX_CAR.DBF", kCarFields), an(folder + "/VX_AN.DBF", kAnFields);
  DbfWriter* writers[] = {&co, &cm, &emp, &pl, &car, &an};
  Generate(companies, employees, vehicles,
           [&](GenFile file, DbfRow&& row) { writers[file]->Add(row); });
  // Closed explicitly so a failed rename throws here instead of being swallowed by a destructor.
  for (DbfWriter* w : writers) w->Close();
}

}  // namespace vlx::test
