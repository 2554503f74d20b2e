// Helpers of the desktop program's tests: boxes that answer and record, and drops.
#pragma once

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <vector>

#include "user_dialogs.h"

struct Shown {
    QString text;
    QString caption;
};

// Stands in for the boxes: answers with what the test set and records what was shown.
class FakeDialogs : public UserDialogs {
  public:
    QString ChooseFolder(QWidget*, const QString& title) override {
        folderTitles << title;
        return chosenFolder;
    }
    void Inform(QWidget*, const QString& text, const QString& caption) override {
        informs.push_back({text, caption});
    }
    bool Ask(QWidget*, const QString& text, const QString& caption) override {
        questions.push_back({text, caption});
        return answer;
    }

    QStringList InformTexts() const {
        QStringList texts;
        for (const Shown& shown : informs) {
            texts << shown.text;
        }
        return texts;
    }

    QString chosenFolder;
    bool answer = false;
    QStringList folderTitles;
    std::vector<Shown> informs;
    std::vector<Shown> questions;
};

inline QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

inline QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// A drop as a file manager makes it: text/uri-list with one local URL per item, the
// names percent-encoded byte by byte. True when the window took the drop.
inline bool Drop(QWidget* target, const std::vector<std::filesystem::path>& paths) {
    QList<QUrl> urls;
    for (const auto& path : paths) {
        const QByteArray bytes = QByteArray::fromStdString(path.string());
        urls << QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"));
    }
    QMimeData mime;
    mime.setUrls(urls);
    const QPointF where(10, 10);
    QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}
