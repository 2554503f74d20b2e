// Paths between Qt's text, dropped URLs and the file system's own names.
#include "native_path.h"

#include <QByteArray>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

namespace hushtail::qt {

std::filesystem::path NativePathOfUrl(const QUrl& url) {
    if (!url.isLocalFile()) {
        return {};
    }
    // toLocalFile() would decode the percent-escapes as UTF-8 and lose other bytes.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return std::filesystem::path(bytes.toStdString());
}

bool HasLocalFiles(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) {
        return false;
    }
    const QList<QUrl> urls = mime->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

std::vector<std::filesystem::path> LocalPathsOf(const QMimeData* mime) {
    std::vector<std::filesystem::path> paths;
    for (const QUrl& url : mime->urls()) {
        const std::filesystem::path path = NativePathOfUrl(url);
        if (!path.empty()) {
            paths.push_back(path);
        }
    }
    return paths;
}

std::filesystem::path NativePathOf(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

QString DisplayText(std::string_view narrow) {
    return QString::fromUtf8(narrow.data(), static_cast<qsizetype>(narrow.size()));
}

}  // namespace hushtail::qt
