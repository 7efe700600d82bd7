/*
 * Reads and writes the program's saved settings. Each function opens its own QSettings, whose
 * changes are saved when it is destroyed at the end of that statement. Readers fall back to a
 * default when a value is absent or unusable.
 */
#include "app/app_settings.h"

#include <QDir>

#include "platform/folders.h"
#include "recovery/salvage/salvage_result.h"

namespace {
const QString kSettingsKey = QStringLiteral("Pelmarkv1.0");
const QString kAppLookValue = QStringLiteral("ApplicationLook");
const QString kCompleteValue = QStringLiteral("CompleteRepairedPackages");
const QString kBombRatioValue = QStringLiteral("BombRatio");
const QString kSelectFolderValue = QStringLiteral("LastSelectFolder");
}  // namespace

std::unique_ptr<QSettings> OpenAppSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, kSettingsKey,
                                       kSettingsKey);
}

int ReadApplicationLook() {
    bool ok = false;
    // A value that is not a whole number gives kDefaultAppLook. There is no range check here;
    // LookFor handles unknown ids.
    const int look = OpenAppSettings()->value(kAppLookValue, kDefaultAppLook).toInt(&ok);
    return ok ? look : kDefaultAppLook;
}

void WriteApplicationLook(int look) {
    OpenAppSettings()->setValue(kAppLookValue, look);
}

bool ReadCompletePackages() {
    // Absent means true.
    return OpenAppSettings()->value(kCompleteValue, true).toBool();
}

void WriteCompletePackages(bool complete) {
    OpenAppSettings()->setValue(kCompleteValue, complete);
}

int64_t ReadBombRatio() {
    bool ok = false;
    const qlonglong ratio = OpenAppSettings()->value(kBombRatioValue).toLongLong(&ok);
    // "abc", 0 or 2000000 all give kMostOutputPerByte; 500 is kept.
    return ok && ratio >= 1 && ratio <= 1000000 ? ratio : kMostOutputPerByte;
}

QString ReadSelectFilesFolder() {
    const QString last = OpenAppSettings()->value(kSelectFolderValue).toString();
    // A kept folder that no longer exists falls back to home.
    if (!last.isEmpty() && platform::FolderExists(last)) return last;
    return QDir::homePath();
}

void WriteSelectFilesFolder(const QString& folder) {
    // An empty folder leaves the stored one as it was.
    if (!folder.isEmpty()) OpenAppSettings()->setValue(kSelectFolderValue, folder);
}
