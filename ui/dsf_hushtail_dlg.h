// The main window: the file list, the run and delete buttons, and the output folder row.
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "intake.h"
#include "user_dialogs.h"

class FileListModel;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;

// The text of the About item added to the window's system menu.
inline constexpr char kIdsAboutBox[] = "バージョン情報 DSF_Hushtail(&A)...";
// The system-menu command of that item.
inline constexpr unsigned kIdmAboutBox = 0x0010;

class CDSF_HushtailDlg : public QDialog, private dsf::IntakeList {
    Q_OBJECT
  public:
    // dialogs shows the boxes and the folder chooser; aboutItemText empty adds no About item.
    explicit CDSF_HushtailDlg(
        std::shared_ptr<UserDialogs> dialogs = std::make_shared<QtUserDialogs>(),
        const QString& aboutItemText = QString::fromUtf8(kIdsAboutBox), QWidget* parent = nullptr);
    ~CDSF_HushtailDlg() override;

    // Intake, as a drop does it: folders are searched, anything else is inspected.
    void AddFile(const std::filesystem::path& path);
    void AddFolder(const std::filesystem::path& folderPath);
    void AddDroppedItems(const std::vector<std::filesystem::path>& paths);

    // The controls and settings, named after their roles.
    QTreeView* m_listFiles = nullptr;
    FileListModel* m_fileModel = nullptr;
    QPushButton* m_btnRun = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnRunAll = nullptr;
    QPushButton* m_btnDeleteAll = nullptr;
    QPushButton* m_btnBrowse = nullptr;
    QLineEdit* m_editOutput = nullptr;
    QString m_strOutputFolder;
    QLabel* m_staticOutput = nullptr;
    std::string m_runMode;
    // The window's own menu: the About item on platforms whose window manager owns the
    // system menu (reached with the context menu); nullptr items when not added.
    QMenu* m_systemMenu = nullptr;
    QAction* m_aboutAction = nullptr;

  signals:
    void aboutRequested();

  protected:
    virtual void InitListColumns();

    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

  private slots:
    void OnBnClickedRun();
    void OnBnClickedDelete();
    void OnBnClickedRunAll();
    void OnBnClickedDeleteAll();
    void OnBnClickedBrowse();

  private:
    void CreateControls();
    void AddAboutItem(const QString& text);
    void LayOutControls();

    // dsf::IntakeList: the rows take what the intake accepts.
    bool ContainsPath(const std::string& filePath) const override;
    void Append(const dsf::DsfFileInfo& info) override;
    void Refuse(const dsf::DsfFileInfo& info) override;

    std::shared_ptr<UserDialogs> m_dialogs;
    dsf::FileIntake m_intake{*this};
};
