#pragma once

#include <QLineEdit>

// The read-only password field. Every way of copying out of it marks the data as secret.
class TPasswordEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TPasswordEdit(QWidget *parent = nullptr);

    // Puts the selected text on the system clipboard, marked as secret.
    void CopySelection();
};
