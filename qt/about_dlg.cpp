/*
 * Builds a small dialog entirely in its constructor: an icon beside two stacked texts, with an OK
 * button below that ends the dialog through QDialog::accept. The widgets and the layout are
 * children of the dialog, so they are deleted with it.
 */
#include "about_dlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app_icon.h"
#include "native_path.h"
#include "window_texts.h"

namespace hushtail::qt {

namespace {

constexpr int kIconSize = 32;

namespace texts = hushtail::texts;

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(DisplayText(texts::kAboutCaption));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(HushtailAppIcon().pixmap(kIconSize, kIconSize));
    // The icon's cell is as tall as both texts together; top alignment keeps the icon level with
    // the version line.
    icon->setAlignment(Qt::AlignTop);
    auto* version = new QLabel(DisplayText(texts::kAboutVersion), this);
    version->setObjectName(QStringLiteral("version"));
    auto* notice = new QLabel(DisplayText(texts::kAboutNotice), this);
    notice->setObjectName(QStringLiteral("notice"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(21, 21, 12, 12);
    layout->setHorizontalSpacing(21);
    // Spans rows 0 and 1, leaving column 1 for the texts.
    layout->addWidget(icon, 0, 0, 2, 1);
    layout->addWidget(version, 0, 1);
    layout->addWidget(notice, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);
    // Holds the dialog at its layout's size hint, so it fits the texts and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace hushtail::qt
