#include "print_qt/painter_target.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include "common/failure.h"
#include "database/output_file.h"
#include "print_qt/qt_measure.h"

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

// The PDF writer's bytes into an output file.  The writer hands over a page in dozens of small
// pieces; they go to the file together when the target next looks at the file's state (before
// each drawing), so a failure shows where it showed when every piece went on its own.
class OutputDevice final : public QIODevice {
 public:
  explicit OutputDevice(db::OutputFile& file) : file_(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
  bool isSequential() const override { return true; }
  // False once a write has failed.
  bool Flush() {
    if (pending_.empty()) return !file_.Failed();
    const bool ok = file_.Write(pending_.data(), pending_.size());
    pending_.clear();
    return ok;
  }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (file_.Failed()) return -1;
    pending_.append(data, std::size_t(size));
    if (pending_.size() >= kMostPending && !Flush()) return -1;
    return size;
  }

 private:
  static constexpr std::size_t kMostPending = 1 << 18;
  db::OutputFile& file_;
  std::string pending_;
};

}  // namespace

// A PDF document on its way into a file.
class PdfStream {
 public:
  PdfStream(const QString& path, int resolution)
      : file_(QDir::toNativeSeparators(path).toStdString(), "the PDF file"), device_(file_), writer_(&device_) {
    writer_.setResolution(resolution);
    writer_.setCreator("Veltrix");
  }
  QPdfWriter* Writer() { return &writer_; }
  // The file, with everything the writer has handed over so far.
  db::OutputFile& File() {
    device_.Flush();
    return file_;
  }

 private:
  db::OutputFile file_;
  OutputDevice device_;
  QPdfWriter writer_;
};

PainterTarget::PainterTarget() = default;

PainterTarget::~PainterTarget() {
  if (painter_.isActive()) painter_.end();
}

QPagedPaintDevice* PainterTarget::OpenPdf(const QString& path, int resolution) {
  if (!pdf_) pdf_ = std::make_unique<PdfStream>(path, resolution);
  return pdf_->Writer();
}

void PainterTarget::ClosePdf() noexcept { pdf_.reset(); }

bool PainterTarget::OutputFailed() const { return pdf_ && pdf_->File().Failed(); }

void PainterTarget::Abandon() noexcept {
  failed_ = false;
  pagePending_ = false;
  if (painter_.isActive()) painter_.end();
  pdf_.reset();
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
  if (OutputFailed()) {
    // Once: the rest of the document draws nothing, so the run ends quickly and quietly.
    failed_ = true;
    throw *pdf_->File().FirstFailure();
  }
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
  written_ = false;
  try {
    device_ = Device();
  } catch (const Failure&) {
    failed_ = true;
    throw;
  }
  if (device_) ApplyPaper(device_);
  if (!device_ || !painter_.begin(device_)) {
    failed_ = true;
    throw Failure(kPrinterError, BeginFailure());
  }
  pages_ = 1;
  pagePending_ = false;
  painterFont_.reset();
  textPen_ = false;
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
  // A report sets its font before every text; the painter's is changed only when it differs.
  if (!painterFont_ || !(*painterFont_ == f)) {
    painter_.setFont(ReportQFont(f));
    painterFont_ = f;
    ascent_ = Measure().Ascent(f);
  }
  if (!textPen_) {
    painter_.setPen(QPen(Qt::black));
    textPen_ = true;
  }
  const double baseline = y + ascent_;
  painter_.drawText(QPointF(x * kUnitsPerInch, baseline * kUnitsPerInch),
                    QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void PainterTarget::DoLine(double x1, double y1, double x2, double y2) {
  if (!Begin()) return;
  const double width = std::max(1, PenWidth()) * kUnitsPerInch / dotsPerInch_;
  painter_.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
  textPen_ = false;
  painter_.drawLine(QPointF(x1 * kUnitsPerInch, y1 * kUnitsPerInch),
                    QPointF(x2 * kUnitsPerInch, y2 * kUnitsPerInch));
}

void PainterTarget::NewPage() {
  if (Begin()) pagePending_ = true;
}

void PainterTarget::EndDoc() {
  if (!keepOpen_) return FinishDocument();
  // The next drawing starts a new page of the same document.
  if (painter_.isActive()) pagePending_ = true;
}

void PainterTarget::FinishDocument() {
  written_ = false;  // a run that drew nothing wrote nothing
  const bool reported = failed_;
  failed_ = false;
  pagePending_ = false;
  const bool begun = painter_.isActive();
  const bool ended = !begun || painter_.end();
  if (pdf_) {
    std::unique_ptr<PdfStream> pdf = std::move(pdf_);
    // Only a whole document replaces the file; a failure already reported is not repeated.
    if (!begun || reported) return;
    if (!ended) throw Failure(kPrinterError, BeginFailure());
    pdf->File().Commit();
    written_ = true;
    return;
  }
  if (!ended) throw Failure(kPrinterError, BeginFailure());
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
  Abandon();
}

void PdfTarget::Open() { OpenPdf(path_, resolution_); }

QPagedPaintDevice* PdfTarget::Device() { return OpenPdf(path_, resolution_); }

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

QPagedPaintDevice* PrinterTarget::Device() {
  // The PDF goes through the same checks and temporary file as every file the program writes.
  if (printer_.outputFormat() == QPrinter::PdfFormat) {
    ClosePdf();
    return OpenPdf(printer_.outputFileName(), printer_.resolution());
  }
  return &printer_;
}

std::string PrinterTarget::BeginFailure() const {
  if (printer_.outputFormat() == QPrinter::PdfFormat)
    return "Cannot write the PDF file " +
           QDir::toNativeSeparators(printer_.outputFileName()).toStdString();
  return "Printer error";
}

}  // namespace vlx::reports
