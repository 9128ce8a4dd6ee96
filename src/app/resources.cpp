/*
 * Builds a list of candidate folders and takes the first that holds the file.
 */
#include "app/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace orvane::app {

QString resource_path(const QString& name)
{
    QStringList folders;
    // applicationDirPath needs an application object; without one only the source folder is
    // searched.
    if (QCoreApplication::instance() != nullptr) {
        const QDir program_dir(QCoreApplication::applicationDirPath());
        folders << program_dir.filePath(QStringLiteral("resources"))
                << program_dir.filePath(QStringLiteral("../share/orvane/resources"));
    }
    folders << QString::fromUtf8(ORVANE_SOURCE_RESOURCE_DIR);
    for (const QString& folder : folders) {
        const QString candidate = QDir(folder).filePath(name);
        if (QFileInfo(candidate).isFile()) {
            return QDir::cleanPath(candidate);
        }
    }
    // front() is valid because the source folder is added in either case.
    return QDir::cleanPath(QDir(folders.front()).filePath(name));
}

} // namespace orvane::app
