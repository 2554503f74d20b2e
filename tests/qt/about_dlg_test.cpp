// The About box and the start-up checks of the desktop program.
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <utility>

#include "about_dlg.h"
#include "dsf_hushtail_app.h"
#include "qt_translations.h"

using namespace hushtail::qt;

// Builds the real dialog or calls the start-up helpers directly, and checks what the user would
// see. Each slot stands alone: the translations are installed on the running application object,
// and the dialog's controls are found by object name or type. The display test changes environment
// variables of the whole process, so it keeps its findings until the old values are written back.
class AboutDlgTest : public QObject {
    Q_OBJECT

  private slots:
    // The folder chooser and the message boxes speak Japanese like the window.
    void qtsOwnDialogsSpeakJapanese() {
        QVERIFY(InstallQtTranslations(*QCoreApplication::instance()));
        // Without a matching translation translate() hands back the source text, which the first
        // check catches. The second wants at least one character from U+3000 up, where kana and
        // kanji lie.
        for (const auto& [context, text] :
             {std::pair{"QFileDialog", "Look in:"}, std::pair{"QFileDialog", "Directory:"},
              std::pair{"QPlatformTheme", "Cancel"}, std::pair{"QPlatformTheme", "&Yes"}}) {
            const QString translated = QCoreApplication::translate(context, text);
            QVERIFY2(translated != QString::fromLatin1(text), text);
            QVERIFY2(std::any_of(translated.begin(), translated.end(),
                                 [](QChar c) { return c.unicode() >= 0x3000; }),
                     qPrintable(translated));
        }
    }

    void showsIconNameVersionAndATwoLineNotice() {
        CAboutDlg about;
        QCOMPARE(about.windowTitle(), QString::fromUtf8("バージョン情報 DSF_Hushtail"));
        const auto* icon = about.findChild<QLabel*>("icon");
        QVERIFY(icon != nullptr);
        QVERIFY(!icon->pixmap().isNull());
        QCOMPARE(about.findChild<QLabel*>("version")->text(),
                 QString("DSF_Hushtail, Version 1.0.0.1"));
        QCOMPARE(about.findChild<QLabel*>("notice")->text().split('\n').size(), 2);
        QVERIFY(!(about.windowFlags() & Qt::WindowMinimizeButtonHint));
    }

    void okClosesIt() {
        CAboutDlg about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        auto* ok = about.findChild<QPushButton*>();
        QVERIFY(ok != nullptr);
        // Qt marks a button's shortcut key with an ampersand in its text, so "&OK" and "OK" both
        // pass.
        QCOMPARE(ok->text().remove('&'), QString("OK"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    void noDisplayIsReportedInsteadOfAnAbort() {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        qunsetenv("QT_QPA_PLATFORM");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        // Only stored here: a failing QVERIFY returns at once and would skip the lines that
        // restore the environment.
        const bool withNone = HasDisplay();
        qputenv("DISPLAY", ":99");
        const bool withX11 = HasDisplay();
        qputenv("QT_QPA_PLATFORM", platform);
        qputenv("DISPLAY", display);
        qputenv("WAYLAND_DISPLAY", wayland);
        QVERIFY(!withNone);
        QVERIFY(withX11);
    }
};

// The object has no parent, so it belongs to the caller.
QObject* NewAboutDlgTest() {
    return new AboutDlgTest;
}

#include "about_dlg_test.moc"
