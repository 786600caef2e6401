#pragma once
// The benefits of every employee of one company or of all, as data for payroll: JSON with the
// full worksheets, or CSV with the figures a payroll clerk keys in.  The amounts come from the
// same calculations as the employee window and the reports.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/row.h"
#include "database/database.h"

namespace vlx::exporting {

struct EmployeeData {
  MapRow employee;
  std::vector<MapRow> vehicles;  // DateAvailable descending, then Description
};

struct CompanyData {
  MapRow company;
  std::vector<EmployeeData> employees;  // in Name order
};

// A report row: the vehicle's fields, then the employee's for the names the vehicle lacks.
class ReportRow : public FieldSource {
 public:
  ReportRow(const MapRow& vehicle, const MapRow& employee) : vehicle_(vehicle), employee_(employee) {}
  FieldValue Field(std::string_view name) const override {
    const FieldValue* v = vehicle_.Find(name);
    return v ? *v : employee_.Field(name);
  }

 private:
  const MapRow& vehicle_;
  const MapRow& employee_;
};

void WriteBenefitsJson(std::ostream& out, const std::vector<CompanyData>& companies);
void WriteBenefitsCsv(std::ostream& out, const std::vector<CompanyData>& companies);

// The database file opened as the command line reads it: shared and read-only, its objects
// checked, and the three tables of the structure the program reads (a failure otherwise).
std::unique_ptr<db::Database> OpenForReading(const std::string& databasePath);

// The companies (all, or the one numbered), their employees and vehicles, read from a database
// file opened shared and read-only.
std::vector<CompanyData> LoadBenefitData(const std::string& databasePath,
                                         std::optional<std::int32_t> companyNumber);

}  // namespace vlx::exporting
