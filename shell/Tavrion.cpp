// Tavrion: the window entry. Shows the main window and runs until it is closed.
#include <QApplication>

#include "FormMain.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  tavrion::TFormMain form;
  form.show();
  QApplication::exec();
  return 0;
}
