#include "import/dos_data.h"

#include <dirent.h>

#include <charconv>
#include <memory>

#include "common/text.h"

namespace vlx::import {
namespace {

std::string NumberKey(double d) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, d == 0 ? 0.0 : d);
  return std::string(buf, r.ptr);
}

const std::vector<std::uint32_t> kNone;

// ASCII letters only: the keys are compared as the DOS edition compared them.
std::string Upper(std::string_view s) {
  std::string t(s);
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return t;
}

// Fields read from each file.
const std::vector<std::string_view> kCO = {"CO_NO", "CO_FILE", "CO_NAME", "CO_CONT", "CO_ADR1",
                                           "CO_ADR2", "CO_VIL", "CO_CP", "CO_PROV", "CO_CONC",
                                           "CO_PAIE"};
const std::vector<std::string_view> kCM = {"CM_NO", "CM_YEAR", "CM_COST"};
const std::vector<std::string_view> kEMP = {"EMP_NO", "EMP_C_NO", "EMP_NAME", "EMP_FILE",
                                            "EMP_PROV", "EMP_VEND", "EMP_PAIE"};
const std::vector<std::string_view> kPL = {"PL_E_NO", "PL_YEAR", "PL_DATE", "PL_INCL", "PL_INCLP"};
const std::vector<std::string_view> kCAR = {"CAR_NO", "CAR_E_NO", "CAR_DESC", "CAR_SN",
                                            "CAR_DT_A", "CAR_DT_R", "CAR_STA", "CAR_COST",
                                            "CAR_TLOC", "CAR_TVP", "CAR_GST"};
const std::vector<std::string_view> kAN = {"AN_E_NO", "AN_C_NO", "AN_YEAR", "AN_TYPE", "AN_D_AV",
                                           "AN_KMT", "AN_KMP", "AN_R_D", "AN_R_F", "AN_R_FR"};

}  // namespace

const dbase::Value* DosTable::Get(std::size_t row, std::string_view field) const {
  for (std::size_t c = 0; c < columns.size(); ++c)
    if (EqualsAsciiNoCase(columns[c], field)) return &values_[row * columns.size() + c];
  return nullptr;
}

void DosTable::Load(dbase::Table& table, const std::vector<std::string_view>& wanted) {
  std::vector<int> at;
  for (std::string_view w : wanted) {
    int i = table.FieldIndex(w);
    if (i < 0) continue;
    columns.emplace_back(w);
    at.push_back(i);
  }
  while (table.Next()) {
    ++rows_;
    for (int i : at) values_.push_back(table.Get(i));
  }
}

std::optional<double> KeyNumber(const dbase::Value* v) {
  if (!v) return std::nullopt;
  if (v->kind == dbase::Value::Kind::Number) return v->number;
  if (v->kind != dbase::Value::Kind::Text) return std::nullopt;
  std::string_view s = v->text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double d = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return d == 0 ? 0.0 : d;
}

std::string KeyText(const dbase::Value* v) {
  if (!v || v->kind != dbase::Value::Kind::Text) return v && v->kind == dbase::Value::Kind::Number ? v->text : std::string();
  return Upper(v->text);
}

const std::vector<std::uint32_t>& DosData::EmployeesOf(double company) const {
  auto it = empByCompany_.find(company == 0 ? 0.0 : company);
  return it == empByCompany_.end() ? kNone : it->second;
}

const std::vector<std::uint32_t>& DosData::VehiclesOf(double employee) const {
  auto it = carByEmployee_.find(employee == 0 ? 0.0 : employee);
  return it == carByEmployee_.end() ? kNone : it->second;
}

namespace {
std::optional<std::uint32_t> Find(const std::unordered_map<std::string, std::uint32_t>& m,
                                  const std::string& key) {
  auto it = m.find(key);
  if (it == m.end()) return std::nullopt;
  return it->second;
}
}  // namespace

std::optional<std::uint32_t> DosData::FirstCM(double company, std::string_view year) const {
  return Find(cm_, NumberKey(company) + '\x1f' + Upper(year));
}

std::optional<std::uint32_t> DosData::FirstPL(double employee, std::string_view year) const {
  return Find(pl_, NumberKey(employee) + '\x1f' + Upper(year));
}

std::optional<std::uint32_t> DosData::FirstAN(double employee, double vehicle, std::string_view year,
                                              std::string_view kind) const {
  return Find(an_, NumberKey(employee) + '\x1f' + NumberKey(vehicle) + '\x1f' + Upper(year) +
                       '\x1f' + Upper(kind));
}

void DosData::BuildIndexes() {
  empByCompany_.clear();
  carByEmployee_.clear();
  cm_.clear();
  pl_.clear();
  an_.clear();
  // A row whose key is missing (or whose key field the file lacks) matches nothing, as a
  // comparison with a null does.
  for (std::size_t r = 0; r < EMP.Rows(); ++r)
    if (auto k = KeyNumber(EMP.Get(r, "EMP_C_NO"))) empByCompany_[*k].push_back(std::uint32_t(r));
  for (std::size_t r = 0; r < CAR.Rows(); ++r)
    if (auto k = KeyNumber(CAR.Get(r, "CAR_E_NO"))) carByEmployee_[*k].push_back(std::uint32_t(r));
  // emplace keeps the first row of each key.
  for (std::size_t r = 0; r < CM.Rows(); ++r)
    if (auto k = KeyNumber(CM.Get(r, "CM_NO")); k && CM.Get(r, "CM_YEAR"))
      cm_.emplace(NumberKey(*k) + '\x1f' + KeyText(CM.Get(r, "CM_YEAR")), std::uint32_t(r));
  for (std::size_t r = 0; r < PL.Rows(); ++r)
    if (auto k = KeyNumber(PL.Get(r, "PL_E_NO")); k && PL.Get(r, "PL_YEAR"))
      pl_.emplace(NumberKey(*k) + '\x1f' + KeyText(PL.Get(r, "PL_YEAR")), std::uint32_t(r));
  for (std::size_t r = 0; r < AN.Rows(); ++r) {
    auto e = KeyNumber(AN.Get(r, "AN_E_NO"));
    auto c = KeyNumber(AN.Get(r, "AN_C_NO"));
    if (!e || !c || !AN.Get(r, "AN_YEAR") || !AN.Get(r, "AN_TYPE")) continue;
    an_.emplace(NumberKey(*e) + '\x1f' + NumberKey(*c) + '\x1f' + KeyText(AN.Get(r, "AN_YEAR")) +
                    '\x1f' + KeyText(AN.Get(r, "AN_TYPE")),
                std::uint32_t(r));
  }
}

std::string FindFileNoCase(const std::string& folder, std::string_view name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return {};
  std::string found;
  while (dirent* e = ::readdir(dir.get())) {
    std::string_view n = e->d_name;
    if (!EqualsAsciiNoCase(n, name)) continue;
    if (!found.empty())
      throw dbase::FormatError("The folder holds both " + found + " and " + std::string(n) +
                               ": remove the one that is not the DOS data.");
    found = n;
  }
  return found;
}

DosData ReadDosFolder(const std::string& folder, int codePage) {
  DosData data;
  data.folder = folder;
  struct Part {
    const char* file;
    DosTable* table;
    const std::vector<std::string_view>* wanted;
  };
  const Part parts[] = {{"VX_CO.DBF", &data.CO, &kCO},    {"VX_CM.DBF", &data.CM, &kCM},
                        {"VX_EMP.DBF", &data.EMP, &kEMP}, {"VX_PL.DBF", &data.PL, &kPL},
                        {"VX_CAR.DBF", &data.CAR, &kCAR}, {"VX_AN.DBF", &data.AN, &kAN}};
  for (const Part& p : parts) {
    std::string name = FindFileNoCase(folder, p.file);
    if (name.empty()) continue;  // a table the DOS data lacks reads as empty
    dbase::Table t = dbase::Table::Open(folder + "/" + name, codePage);
    p.table->present = true;
    p.table->file = name;
    p.table->Load(t, *p.wanted);
  }
  data.BuildIndexes();
  return data;
}

}  // namespace vlx::import
