// SPDX-License-Identifier: MIT
#include "FormMain.h"

#include "Accessibility.h"
#include "CommonMethods.h"
#include "FormFont.h"
#include "QuorvaneBranding.h"
#include "StoredPictures.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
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

// Return and the keypad's Enter run a button's command while it has the focus, as Space does.
// QPushButton's own way, autoDefault, would also make the focused button the default one and
// draw it so, and this window has no default button.
class TEnterClicks : public QObject {
public:
    explicit TEnterClicks(QWidget *window, std::initializer_list<QPushButton *> buttons)
        : QObject(window)
    {
        for (QPushButton *button : buttons) {
            button->installEventFilter(this);
        }
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const int key = static_cast<const QKeyEvent *>(event)->key();
        auto *button = qobject_cast<QPushButton *>(watched);
        if (button == nullptr || (key != Qt::Key_Return && key != Qt::Key_Enter) ||
            !button->hasFocus()) {
            return false;
        }
        button->click();
        return true;
    }
};

// Gives the logo label the picture that fits its screen, drawn at 64 x 64 either way: the
// 64-pixel one, or the 128-pixel one where a pixel is more than one device pixel (a 64-pixel
// picture scaled up there looks soft). Chosen again when the window moves to another screen.
class TLogoPicture : public QObject {
public:
    explicit TLogoPicture(QLabel *label) : QObject(label), label_(label)
    {
        Apply();
        label->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == label_ && (event->type() == QEvent::ScreenChangeInternal
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
                                  || event->type() == QEvent::DevicePixelRatioChange
#endif
                                  )) {
            Apply();
        }
        return false;
    }

private:
    void Apply()
    {
        constexpr int kShownSize = 64;
        const int size = label_->devicePixelRatioF() > 1.0 ? 2 * kShownSize : kShownSize;
        if (size == size_) {
            return;
        }
        // Given here rather than in the form, whose loader would have the picture's format
        // guessed.
        QPixmap picture = QPixmap::fromImage(
            StoredPictures::ReadPng(QStringLiteral(":/logo/logo-%1.png").arg(size)));
        picture.setDevicePixelRatio(static_cast<qreal>(size) / kShownSize);
        label_->setPixmap(picture);
        size_ = size;
    }

    QLabel *label_;
    int size_ = 0;
};

// A message box centred on its owner's screen rather than over the owner, frame included where
// the window system tells the frame before the box is shown, as the main window is. Its size is
// settled in QMessageBox::showEvent, so it is moved after that, still before it appears on the
// screen.
class TScreenCentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        const QWidget *owner = parentWidget() != nullptr ? parentWidget()->window() : this;
        WindowPlacement::CentreOnScreen(*this, owner->screen());
    }
};

// The strength of the password just drawn, in whole bits rounded down so it never claims more,
// the same figure quorvane-cli --strength gives for these settings.
QString StrengthText(int count, const CommonMethods::TWindowSettings &settings)
{
    const auto poolLength = CommonMethods::CharacterPool(settings).size();
    const auto strength = CommonMethods::PasswordStrength(count, settings);
    return QStringLiteral("Strength: %1 bits (%2 characters from a pool of %3)")
        .arg(strength.WholeBits)
        .arg(count)
        .arg(poolLength);
}

// Moves the label's buddy and the controls to its right on the same row right when the label's
// text would reach under the buddy or touch it, so that a small gap separates them again, without
// passing the inside of their parent. A text that fits leaves the row as the form has it.
void ShiftRowAfter(const QLabel *label)
{
    constexpr int kGap = 4;
    QWidget *buddy = label->buddy();
    const QWidget *parent = label->parentWidget();
    if (buddy == nullptr || parent == nullptr) {
        return;
    }
    const int textEnd = label->x() + label->contentsRect().left() +
                        label->fontMetrics().horizontalAdvance(label->text());
    if (textEnd < buddy->x()) {
        return;
    }
    const int wanted = textEnd + kGap - buddy->x();
    const QRect row(buddy->x(), label->y(), parent->width() - buddy->x(), label->height());
    QWidgetList moved;
    int rightmost = 0;
    for (QWidget *sibling : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (sibling != label && sibling->geometry().intersects(row)) {
            moved.append(sibling);
            rightmost = std::max(rightmost, sibling->geometry().right());
        }
    }
    const int room = parent->contentsRect().right() - kGap - rightmost;
    const int shift = std::min(wanted, std::max(room, 0));
    for (QWidget *sibling : moved) {
        sibling->move(sibling->x() + shift, sibling->y());
    }
}

} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QWidget(parent)
{
    // The form fixes the size; the title bar offers the system menu, minimize and close, and
    // no maximize (window flags are not a form property).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The form's font is set before the controls are made so that they take it from the start:
    // every control shares it, and those with a font of their own (the link) keep theirs. The
    // program has made it the application's font already; a window made on its own (tests,
    // benchmarks) still wears it.
    setFont(FormFont::Font());
    // Before any control exists, so that assistive tools only ever see the controls' own
    // accessible objects.
    Accessibility::InstallFactory();
    setupUi(this);
    // The length's bounds and start value are core's, which the command line takes too.
    edtCharacterCount->setRange(CommonMethods::kMinLength, CommonMethods::kMaxLength);
    edtCharacterCount->setValue(CommonMethods::kDefaultLength);

    // Labels and check boxes fit their captions, as the form's were drawn to: they keep their
    // place and never shrink, but a wider font than the form's must not cut a caption off.
    for (QWidget *captioned : std::initializer_list<QWidget *>{
             RzLabel1, RzLabel2, RzLabel3, chkNumbers, chkSymbols, chkUppercaseOnly}) {
        captioned->resize(std::max(captioned->width(), captioned->sizeHint().width()),
                          captioned->height());
    }
    // A label's text must not reach under its field either (DejaVu Sans, where Liberation Sans
    // is missing, is wider): the field and what follows it on its row move right by as much,
    // as far as the group box leaves room.
    for (QLabel *label : {RzLabel1, RzLabel2}) {
        ShiftRowAfter(label);
    }

    new TTooltipColours(edtPassword);
    new TLogoPicture(Image1);

    RzLabel4->setText(QuorvaneBranding::Copyright());
    RzURLLabel1->setText(QuorvaneBranding::HomepageUrl());
    RzURLLabel1->SetUrl(QUrl(QuorvaneBranding::HomepageUrl()));

    new TEnterClicks(this, {btnGeneratePassword, btnCopy, btnExit});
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

    CommonMethods::TWindowSettings settings;
    settings.UppercaseOnly = chkUppercaseOnly->isChecked();
    settings.IncludeSymbols = chkSymbols->isChecked();
    settings.IncludeNumbers = chkNumbers->isChecked();
    const int count = edtCharacterCount->ReadValue();

    const std::u16string password = CommonMethods::GeneratePassword(count, settings);
    edtPassword->setText(QString::fromStdU16String(password));
    // A text just set shows its start, as the edit control does, not the end where setText
    // leaves the caret: at 60 characters only the last 25 or so would be in view.
    edtPassword->setCursorPosition(0);

    const QString strength = StrengthText(count, settings);
    edtPassword->setToolTip(strength);
    // A screen reader user hears that a new password is there, with the focus left on Generate.
    // What is spoken is its strength, never the password: speech can be heard by others in the
    // room and ends up in speech logs. The field reads it out on request.
    Accessibility::Announce(this, QStringLiteral("New password generated. ") + strength);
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
