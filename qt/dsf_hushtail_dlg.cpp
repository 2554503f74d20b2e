// The main window: its controls and their layout, the menu, drops, keys and the output
// folder; the run buttons and the busy state are in dsf_hushtail_dlg_run.cpp.
#include "dsf_hushtail_dlg.h"

#include "dsf_hushtail_dlg_intake_host.h"
#include "dsf_hushtail_dlg_run_host.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>

#include "app_icon.h"
#include "file_list_model.h"
#include "main_layout.h"
#include "native_path.h"
#include "progress_dlg.h"
#include "tail_plot_dlg.h"
#include "window_menu.h"

namespace hushtail::qt {

namespace {

constexpr int kInitialWidth = 480;
constexpr int kInitialHeight = 350;
constexpr int kFontPointSize = 9;

namespace texts = hushtail::texts;

// A control named after its member, so that tests and accessibility tools can find it.
template <typename Control>
Control* Named(Control* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

}  // namespace

CDSF_HushtailDlg::CDSF_HushtailDlg(std::shared_ptr<UserDialogs> dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_dialogs(std::move(dialogs)) {
    setWindowTitle(DisplayText(texts::kMainCaption));
    setSizeGripEnabled(false);
    // The window's texts are sized for a 9-point font: at the desktop's usual 10 or 11
    // points the list's Japanese headers no longer fit their columns.
    QFont windowFont = font();
    windowFont.setPointSize(kFontPointSize);
    setFont(windowFont);
    CreateControls();
    CreateContextMenu(DisplayText(texts::kAboutItem));
    m_progressDlg = Named(new ProgressDlg(this), "m_progressDlg");
    CreateIntake();
    CreateRunController();
    setWindowIcon(HushtailAppIcon());
    setAcceptDrops(true);
    InitListColumns();
    resize(kInitialWidth, kInitialHeight);
}

// Controls in tab order: the list, the four buttons, then the output folder row.
void CDSF_HushtailDlg::CreateControls() {
    m_fileModel = new FileListModel(this);
    m_listFiles = Named(new QTreeView(this), "m_listFiles");
    m_listFiles->setModel(m_fileModel);
    m_btnRunAll = Named(new QPushButton(DisplayText(texts::kRunAll), this), "m_btnRunAll");
    m_btnDeleteAll = Named(new QPushButton(DisplayText(texts::kDeleteAll), this), "m_btnDeleteAll");
    m_btnRun = Named(new QPushButton(DisplayText(texts::kRun), this), "m_btnRun");
    m_btnDelete = Named(new QPushButton(DisplayText(texts::kDelete), this), "m_btnDelete");
    m_btnBrowse = Named(new QPushButton(DisplayText(texts::kBrowse), this), "m_btnBrowse");
    m_editOutput = Named(new QLineEdit(this), "m_editOutput");
    m_editOutput->setReadOnly(true);
    m_staticOutput = Named(new QLabel(DisplayText(texts::kOutputLabel), this), "m_staticOutput");

    connect(m_btnRun, &QPushButton::clicked, this, &CDSF_HushtailDlg::OnBnClickedRun);
    connect(m_btnDelete, &QPushButton::clicked, this, &CDSF_HushtailDlg::OnBnClickedDelete);
    connect(m_btnRunAll, &QPushButton::clicked, this, &CDSF_HushtailDlg::OnBnClickedRunAll);
    connect(m_btnDeleteAll, &QPushButton::clicked, this, &CDSF_HushtailDlg::OnBnClickedDeleteAll);
    connect(m_btnBrowse, &QPushButton::clicked, this, &CDSF_HushtailDlg::OnBnClickedBrowse);
}

// The About item goes in the window's context menu, the menu of its own a window has on
// every Linux desktop.
void CDSF_HushtailDlg::CreateContextMenu(const QString& aboutText) {
    m_systemMenu = new WindowMenu(aboutText, this);
    connect(m_systemMenu, &WindowMenu::aboutRequested, this, &CDSF_HushtailDlg::aboutRequested);
    connect(m_systemMenu, &WindowMenu::tailPlotRequested, this, &CDSF_HushtailDlg::OnShowTailPlot);
    // The picture's rule is asked again on every change of the selection, after removals and
    // resets as well (a reset changes the selection without a word to its listeners), and as
    // the menu opens.
    connect(m_listFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CDSF_HushtailDlg::EnableTailPlotItem);
    connect(m_fileModel, &QAbstractItemModel::rowsRemoved, this,
            &CDSF_HushtailDlg::EnableTailPlotItem);
    connect(m_fileModel, &QAbstractItemModel::modelReset, this,
            &CDSF_HushtailDlg::EnableTailPlotItem);
    connect(m_systemMenu, &QMenu::aboutToShow, this, &CDSF_HushtailDlg::EnableTailPlotItem);
}

void CDSF_HushtailDlg::EnableTailPlotItem() {
    const auto selected = static_cast<int>(m_listFiles->selectionModel()->selectedRows().size());
    m_systemMenu->SetTailPlotUsable(hushtail::MayShowTail(selected, Activity()));
}

// The menu's item may arrive from a menu shown before the rule changed: it is asked again.
void CDSF_HushtailDlg::OnShowTailPlot() {
    const QModelIndexList rows = m_listFiles->selectionModel()->selectedRows();
    if (!hushtail::MayShowTail(static_cast<int>(rows.size()), Activity())) {
        return;
    }
    auto* tail =
        Named(new TailPlotDlg(m_fileModel->PathOf(rows.front().row()), this), "m_tailPlotDlg");
    tail->setAttribute(Qt::WA_DeleteOnClose);
    tail->open();
}

// A report list: headers that are not buttons, no sorting, whole rows selected, several
// at a time.
void CDSF_HushtailDlg::InitListColumns() {
    m_listFiles->setRootIsDecorated(false);
    m_listFiles->setItemsExpandable(false);
    m_listFiles->setUniformRowHeights(true);
    m_listFiles->setSortingEnabled(false);
    m_listFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = m_listFiles->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < FileListModel::kColumnCount; ++column) {
        header->resizeSection(column, texts::kColumnWidths[static_cast<std::size_t>(column)]);
    }
}

// Every control where the layout table puts it for the window's size.
void CDSF_HushtailDlg::LayOutControls() {
    for (const hushtail::PlacedControl& placed : hushtail::LayOutMainWindow(width(), height())) {
        const hushtail::ControlRect& r = placed.rect;
        ControlOf(placed.control)->setGeometry(r.x, r.y, r.width, r.height);
    }
}

QWidget* CDSF_HushtailDlg::ControlOf(hushtail::MainControl control) const {
    switch (control) {
        case hushtail::MainControl::kList:
            return m_listFiles;
        case hushtail::MainControl::kDelete:
            return m_btnDelete;
        case hushtail::MainControl::kRun:
            return m_btnRun;
        case hushtail::MainControl::kDeleteAll:
            return m_btnDeleteAll;
        case hushtail::MainControl::kRunAll:
            return m_btnRunAll;
        case hushtail::MainControl::kOutputLabel:
            return m_staticOutput;
        case hushtail::MainControl::kOutputFolder:
            return m_editOutput;
        case hushtail::MainControl::kBrowse:
            return m_btnBrowse;
    }
    return nullptr;
}

void CDSF_HushtailDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOutControls();
}

// Drops are switched off during a run (acceptDrops), whoever delivers the event.
void CDSF_HushtailDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptDrops() && HasLocalFiles(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void CDSF_HushtailDlg::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptDrops() && HasLocalFiles(event->mimeData())) {
        event->acceptProposedAction();
    }
}

// Each dropped item in drop order, taken in after any drop still being taken in.
void CDSF_HushtailDlg::dropEvent(QDropEvent* event) {
    if (!acceptDrops()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    AddDroppedItems(LocalPathsOf(event->mimeData()));
}

void CDSF_HushtailDlg::contextMenuEvent(QContextMenuEvent* event) {
    m_systemMenu->exec(event->globalPos());
}

void CDSF_HushtailDlg::keyPressEvent(QKeyEvent* event) {
    // There is no help file to open.
    if (event->key() == Qt::Key_F1) {
        return;
    }
    // Enter anywhere but on a button closes the window, as a dialog with no default button
    // does; a focused button takes Enter itself.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && plain && qobject_cast<QPushButton*>(focusWidget()) == nullptr) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Removes every selected row; no confirmation.
void CDSF_HushtailDlg::OnBnClickedDelete() {
    std::vector<int> rows;
    for (const QModelIndex& index : m_listFiles->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    m_fileModel->RemoveRows(std::move(rows));
}

void CDSF_HushtailDlg::OnBnClickedDeleteAll() {
    m_fileModel->RemoveAll();
}

// The folder can only be chosen, never typed or cleared; cancelling keeps the old one.
void CDSF_HushtailDlg::OnBnClickedBrowse() {
    const QString folder = m_dialogs->ChooseFolder(this, DisplayText(texts::kBrowseTitle));
    if (folder.isEmpty()) {
        return;
    }
    m_strOutputFolder = folder;
    m_editOutput->setText(m_strOutputFolder);
}

}  // namespace hushtail::qt
