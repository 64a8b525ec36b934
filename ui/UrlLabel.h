// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QUrl>

// A label that shows a web address and opens it in the user's browser when clicked. It looks
// the same before and after a visit: white, underlined, with a hand cursor.
class TUrlLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ Url WRITE SetUrl)

public:
    explicit TUrlLabel(QWidget *parent = nullptr);

    [[nodiscard]] QUrl Url() const { return url_; }
    void SetUrl(const QUrl &url);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QUrl url_;
    bool pressed_ = false;
};
