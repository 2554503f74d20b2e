#include "dsf_hushtail_app.h"

#include <QApplication>
#include <QTimer>
#include <iostream>

#include "about_dlg.h"
#include "app_icon.h"
#include "dsf_hushtail_dlg.h"
#include "qt_translations.h"
#include "settings_migration.h"

namespace hushtail::qt {

CDSF_HushtailApp::CDSF_HushtailApp(std::vector<std::filesystem::path> args)
    : m_args(std::move(args)) {}

int CDSF_HushtailApp::InitInstance() {
    // Qt's own options are not taken from the command line: every argument is a path.
    int argc = 1;
    char name[] = "dsf-hushtail";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // The window's remembered choices (the padding-only and gapless items) are kept in
    // ~/.config/DSF Hushtail/, as the Windows program keeps them under the same name.
    QApplication::setOrganizationName(QStringLiteral("DSF Hushtail"));
    QApplication::setApplicationName(QStringLiteral("DSF_Hushtail"));
    CarryOverSettingsFrom(EarlierOrganizationName());
    QApplication::setWindowIcon(HushtailAppIcon());
    // Wayland desktops match the window to its desktop entry, and so to its icon and name,
    // by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral("net.dsfhushtail.DsfHushtail"));
    InstallQtTranslations(app);

    CDSF_HushtailDlg dlg;
    QObject::connect(&dlg, &CDSF_HushtailDlg::aboutRequested, &dlg, [&dlg] {
        CAboutDlg about(&dlg);
        about.exec();
    });
    // Paths handed over by a file manager arrive once the window is up, like a drop.
    QTimer::singleShot(0, &dlg, [&dlg, this] { dlg.AddDroppedItems(m_args); });
    dlg.exec();
    return 0;
}

bool HasDisplay() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const bool chosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!chosen && !x11 && !wayland) {
        std::cerr << "dsf-hushtail: no display to open the window on "
                     "(neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
        return false;
    }
#endif
    return true;
}

}  // namespace hushtail::qt
