// The modal boxes and the folder chooser of the desktop program, behind one seam so that
// tests can answer them and record what a user would have seen.
#pragma once

#include <QString>

#include "ask_style.h"

class QWidget;

namespace hushtail::qt {

class UserDialogs {
  public:
    virtual ~UserDialogs() = default;
    // The platform's folder chooser; an empty text when the user cancelled.
    virtual QString ChooseFolder(QWidget* owner, const QString& title) = 0;
    // A message with a single OK button and no icon.
    virtual void Inform(QWidget* owner, const QString& text, const QString& caption) = 0;
    // A question with Yes and No, its default button and icon as style asks; true for Yes.
    virtual bool Ask(QWidget* owner, const QString& text, const QString& caption,
                     AskStyle style) = 0;
};

// The real boxes: QMessageBox and QFileDialog, modal over their owner.
class QtUserDialogs : public UserDialogs {
  public:
    QString ChooseFolder(QWidget* owner, const QString& title) override;
    void Inform(QWidget* owner, const QString& text, const QString& caption) override;
    bool Ask(QWidget* owner, const QString& text, const QString& caption, AskStyle style) override;
};

}  // namespace hushtail::qt
