#pragma once
// Paper output: the printer (QPrinter) and PDF files (QPdfWriter), drawn by one painter code.
// Inches map onto the device through its resolution; texts are laid out with the fonts of
// ReportMeasure(), so they land where the measurement says.
#include <QFont>
#include <QPainter>
#include <QString>
#include <memory>
#include <optional>

#include "reports/print_target.h"

class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;

namespace vlx::reports {

class PainterTarget : public PrintTarget {
 public:
  ~PainterTarget() override;

  void NewPage() override;
  void EndDoc() override;
  void SetPaper(int paperSize, int orientation) override;
  const TextMeasure& Measure() const override;

  // True between the first drawing of a document and its end.
  bool Printing() const { return painter_.isActive(); }
  // Pages begun in the current (or last) document.
  int PageCount() const { return pages_; }

 protected:
  // The device of the next document; nullptr or a failure stops the drawing call.
  virtual QPagedPaintDevice* Device() = 0;
  // Called when a document is about to begin (the printer picks its output here).
  virtual void BeforeBegin() {}
  // The description of a failure to begin a document.
  virtual std::string BeginFailure() const;

  void DoText(double x, double y, std::string_view text) override;
  void DoLine(double x1, double y1, double x2, double y2) override;

 private:
  // Begins the document or the pending page; false after a failure to begin.
  bool Begin();
  // False when the device cannot take that paper now (a printer in the middle of a job).
  bool ApplyPaper(QPagedPaintDevice* device);

  QPainter painter_;
  QPagedPaintDevice* device_ = nullptr;
  // A document that could not begin is reported once; its later calls draw nothing.
  bool failed_ = false;
  bool pagePending_ = false;
  int pages_ = 0;
  int paperSize_ = kPaperLetter, orientation_ = kPortrait;
  std::optional<PrintFont> painterFont_;
  double dotsPerInch_ = 600;
};

// A PDF file written at `resolution` dots per inch (pen widths count these dots).
class PdfTarget : public PainterTarget {
 public:
  explicit PdfTarget(QString path, int resolution = 600);
  ~PdfTarget() override;
  const QString& Path() const { return path_; }

 protected:
  QPagedPaintDevice* Device() override;
  std::string BeginFailure() const override;

 private:
  QString path_;
  int resolution_;
  std::unique_ptr<QPdfWriter> writer_;
};

// The printer that Printer Setup configures.  Without any printer installed it writes a PDF
// file: PdfFile(), by default in the user's documents folder.
class PrinterTarget : public PainterTarget {
 public:
  explicit PrinterTarget(QPrinter& printer) : printer_(printer) {}
  QPrinter& Printer() { return printer_; }

 protected:
  QPagedPaintDevice* Device() override;
  void BeforeBegin() override;
  std::string BeginFailure() const override;

 private:
  QPrinter& printer_;
};

// True when the system has at least one printer.
bool PrinterInstalled();
// The PDF file "the printer" writes when no printer is installed.
QString PdfFile();
void SetPdfFile(const QString& path);
QString DefaultPdfFile();
// The file a printer in PDF mode writes: one chosen in Printer Setup, else PdfFile().
QString PrinterPdfFile(const QPrinter& printer);
// Puts the printer in PDF mode writing PrinterPdfFile().
void GivePdfFile(QPrinter& printer);

}  // namespace vlx::reports
