#pragma once
// The company and employee pickers: modal lists of names that move the shared cursors.
#include <QDialog>

class QListWidget;
class QPushButton;

namespace vlx::shell {

class NameRows;

class Picker : public QDialog {
  Q_OBJECT
 public:
  QListWidget* lstNames;
  QPushButton* cmdSelect;
  QPushButton* cmdCancel;
  // Set while opening when the user cancels a save prompt: the dialog closes at once.
  bool cancelledOnOpening = false;

  // Opens modally unless cancelled on opening.
  void Run();
  // The record number of the selected entry, or nothing selected.
  bool SelectedNumber(long* number) const;

 protected:
  explicit Picker(QWidget* owner, const QString& caption);
  virtual void cmdSelect_Click() = 0;
  // After the list is filled: how its rows are laid out.
  void MeasureRows();
  void cmdCancel_Click();

 private:
  NameRows* rows_;
};

class SelectCompany : public Picker {
  Q_OBJECT
 public:
  explicit SelectCompany(QWidget* owner);
  // Applies the selected entry: the current company, its employees, the company editor.
  void SelectNow();
  void cmdSelect_Click() override;
};

class SelectEmployee : public Picker {
  Q_OBJECT
 public:
  explicit SelectEmployee(QWidget* owner);
  void cmdSelect_Click() override;
};

}  // namespace vlx::shell
