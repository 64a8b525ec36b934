#include "FormMain.h"

#include "CommonMethods.h"
#include "FormFont.h"
#include "QuorvaneBranding.h"
#include "StoredPictures.h"
#include "Strength.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

// Keeps a field's colours at the palette's tooltip pair (ToolTipBase behind ToolTipText), also
// when the application's palette changes after the window was made: a style applied later, or
// the system switching between light and dark.
class TTooltipColours : public QObject {
public:
    explicit TTooltipColours(QWidget *field) : QObject(field), field_(field)
    {
        Apply();
        field->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A change of the application's palette reaches the field as a change of its own.
        if (watched == field_ && !applying_ &&
            (event->type() == QEvent::PaletteChange ||
             event->type() == QEvent::ApplicationPaletteChange)) {
            Apply();
        }
        return false;
    }

private:
    void Apply()
    {
        applying_ = true;
        const QPalette application = QGuiApplication::palette();
        // Only these two roles are the field's own; the rest still follows its parent.
        QPalette own;
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            own.setBrush(group, QPalette::Base, application.brush(group, QPalette::ToolTipBase));
            own.setBrush(group, QPalette::Text, application.brush(group, QPalette::ToolTipText));
        }
        field_->setPalette(own);
        applying_ = false;
    }

    QWidget *field_;
    bool applying_ = false;
};

// A message box centred on its owner's screen rather than over the owner. Its size is settled
// in QMessageBox::showEvent, so it is moved after that, still before it appears on the screen.
class TScreenCentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        const QWidget *owner = parentWidget() != nullptr ? parentWidget()->window() : this;
        QRect frame = frameGeometry();
        frame.moveCenter(owner->screen()->availableGeometry().center());
        move(frame.topLeft());
    }
};

// The strength of the password just drawn, in whole bits rounded down so it never claims more,
// the same figure quorvane-cli --strength gives for these settings.
QString StrengthText(int count, bool includeNumbers, bool includeSymbols, bool uppercaseOnly)
{
    const auto poolLength =
        CommonMethods::CharacterPool(includeNumbers, includeSymbols, uppercaseOnly).size();
    const auto strength =
        CommonMethods::PasswordStrength(count, includeNumbers, includeSymbols, uppercaseOnly);
    return QStringLiteral("Strength: %1 bits (%2 characters from %3)")
        .arg(strength.WholeBits)
        .arg(count)
        .arg(poolLength);
}

} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QWidget(parent)
{
    // The form fixes the size; the title bar offers the system menu, minimize and close, and
    // no maximize (window flags are not a form property).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The form's font, Segoe UI at 9 points (12 pixels at 96 dpi), is set before the controls
    // are made so that they take it from the start: every control shares it, and those with a
    // font of their own (the link) keep theirs.
    QFont formFont(FormFont::Family());
    formFont.setPointSize(9);
    setFont(formFont);
    setupUi(this);

    // Labels and check boxes fit their captions, as the form's were drawn to: they keep their
    // place and never shrink, but a wider font than the form's must not cut a caption off.
    for (QWidget *captioned : std::initializer_list<QWidget *>{
             RzLabel1, RzLabel2, RzLabel3, chkNumbers, chkSymbols, chkUppercaseOnly}) {
        captioned->resize(std::max(captioned->width(), captioned->sizeHint().width()),
                          captioned->height());
    }

    new TTooltipColours(edtPassword);
    // Given here rather than in the form, whose loader would have the picture's format guessed.
    Image1->setPixmap(
        QPixmap::fromImage(StoredPictures::ReadPng(QStringLiteral(":/logo/logo-64.png"))));

    RzLabel4->setText(QuorvaneBranding::Copyright());
    RzURLLabel1->setText(QuorvaneBranding::HomepageUrl());
    RzURLLabel1->SetUrl(QUrl(QuorvaneBranding::HomepageUrl()));

    connect(btnGeneratePassword, &QPushButton::clicked, this, &TfrmMain::btnGeneratePasswordClick);
    connect(btnCopy, &QPushButton::clicked, this, &TfrmMain::btnCopyClick);
    connect(btnExit, &QPushButton::clicked, this, &TfrmMain::btnExitClick);

    // Centred on the screen it first appears on (the client area: the frame is not known on
    // every platform before the window is shown); the focus starts in the password field.
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    screen()->availableGeometry()));
    edtPassword->setFocus();
}

void TfrmMain::btnGeneratePasswordClick()
{
    // Not every platform moves the focus to a button on a click (macOS does not), so the
    // length is settled here the way leaving the field settles it.
    edtCharacterCount->Commit();

    const bool uppercaseOnly = chkUppercaseOnly->isChecked();
    const bool includeSymbols = chkSymbols->isChecked();
    const bool includeNumbers = chkNumbers->isChecked();
    const int count = edtCharacterCount->ReadValue();

    const std::u16string password =
        CommonMethods::GeneratePassword(count, includeNumbers, includeSymbols, uppercaseOnly);
    edtPassword->setText(QString::fromStdU16String(password));

    edtPassword->setToolTip(StrengthText(count, includeNumbers, includeSymbols, uppercaseOnly));
}

void TfrmMain::btnCopyClick()
{
    edtPassword->selectAll();
    edtPassword->CopySelection();
    // Selection length 0: nothing stays selected and the caret stands at the start, in view.
    edtPassword->setSelection(0, 0);

    TScreenCentredMessageBox box(QMessageBox::Information, windowTitle(),
                                 QStringLiteral("Password copied to Windows clipboard."),
                                 QMessageBox::Ok, this);
    box.exec();
}

void TfrmMain::btnExitClick()
{
    close();
}
