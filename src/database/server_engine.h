#pragma once
// The PostgreSQL half of the engine (libpq): the statements of a server connection and the
// translation of the program's SQL text and failures.  Only engine.cpp and the server's own
// set-up use this header.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "database/values.h"

struct pg_conn;
struct pg_result;

namespace vlx::db {

class Connection;
struct ServerPrepared;

// The program's SQL as the server reads it: "?" and "?N" parameters as "$N", the program's
// table and field names quoted (the server keeps their letter case), "main." dropped and
// "temp." as "pg_temp.".  Quoted texts, quoted names and comments are left as they are.
std::string ServerSql(std::string_view sql);

// The failure for a server's error: its SQLSTATE read as the engine numbers the program knows.
Failure MapServerError(std::string_view sqlState, std::string_view message, std::string_view constraint,
                       std::string_view where);

class ServerStatement {
 public:
  ServerStatement(Connection& conn, std::string_view sql);
  ~ServerStatement();
  ServerStatement(const ServerStatement&) = delete;
  ServerStatement& operator=(const ServerStatement&) = delete;

  void Bind(int index, const Raw& value);
  bool Step();
  void Reset();
  int ColumnCount() const;
  std::string ColumnName(int col) const;
  std::string ColumnDeclType(int col) const;
  std::string ColumnTable(int col) const;
  void ReadColumn(int col, Raw& out) const;
  std::int64_t ColumnInt(int col) const;
  std::string ColumnText(int col) const;
  bool ColumnIsNull(int col) const;

 private:
  void Acquire();  // the connection's prepared statement for text_, made when missing

  Connection& conn_;
  std::string text_;  // as the server reads it
  std::shared_ptr<ServerPrepared> prepared_;  // its name, parameters and columns
  pg_result* result_ = nullptr;  // the rows of the run in progress
  int row_ = -1;
  std::vector<std::optional<std::string>> params_;
};

// Runs statements without parameters on a server connection (several separated by ";").
void ServerExec(Connection& conn, std::string_view sql);
bool ServerInTransaction(const Connection& conn);
// After a rollback: forgets what the rollback may have undone (tables made or changed in it) and
// drops the prepared statements no longer used, once the transaction allows it.
void DeallocateUnused(Connection& conn);
// The connection is closing: what it kept of the server's statements and tables goes.
void EndServerSession(const Connection& conn);
// The prepared statements the connection keeps, for the tests.
std::size_t ServerPreparedCount(const Connection& conn);

// The server's declared type as the file's declared type text ("VARCHAR(40)", "CURRENCY"...).
std::string FileTypeOfServerType(std::string_view serverType);

}  // namespace vlx::db
