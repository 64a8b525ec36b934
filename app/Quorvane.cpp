#include "Application.h"
#include "CrashReporter.h"
#include "FormMain.h"

int main(int argc, char *argv[])
{
    TCrashReporter::Install();
    TApplication application(argc, argv);
    TfrmMain frmMain;
    frmMain.show();
    return TApplication::exec();
}
