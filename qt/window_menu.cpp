// The main window's context menu and the choices it remembers.
#include "window_menu.h"

#include <QAction>
#include <QSettings>

#include "native_path.h"
#include "run_controller.h"
#include "settings_migration.h"
#include "window_texts.h"

namespace hushtail::qt {

namespace {

const char kPaddingOnlySetting[] = "convert/paddingOnly";
const char kGaplessSetting[] = "convert/gapless";

// A checkable item, off.
QAction* Choice(QMenu& menu, std::string_view text, const char* name) {
    QAction* action = menu.addAction(DisplayText(text));
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    return action;
}

// A checkable item whose state is kept under setting from one start to the next.
QAction* RememberedChoice(QMenu& menu, std::string_view text, const char* name,
                          const char* setting) {
    QAction* action = Choice(menu, text, name);
    action->setChecked(QSettings().value(setting, false).toBool());
    QObject::connect(action, &QAction::toggled, &menu,
                     [setting](bool checked) { QSettings().setValue(setting, checked); });
    return action;
}

}  // namespace

WindowMenu::WindowMenu(const QString& aboutText, QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("m_systemMenu"));
    paddingOnlyAction_ = RememberedChoice(*this, hushtail::texts::kPaddingOnlyItem,
                                          "paddingOnlyAction", kPaddingOnlySetting);
    // The repair in place and the join are there to choose only where the mode allows them.
    // The repair in place is off at every start, as nothing but this menu shows it.
    ForgetInPlaceChoice();
    inPlaceAction_ = Choice(*this, hushtail::texts::kInPlaceItem, "inPlaceAction");
    gaplessAction_ =
        RememberedChoice(*this, hushtail::texts::kGaplessItem, "gaplessAction", kGaplessSetting);
    const auto offerModeChoices = [this](bool paddingOnly) {
        inPlaceAction_->setEnabled(InPlaceAllowed(SilenceModeOf(paddingOnly)));
        gaplessAction_->setEnabled(GaplessAllowed(SilenceModeOf(paddingOnly)));
    };
    offerModeChoices(paddingOnlyAction_->isChecked());
    connect(paddingOnlyAction_, &QAction::toggled, this, offerModeChoices);
    tailPlotAction_ = addAction(DisplayText(hushtail::texts::kTailPlotItem), this,
                                &WindowMenu::tailPlotRequested);
    tailPlotAction_->setObjectName(QStringLiteral("tailPlotAction"));
    tailPlotAction_->setEnabled(false);
    if (!aboutText.isEmpty()) {
        addSeparator();
        aboutAction_ = addAction(aboutText, this, &WindowMenu::aboutRequested);
        aboutAction_->setObjectName(QStringLiteral("aboutAction"));
    }
}

bool WindowMenu::PaddingOnly() const {
    return paddingOnlyAction_->isChecked();
}

bool WindowMenu::InPlace() const {
    return RepairsInPlace(SilenceModeOf(PaddingOnly()), inPlaceAction_->isChecked());
}

bool WindowMenu::Gapless() const {
    return JoinsAlbums(SilenceModeOf(PaddingOnly()), gaplessAction_->isChecked());
}

void WindowMenu::SetTailPlotUsable(bool usable) {
    tailPlotAction_->setEnabled(usable);
}

}  // namespace hushtail::qt
