// The real message boxes and folder chooser behind the UserDialogs seam.
#include "user_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace hushtail::qt {

QString QtUserDialogs::ChooseFolder(QWidget* owner, const QString& title) {
    return QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
}

void QtUserDialogs::Inform(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

// A plain question keeps the box's own default, its first button, Yes.
bool QtUserDialogs::Ask(QWidget* owner, const QString& text, const QString& caption,
                        AskStyle style) {
    const bool cautious = style == AskStyle::kCautious;
    QMessageBox box(cautious ? QMessageBox::Warning : QMessageBox::NoIcon, caption, text,
                    QMessageBox::Yes | QMessageBox::No, owner);
    if (cautious) {
        box.setDefaultButton(QMessageBox::No);
    }
    return box.exec() == QMessageBox::Yes;
}

}  // namespace hushtail::qt
