// The About box: the icon, the name and version, and a short notice.
#pragma once

#include <QDialog>

namespace hushtail::qt {

class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace hushtail::qt
