#include "FormMain.h"

#include "ui_FormMain.h"

TfrmMain::TfrmMain(QWidget *parent) : QWidget(parent), ui(new Ui::TfrmMain)
{
    ui->setupUi(this);
}

TfrmMain::~TfrmMain()
{
    delete ui;
}
