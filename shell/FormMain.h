// TFormMain: Tavrion's one window. Each of its three buttons runs one command of the command
// table, and the label under the button tells which step is running and, at the end, that the
// command has finished. Close (or Esc) closes the window, which ends the program.
//
//   QApplication application(argc, argv);
//   tavrion::TFormMain form;  // reports go next to the executable
//   form.show();
//   return application.exec();
//
// The window only sets texts and calls steps; every computation lives in the command table and
// the libraries below it. A command runs synchronously on the GUI thread: each progress text is
// painted at once, before its step starts, since the event loop does not run until the command
// returns.
#pragma once

#include <QWidget>
#include <span>
#include <string>
#include <string_view>

#include "Commands.h"
#include "Report.h"

class QLabel;
class QPushButton;
class QShowEvent;

namespace tavrion {

class TFormMain : public QWidget {
  Q_OBJECT

 public:
  // Reports go into `directory`. `commands` are the three commands in button order, by default
  // the shared table's; they must outlive the window.
  explicit TFormMain(std::string directory = ReportDirectory(),
                     std::span<const Command, 3> commands = Commands().first<3>(),
                     QWidget* parent = nullptr);

  // The controls, owned by the window, in tab order: ButtonClose first.
  QPushButton* const ButtonClose;
  QPushButton* const Button1;
  QLabel* const Label1;
  QPushButton* const Button2;
  QLabel* const Label2;
  QPushButton* const Button3;
  QLabel* const Label3;

 public slots:
  void ButtonCloseClick();  // closes the window
  void Button1Click();      // runs the first command, progress in Label1
  void Button2Click();      // runs the second command, progress in Label2
  void Button3Click();      // runs the third command, progress in Label3

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Runs one command, showing its texts in `label`; a failed report is told in a message box.
  void RunCommandIn(const Command& command, QLabel* label);
  // Sets the label's text, fits the label to it and repaints the window before returning.
  void ShowProgress(QLabel* label, std::string_view text);

  const std::string directory_;
  const std::span<const Command, 3> commands_;
};

}  // namespace tavrion
