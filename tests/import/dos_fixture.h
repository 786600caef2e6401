#pragma once
// A folder of DOS edition files for the tests: the six tables with the fields the DOS edition
// used, filled from rows given by the test.
#include <string>
#include <vector>

#include "dbf_fixture.h"

namespace vlx::test {

struct DosFiles {
  std::vector<DbfRow> co, cm, emp, pl, car, an;
  // File names as written (DOS disks copied to Linux are often upper case).
  bool lowerCaseNames = false;
  // Leave out one of the six (by its short name, e.g. "CM").
  std::string omit;
};

// Field layouts of the six files.
extern const std::vector<DbfField> kCoFields, kCmFields, kEmpFields, kPlFields, kCarFields,
    kAnFields;

void WriteDosFolder(const std::string& folder, const DosFiles& files);

// A sample covering the mappings: three companies (one without CM rows), employees with and
// without pay-period rows, vehicles purchased and leased with real and planning details.
DosFiles SampleDosFiles();

// Many companies for the benchmark and the interruption test: `companies` companies, each with
// `employees` employees of `vehicles` vehicles, each vehicle with 1999 and 2000 details.
DosFiles GeneratedDosFiles(int companies, int employees, int vehicles);
// The same files written row by row, without holding them in memory.
void WriteGeneratedDosFolder(const std::string& folder, int companies, int employees, int vehicles);

}  // namespace vlx::test
