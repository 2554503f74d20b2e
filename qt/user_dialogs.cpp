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

bool QtUserDialogs::Ask(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace hushtail::qt
