// Tavrion on Windows: the window entry. Shows the main window and runs until it is closed.
#include <windows.h>

#include "FormMainWin32.h"

int main() {
  tavrion::TFormMain form;
  if (form.Handle() == nullptr) {
    ::MessageBoxW(nullptr, L"The window could not be created.", L"Tavrion", MB_OK | MB_ICONERROR);
    return 1;
  }
  form.Show();
  form.RunMessageLoop();
  return 0;
}
