// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QRect>
#include <QUrl>

// A label that shows a web address and opens it in the user's browser when clicked. It looks
// the same before and after a visit: white, underlined, with a hand cursor. Its text is drawn
// with the font engine the window's captions have already loaded, scaled to the link's size,
// so that the first paint loads no font of its own (bench/README.md).
class TUrlLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ Url WRITE SetUrl)

public:
    explicit TUrlLabel(QWidget *parent = nullptr);

    [[nodiscard]] QUrl Url() const { return url_; }
    void SetUrl(const QUrl &url);

    // Opens the address in the user's browser, as a click does. Nothing is shown when the
    // system cannot open it.
    void Open() const;

    // Where the character at `offset` of the text is drawn, in the label's coordinates (for
    // assistive tools); an empty rectangle for an offset outside the text.
    [[nodiscard]] QRect CharacterRect(int offset) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl url_;
    bool pressed_ = false;
};
