#include "dsf_hushtail_dlg.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTreeView>

#include "app_icon.h"
#include "batch_run.h"
#include "file_list_model.h"
#include "native_path.h"
#include "progress_dlg.h"
#include "tail_silencer.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

constexpr int kInitialWidth = 480;
constexpr int kInitialHeight = 350;

const char kBrowseTitle[] = "フォルダの選択";

// The one remembered choice: convert only the padding of every channel's last block.
const char kPaddingOnlyItem[] = "各チャンネルのパディングのみ変換(&P)";
const char kPaddingOnlySetting[] = "convert/paddingOnly";

bool HasLocalFiles(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) {
        return false;
    }
    const QList<QUrl> urls = mime->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

}  // namespace

CDSF_HushtailDlg::CDSF_HushtailDlg(std::shared_ptr<UserDialogs> dialogs,
                                   const QString& aboutItemText, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_dialogs(std::move(dialogs)) {
    setWindowTitle(QStringLiteral("DSF_Hushtail"));
    setSizeGripEnabled(false);
    CreateControls();
    CreateContextMenu(aboutItemText);
    setWindowIcon(HushtailAppIcon());
    setAcceptDrops(true);
    m_progressDlg = new ProgressDlg(this);
    InitListColumns();
    resize(kInitialWidth, kInitialHeight);
}

// The window never goes while a worker still uses it: the run is stopped after the file in
// hand, and the requests it waits on are carried out here until it has ended.
CDSF_HushtailDlg::~CDSF_HushtailDlg() {
    if (!IsRunning()) {
        return;
    }
    m_closePending = true;
    m_progressDlg->m_bContinue = false;
    std::unique_lock lock(m_uiCallMutex);
    while (!m_workerFinished) {
        m_uiCallChanged.wait(lock,
                             [this] { return m_pendingUiCall != nullptr || m_workerFinished; });
        ServePendingUiCall(lock);
    }
    lock.unlock();
    m_worker.join();
}

// Controls in tab order: the list, the four buttons, then the output folder row.
void CDSF_HushtailDlg::CreateControls() {
    m_fileModel = new FileListModel(this);
    m_listFiles = new QTreeView(this);
    m_listFiles->setModel(m_fileModel);
    m_btnRunAll = new QPushButton(QString::fromUtf8("全て実行"), this);
    m_btnDeleteAll = new QPushButton(QString::fromUtf8("全て削除"), this);
    m_btnRun = new QPushButton(QString::fromUtf8("実行"), this);
    m_btnDelete = new QPushButton(QString::fromUtf8("削除"), this);
    m_btnBrowse = new QPushButton(QString::fromUtf8("参照"), this);
    m_editOutput = new QLineEdit(this);
    m_editOutput->setReadOnly(true);
    m_staticOutput = new QLabel(QString::fromUtf8("出力先"), this);

    connect(m_btnRun, &QPushButton::clicked, this, &CDSF_HushtailDlg::OnBnClickedRun);
    connect(m_btnDelete, &QPushButton::clicked, this, &CDSF_HushtailDlg::OnBnClickedDelete);
    connect(m_btnRunAll, &QPushButton::clicked, this, &CDSF_HushtailDlg::OnBnClickedRunAll);
    connect(m_btnDeleteAll, &QPushButton::clicked, this, &CDSF_HushtailDlg::OnBnClickedDeleteAll);
    connect(m_btnBrowse, &QPushButton::clicked, this, &CDSF_HushtailDlg::OnBnClickedBrowse);
}

// The window's own menu: the padding-only choice, then a separator and the About item
// where the platform lets the window add to a menu of its own (the system menu on Windows,
// this context menu elsewhere).
void CDSF_HushtailDlg::CreateContextMenu(const QString& aboutText) {
    m_systemMenu = new QMenu(this);
    m_paddingOnlyAction = m_systemMenu->addAction(QString::fromUtf8(kPaddingOnlyItem));
    m_paddingOnlyAction->setCheckable(true);
    m_paddingOnlyAction->setChecked(QSettings().value(kPaddingOnlySetting, false).toBool());
    connect(m_paddingOnlyAction, &QAction::toggled, this,
            [](bool checked) { QSettings().setValue(kPaddingOnlySetting, checked); });
    AddAboutItem(aboutText);
}

void CDSF_HushtailDlg::AddAboutItem(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
#ifdef Q_OS_WIN
    const HMENU menu = ::GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE);
    if (menu != nullptr) {
        ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuW(menu, MF_STRING, kIdmAboutBox, reinterpret_cast<LPCWSTR>(text.utf16()));
    }
#else
    m_systemMenu->addSeparator();
    m_aboutAction = m_systemMenu->addAction(text, this, &CDSF_HushtailDlg::aboutRequested);
#endif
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
        header->resizeSection(column, FileListModel::kWidths[static_cast<std::size_t>(column)]);
    }
}

// The list fills the width and all but the bottom 60 pixels; the four buttons form a row
// along its right end, and the output folder row runs along the bottom edge.
void CDSF_HushtailDlg::LayOutControls() {
    const int w = width();
    const int h = height();
    m_listFiles->setGeometry(0, 0, w, h - 60);
    m_btnDelete->setGeometry(w - 85, h - 55, 80, 20);
    m_btnRun->setGeometry(w - 170, h - 55, 80, 20);
    m_btnDeleteAll->setGeometry(w - 255, h - 55, 80, 20);
    m_btnRunAll->setGeometry(w - 340, h - 55, 80, 20);
    m_staticOutput->setGeometry(w - 350, h - 21, 80, 20);
    m_editOutput->setGeometry(w - 310, h - 25, 240, 20);
    m_btnBrowse->setGeometry(w - 65, h - 25, 60, 20);
}

void CDSF_HushtailDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOutControls();
}

void CDSF_HushtailDlg::AddFile(const std::filesystem::path& path) {
    m_intake.AddFile(path);
}

void CDSF_HushtailDlg::AddFolder(const std::filesystem::path& folderPath) {
    m_intake.AddFolder(folderPath);
}

void CDSF_HushtailDlg::AddDroppedItems(const std::vector<std::filesystem::path>& paths) {
    for (const auto& path : paths) {
        m_intake.AddItem(dsf::FullPathOf(path));
    }
}

bool CDSF_HushtailDlg::ContainsPath(const std::string& filePath) const {
    return m_fileModel->ContainsPath(filePath);
}

void CDSF_HushtailDlg::Append(const dsf::Inspection& inspection) {
    m_fileModel->AppendRow(dsf::ListTextsOf(inspection));
}

void CDSF_HushtailDlg::Refuse(const dsf::Inspection& inspection) {
    m_dialogs->Inform(this, DisplayText(dsf::NotDsfMessage(dsf::PathText(inspection.path))),
                      DisplayText(std::string(dsf::kNotDsfCaption)));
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

// Each dropped item in drop order; the window takes no other input until all are handled.
void CDSF_HushtailDlg::dropEvent(QDropEvent* event) {
    if (!acceptDrops()) {
        event->ignore();
        return;
    }
    std::vector<std::filesystem::path> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        const std::filesystem::path path = NativePathOfUrl(url);
        if (!path.empty()) {
            paths.push_back(path);
        }
    }
    event->acceptProposedAction();
    AddDroppedItems(paths);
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

#ifdef Q_OS_WIN
bool CDSF_HushtailDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    const MSG* msg = static_cast<const MSG*>(message);
    if (eventType == "windows_generic_MSG" && msg->message == WM_SYSCOMMAND &&
        (msg->wParam & 0xFFF0) == kIdmAboutBox) {
        emit aboutRequested();
        *result = 0;
        return true;
    }
    return QDialog::nativeEvent(eventType, message, result);
}
#endif

// The selection is taken now, in list order, and the run follows those rows.
void CDSF_HushtailDlg::OnBnClickedRun() {
    m_runMode = "One";
    QModelIndexList selected = m_listFiles->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return;
    }
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    m_runRows.assign(selected.begin(), selected.end());
    StartBatch();
}

void CDSF_HushtailDlg::OnBnClickedRunAll() {
    m_runMode = "All";
    if (m_fileModel->rowCount() == 0) {
        return;
    }
    StartBatch();
}

// The window is busy before the click returns, so no second click, deletion, browse or drop
// can slip in before the worker starts.
//
// Why the two threads cannot deadlock: the worker waits only for the UI thread (one request
// at a time, CallOnUiThread), and the UI thread never waits for the worker while it runs.
// Closing the window during a run only asks the run to stop. The worker is joined in
// OnBatchThreadFinished, which it queues after its last request, so the join returns at
// once. The destructor, the one place that must wait, serves the worker's requests itself
// while it waits, without needing the event loop.
void CDSF_HushtailDlg::StartBatch() {
    if (IsRunning()) {
        return;
    }
    BeginBusy();
    // Fixed for the whole run: the menu stays usable while it goes.
    m_silenceMode = m_paddingOnlyAction->isChecked() ? dsf::SilenceMode::kPaddingOnly
                                                     : dsf::SilenceMode::kTailWindow;
    m_workerFinished = false;
    try {
        m_worker = std::thread([this] {
            BatchThreadProc(this);
            {
                const std::lock_guard lock(m_uiCallMutex);
                m_workerFinished = true;
            }
            m_uiCallChanged.notify_all();
            QMetaObject::invokeMethod(this, "OnBatchThreadFinished", Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread, no run: the click has no effect.
        EndBusy();
    }
}

// Worker side: hands the task over, wakes the UI thread, and waits until it has run. The
// queued call carries no data; everything passes under the mutex.
void CDSF_HushtailDlg::CallOnUiThread(const std::function<void()>& task) {
    std::unique_lock lock(m_uiCallMutex);
    m_pendingUiCall = &task;
    m_uiCallChanged.notify_all();
    lock.unlock();
    QMetaObject::invokeMethod(this, "RunPendingUiCall", Qt::QueuedConnection);
    lock.lock();
    m_uiCallChanged.wait(lock, [&] { return m_pendingUiCall != &task; });
}

void CDSF_HushtailDlg::RunPendingUiCall() {
    std::unique_lock lock(m_uiCallMutex);
    ServePendingUiCall(lock);
}

// UI side: runs the waiting request, if there is one (the destructor may have served it
// before its queued call arrived), with the mutex released while it runs.
bool CDSF_HushtailDlg::ServePendingUiCall(std::unique_lock<std::mutex>& lock) {
    const std::function<void()>* task = m_pendingUiCall;
    if (task == nullptr) {
        return false;
    }
    lock.unlock();
    (*task)();
    lock.lock();
    m_pendingUiCall = nullptr;
    m_uiCallChanged.notify_all();
    return true;
}

void CDSF_HushtailDlg::OnBatchThreadFinished() {
    if (!IsRunning()) {
        return;  // joined by the destructor already
    }
    m_worker.join();
    m_runRows.clear();
    emit runFinished();
    if (m_closePending) {
        QDialog::done(m_closeResult);
    }
}

// The five buttons in their order, then drops: what a run switches off and on again.
void CDSF_HushtailDlg::EnableIdleControls(bool enable) {
    for (QPushButton* button : {m_btnRunAll, m_btnDeleteAll, m_btnRun, m_btnDelete, m_btnBrowse}) {
        button->setEnabled(enable);
    }
    setAcceptDrops(enable);
}

void CDSF_HushtailDlg::BeginBusy() {
    m_progressDlg->setEnabled(true);
    m_progressDlg->showNormal();
    EnableIdleControls(false);
}

void CDSF_HushtailDlg::EndBusy() {
    m_progressDlg->setEnabled(false);
    m_progressDlg->hide();
    m_progressDlg->m_bContinue = true;
    EnableIdleControls(true);
}

void CDSF_HushtailDlg::accept() {
    CloseOrStop(QDialog::Accepted);
}

void CDSF_HushtailDlg::reject() {
    CloseOrStop(QDialog::Rejected);
}

// Closing during a run acts as "中止", and the window closes once the run has ended.
void CDSF_HushtailDlg::CloseOrStop(int result) {
    if (!IsRunning()) {
        QDialog::done(result);
        return;
    }
    m_closePending = true;
    m_closeResult = result;
    m_progressDlg->m_bContinue = false;
}

// The silencer's questions and messages, shown on the UI thread on the worker's behalf.
class CDSF_HushtailDlg::WindowPrompts : public dsf::UserPrompts {
  public:
    explicit WindowPrompts(CDSF_HushtailDlg& dlg) : dlg_(dlg) {}
    bool AskYesNo(const std::string& text, const std::string& caption) override {
        return dlg_.AskUser(text, caption);
    }
    void ShowMessage(const std::string& text, const std::string& caption) override {
        dlg_.InformUser(text, caption);
    }

  private:
    CDSF_HushtailDlg& dlg_;
};

bool CDSF_HushtailDlg::SilenceTail(const std::filesystem::path& sourcePath) {
    WindowPrompts prompts(*this);
    return dsf::SilenceTail(sourcePath, NativePathOf(m_strOutputFolder), prompts, m_silenceMode)
        .Converted();
}

bool CDSF_HushtailDlg::AskUser(const std::string& text, const std::string& caption) {
    return OnUiThread(
        [&] { return m_dialogs->Ask(this, DisplayText(text), DisplayText(caption)); });
}

void CDSF_HushtailDlg::InformUser(const std::string& text, const std::string& caption) {
    OnUiThread([&] { m_dialogs->Inform(this, DisplayText(text), DisplayText(caption)); });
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
    const QString folder = m_dialogs->ChooseFolder(this, QString::fromUtf8(kBrowseTitle));
    if (folder.isEmpty()) {
        return;
    }
    m_strOutputFolder = folder;
    m_editOutput->setText(m_strOutputFolder);
}
