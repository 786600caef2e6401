#include "export/benefits_export.h"

#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <filesystem>

#include "app_state/years_in_force.h"
#include "export/batch_queue.h"
#include "export/benefit_documents.h"

namespace vlx::exporting {
namespace {

// What a batch holds, in order: a company's start, an employee with its vehicles, a company's
// end; rows from cell `at` of the batch's rows.
struct Piece {
  enum Kind { Company, Employee, CompanyEnd } kind;
  std::size_t at = 0, vehicles = 0;
};

struct Batch {
  StoredRows rows;
  std::vector<Piece> pieces;
};

}  // namespace

// SQLite is stepped on this thread, the one that opened the file; the values are decoded, the
// figures computed and written beside it on a second, in order, so that a figure that cannot
// be computed is reported exactly as the window reports it.
std::size_t ExportBenefits(const std::string& databasePath, std::optional<std::int32_t> companyNumber,
                           Format format, std::ostream& out) {
  auto db = OpenForReading(databasePath);
  // The file's years and their rules, before any figure is computed.
  app::PutYearsInForce(*db, db::DataFolderOf(databasePath));
  BenefitReader reader(*db, companyNumber);
  // Few batches ahead, each going back to the reader once written: the same memory serves the
  // whole export, taken from the system once (on a virtual machine a new page costs as much as
  // a row's figures).
  BatchQueue<Batch> queue(2);
  std::mutex spareMutex;
  std::vector<Batch> spares;
  bool complete = false;
  std::exception_ptr writeFailure;
  std::thread writer([&] {
    try {
      auto document = format == Format::Csv ? CsvDocument(out) : JsonDocument(out);
      MapRow company;
      EmployeeData employee;
      Batch batch;
      while (queue.Pop(batch)) {
        for (const Piece& p : batch.pieces) {
          switch (p.kind) {
            case Piece::Company:
              reader.Companies().Decode(batch.rows, p.at, company);
              document->BeginCompany(company);
              break;
            case Piece::Employee:
              DecodeEmployee(reader, batch.rows, p.at, p.vehicles, employee);
              document->Employee(employee);
              break;
            case Piece::CompanyEnd: document->EndCompany(); break;
          }
        }
        batch.rows.cells.clear();
        batch.rows.texts.clear();
        batch.pieces.clear();
        std::lock_guard lock(spareMutex);
        spares.push_back(std::move(batch));  // as many as the queue lets be made
      }
      if (complete) document->Finish();
    } catch (...) {
      writeFailure = std::current_exception();
      queue.Stop();
    }
  });
  std::size_t companies = 0;
  try {
    constexpr std::size_t kPieces = 64;
    Batch batch;
    // Should the writer fail, it takes nothing more and the reading stops; its failure is
    // raised at the end.
    bool going = true;
    auto piece = [&](Piece p) {
      batch.pieces.push_back(p);
      if (batch.pieces.size() < kPieces) return;
      Batch next;
      {
        std::lock_guard lock(spareMutex);
        if (!spares.empty()) {
          next = std::move(spares.back());
          spares.pop_back();
        }
      }
      if (next.rows.cells.capacity() == 0) {
        // A new one as large as the last: made once, not grown by copies.
        next.rows.cells.reserve(batch.rows.cells.size());
        next.rows.texts.reserve(batch.rows.texts.size());
        next.pieces.reserve(kPieces);
      }
      going = queue.Push(std::exchange(batch, std::move(next)));
    };
    while (going && reader.NextCompany(batch.rows)) {
      ++companies;
      piece({Piece::Company, batch.rows.cells.size() - reader.Companies().Width()});
      while (going) {
        const std::size_t at = batch.rows.cells.size();
        const auto vehicles = reader.NextEmployee(batch.rows);
        if (!vehicles) break;
        piece({Piece::Employee, at, *vehicles});
      }
      if (going) piece({Piece::CompanyEnd});
    }
    if (going) {
      reader.Finish();
      queue.Push(std::move(batch));
      complete = true;
    }
  } catch (...) {
    queue.Stop();
    writer.join();
    throw;
  }
  queue.Close();
  writer.join();
  if (writeFailure) std::rethrow_exception(writeFailure);
  return companies;
}

}  // namespace vlx::exporting
