#include "reports/painter_target.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include "common/failure.h"
#include "reports/qt_measure.h"

namespace vlx::reports {

namespace {

constexpr long kPrinterError = 482;  // "Printer error"

QPageSize PaperOf(int code) {
  switch (code) {
    case kPaperLegal: return QPageSize(QPageSize::Legal);
    case 7: return QPageSize(QPageSize::Executive);
    case 8: return QPageSize(QPageSize::A3);
    case 9: return QPageSize(QPageSize::A4);
    case 11: return QPageSize(QPageSize::A5);
    default: return QPageSize(QPageSize::Letter);
  }
}

QString gPdfFile;
QString gAssignedFile;  // the last file the printer was given by us

}  // namespace

PainterTarget::~PainterTarget() {
  if (painter_.isActive()) painter_.end();
}

const TextMeasure& PainterTarget::Measure() const { return ReportMeasure(); }

std::string PainterTarget::BeginFailure() const { return "Printer error"; }

bool PainterTarget::ApplyPaper(QPagedPaintDevice* device) {
  QPageLayout layout(PaperOf(paperSize_),
                     orientation_ == kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0));
  layout.setMode(QPageLayout::FullPageMode);
  if (device->pageLayout().isEquivalentTo(layout) &&
      device->pageLayout().orientation() == layout.orientation())
    return true;
  return device->setPageLayout(layout);
}

bool PainterTarget::Begin() {
  if (failed_) return false;
  if (painter_.isActive()) {
    if (pagePending_) {
      // A page ended: the next one starts only now that something is drawn on it, so a
      // document never ends with a blank page.
      pagePending_ = false;
      if (!ApplyPaper(device_)) {
        // A printer cannot change its paper in the middle of a job: the pages drawn so far go
        // as one job and the next report's pages as another.
        painter_.end();
        return Begin();
      }
      if (!device_->newPage()) throw Failure(kPrinterError, BeginFailure());
      ++pages_;
    }
    return true;
  }
  BeforeBegin();
  device_ = Device();
  if (device_) ApplyPaper(device_);
  if (!device_ || !painter_.begin(device_)) {
    failed_ = true;
    throw Failure(kPrinterError, BeginFailure());
  }
  pages_ = 1;
  pagePending_ = false;
  painterFont_.reset();
  dotsPerInch_ = device_->logicalDpiX() > 0 ? device_->logicalDpiX() : 600;
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  // Draw in 1/1440 inch from the paper's corner.
  painter_.resetTransform();
  painter_.scale(device_->logicalDpiX() / kUnitsPerInch, device_->logicalDpiY() / kUnitsPerInch);
  return true;
}

void PainterTarget::DoText(double x, double y, std::string_view text) {
  if (!Begin()) return;
  const PrintFont& f = Font();
  if (!painterFont_ || !(*painterFont_ == f)) {
    painter_.setFont(ReportQFont(f));
    painter_.setPen(QPen(Qt::black));
    painterFont_ = f;
  }
  const double baseline = y + Measure().Ascent(f);
  painter_.drawText(QPointF(x * kUnitsPerInch, baseline * kUnitsPerInch),
                    QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void PainterTarget::DoLine(double x1, double y1, double x2, double y2) {
  if (!Begin()) return;
  const double width = std::max(1, PenWidth()) * kUnitsPerInch / dotsPerInch_;
  painter_.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
  painterFont_.reset();  // the text pen is set again with the font
  painter_.drawLine(QPointF(x1 * kUnitsPerInch, y1 * kUnitsPerInch),
                    QPointF(x2 * kUnitsPerInch, y2 * kUnitsPerInch));
}

void PainterTarget::NewPage() {
  if (Begin()) pagePending_ = true;
}

void PainterTarget::EndDoc() {
  failed_ = false;
  pagePending_ = false;
  if (painter_.isActive() && !painter_.end()) throw Failure(kPrinterError, BeginFailure());
}

void PainterTarget::SetPaper(int paperSize, int orientation) {
  // An open document takes the paper at its next page.
  paperSize_ = paperSize;
  orientation_ = orientation;
}

// ---- PDF ----

PdfTarget::PdfTarget(QString path, int resolution) : path_(std::move(path)), resolution_(resolution) {}

PdfTarget::~PdfTarget() {
  // The painter ends before its device goes.
  EndDoc();
}

QPagedPaintDevice* PdfTarget::Device() {
  writer_ = std::make_unique<QPdfWriter>(path_);
  writer_->setResolution(resolution_);
  writer_->setCreator("Veltrix");
  return writer_.get();
}

std::string PdfTarget::BeginFailure() const {
  return "Cannot write the PDF file " + QDir::toNativeSeparators(path_).toStdString();
}

// ---- the printer ----

bool PrinterInstalled() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

QString DefaultPdfFile() {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (docs.isEmpty()) docs = QDir::homePath();
  return QDir(docs).filePath("Veltrix.pdf");
}

QString PdfFile() { return gPdfFile.isEmpty() ? DefaultPdfFile() : gPdfFile; }
void SetPdfFile(const QString& path) { gPdfFile = path; }

QString PrinterPdfFile(const QPrinter& printer) {
  const QString current = printer.outputFileName();
  // A file the user chose in Printer Setup stays; ours follows PdfFile().
  if (current.isEmpty() || current == gAssignedFile || current == DefaultPdfFile()) return PdfFile();
  return current;
}

void GivePdfFile(QPrinter& printer) {
  if (printer.outputFormat() != QPrinter::PdfFormat) printer.setOutputFormat(QPrinter::PdfFormat);
  const QString file = PrinterPdfFile(printer);
  if (file != printer.outputFileName()) {
    gAssignedFile = file;
    printer.setOutputFileName(file);
  }
}

void PrinterTarget::BeforeBegin() {
  // Without a printer, QPrinter can only write a PDF, and will not begin before it has a file.
  if (printer_.outputFormat() == QPrinter::PdfFormat || !PrinterInstalled()) {
    GivePdfFile(printer_);
    printer_.setResolution(600);
    QDir().mkpath(QFileInfo(printer_.outputFileName()).absolutePath());
  }
  printer_.setFullPage(true);
}

QPagedPaintDevice* PrinterTarget::Device() { return &printer_; }

std::string PrinterTarget::BeginFailure() const {
  if (printer_.outputFormat() == QPrinter::PdfFormat)
    return "Cannot write the PDF file " +
           QDir::toNativeSeparators(printer_.outputFileName()).toStdString();
  return "Printer error";
}

}  // namespace vlx::reports
