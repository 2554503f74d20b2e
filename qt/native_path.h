// Paths between Qt's text and the file system's own names. On Linux a file name is a
// string of bytes that need not be valid UTF-8; these keep such names intact.
#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

#include <vector>

class QMimeData;
class QUrl;

namespace hushtail::qt {

// The path a local file URL names, byte for byte (an empty path for other URLs).
std::filesystem::path NativePathOfUrl(const QUrl& url);

// What a file manager's drop carries: whether any local file, and their paths in drop order.
bool HasLocalFiles(const QMimeData* mime);
std::vector<std::filesystem::path> LocalPathsOf(const QMimeData* mime);

// A path typed or chosen in the user interface.
std::filesystem::path NativePathOf(const QString& text);

// Narrow text of the format library (UTF-8, or a Linux name's raw bytes) for display;
// bytes that are not UTF-8 show as replacement characters.
QString DisplayText(std::string_view narrow);

}  // namespace hushtail::qt
