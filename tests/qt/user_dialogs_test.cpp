// The real boxes behind the seam: a question shows the default button and the icon its style
// asks for, and Enter, pressed as a person presses it, gives the default's answer.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "user_dialogs.h"

using namespace hushtail::qt;

Q_DECLARE_METATYPE(hushtail::AskStyle)

namespace {

QMessageBox* ShownBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

}  // namespace

class UserDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    void enterGivesTheDefaultAnswer_data() {
        QTest::addColumn<hushtail::AskStyle>("style");
        QTest::addColumn<int>("icon");  // QMessageBox::Icon
        QTest::addColumn<bool>("yesOnEnter");
        // The program's own questions keep their box: Yes the default, no icon.
        QTest::newRow("plain") << hushtail::AskStyle::kPlain << int{QMessageBox::NoIcon} << true;
        QTest::newRow("cautious") << hushtail::AskStyle::kCautious << int{QMessageBox::Warning}
                                  << false;
    }

    void enterGivesTheDefaultAnswer() {
        QFETCH(hushtail::AskStyle, style);
        QFETCH(int, icon);
        QFETCH(bool, yesOnEnter);
        QWidget owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        int shownIcon = -1;
        QString shownText;
        QString shownCaption;
        bool seen = false;
        // Read once the box runs its own loop, then answered with the key alone.
        QTimer::singleShot(0, &owner, [&] {
            QMessageBox* box = ShownBox();
            if (box == nullptr) {
                return;
            }
            seen = true;
            shownIcon = box->icon();
            shownText = box->text();
            shownCaption = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Return);
            if (box->isVisible()) {
                box->reject();
            }
        });

        QtUserDialogs dialogs;
        const bool yes = dialogs.Ask(&owner, "text", "caption", style);

        QVERIFY(seen);
        QCOMPARE(shownIcon, icon);
        QCOMPARE(shownText, QString("text"));
        QCOMPARE(shownCaption, QString("caption"));
        QCOMPARE(yes, yesOnEnter);
    }
};

QObject* NewUserDialogsTest() {
    return new UserDialogsTest;
}

#include "user_dialogs_test.moc"
