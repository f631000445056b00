// TFormMain on Windows: Tavrion's one window as a native Win32 window, the same window as the Qt
// one on Linux (FormMain.h). Each of its three buttons runs one command of the command table,
// and the label under the button tells which step is running and, at the end, that the command
// has finished. Close (or Esc, or the close box) closes the window, which ends the program.
//
//   tavrion::TFormMain form;  // reports go next to the executable
//   form.Show();
//   form.RunMessageLoop();    // until the window is closed
//
// The window only sets texts and calls steps; every computation lives in the command table and
// the libraries below it. A command runs synchronously on the GUI thread: each progress text is
// painted at once, before its step starts, since no message is handled until the command returns.
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>

#include "Commands.h"
#include "Report.h"

namespace tavrion {

class TFormMain {
  // The font and the window come first: the controls below are created inside the window.
  HFONT font_;
  HWND window_;

 public:
  // Reports go into `directory`. `commands` are the three commands in button order, by default
  // the shared table's; they must outlive the window. The window is created hidden.
  explicit TFormMain(std::string directory = ReportDirectory(),
                     std::span<const Command, 3> commands = Commands().first<3>());
  ~TFormMain();
  TFormMain(const TFormMain&) = delete;
  TFormMain& operator=(const TFormMain&) = delete;

  // The window, or nullptr when it could not be created or has been closed.
  HWND Handle() const { return window_; }

  // Shows the window centred on the screen with the focus on ButtonClose.
  void Show();

  // Handles messages until the window is closed. Tab, Enter and Esc work as in a dialog.
  void RunMessageLoop();

  // Gives a message from the queue the window's keyboard handling: Tab and Shift+Tab move the
  // focus in tab order, Enter clicks the focused button, Esc clicks Close. True when the
  // message was handled so; otherwise it is to be translated and dispatched as usual.
  bool HandleDialogKey(MSG& message);

  // The controls, children of the window, in tab order: ButtonClose first.
  HWND const ButtonClose;
  HWND const Button1;
  HWND const Label1;
  HWND const Button2;
  HWND const Label2;
  HWND const Button3;
  HWND const Label3;

  void ButtonCloseClick();  // closes the window
  void Button1Click();      // runs the first command, progress in Label1
  void Button2Click();      // runs the second command, progress in Label2
  void Button3Click();      // runs the third command, progress in Label3

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void OnCommand(int id, int code, HWND control);

  // Runs one command, showing its texts in `label`; a failed report is told in a message box.
  void RunCommandIn(const Command& command, HWND label);
  // Sets the label's text, fits the label to it and repaints the window before returning.
  void ShowProgress(HWND label, std::string_view text);
  // Marks `button` as the one Enter clicks, as a dialog marks its focused button.
  void MarkDefault(HWND button);

  const std::string directory_;
  const std::span<const Command, 3> commands_;
  HWND focus_ = nullptr;  // the control to give the focus back to when the window is activated
};

}  // namespace tavrion
