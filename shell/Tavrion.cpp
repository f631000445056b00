// Tavrion: the window entry. Shows the main window and runs until it is closed.
#include <QApplication>

#include "FormMain.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  tavrion::TFormMain form;
  form.show();
  // Take the keyboard at once (focus on Close), also where no window manager hands it over.
  form.activateWindow();
  QApplication::exec();
  return 0;
}
