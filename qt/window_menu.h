// The main window's own menu, reached with a right click: the padding-only choice and the
// join of albums, remembered from one start to the next, the repair in place, off at every
// start, the picture
// of the selected file's end, and the About item on platforms where the window cannot add to
// the system menu.
#pragma once

#include <QMenu>
#include <QString>

class QAction;

namespace hushtail::qt {

class WindowMenu : public QMenu {
    Q_OBJECT
  public:
    // aboutText empty adds no About item.
    WindowMenu(const QString& aboutText, QWidget* parent);

    // Runs convert only the padding of every channel's last block.
    bool PaddingOnly() const;
    // Runs repair the files themselves: the item checked where the mode allows it.
    bool InPlace() const;
    // Runs join each folder's tracks: the item checked where the mode allows it.
    bool Gapless() const;
    // The picture's item, usable as the window's rule says (MayShowTail).
    void SetTailPlotUsable(bool usable);

  signals:
    void aboutRequested();
    void tailPlotRequested();

  private:
    QAction* paddingOnlyAction_ = nullptr;
    QAction* inPlaceAction_ = nullptr;
    QAction* gaplessAction_ = nullptr;
    QAction* tailPlotAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
};

}  // namespace hushtail::qt
