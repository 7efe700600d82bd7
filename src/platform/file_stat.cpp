/*
 * Wraps the POSIX calls for file metadata and times that the zip writer needs. StatFile prefers
 * statx, which can report a birth time, and falls back to stat only when the kernel lacks statx;
 * both paths fill FileStat through AttributesOf. The remaining helpers convert between seconds
 * since 1970 and calendar times: BreakDown and CalendarToSeconds apply no zone,
 * StandardLocalTimeToSeconds reads local time with daylight saving off, and LocalTimeOffsetNow
 * gives the offset in force now.
 */
#include "file_stat.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <cerrno>
#include <ctime>

namespace platform {

namespace {

QString BaseName(const QString& path) {
    // Trailing slashes are dropped first, so "dir/.hidden/" yields ".hidden"; a lone "/" is kept
    // and yields an empty base name.
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/')) trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf('/') + 1);
}

uint32_t AttributesOf(const QString& path, mode_t mode) {
    uint32_t attributes = 0;
    // Only the owner's write bit decides read-only; the group and other bits play no part.
    if (!(mode & S_IWUSR)) attributes |= kAttrReadOnly;
    if (BaseName(path).startsWith('.')) attributes |= kAttrHidden;
    if (S_ISDIR(mode)) attributes |= kAttrDirectory;
    // Directories get the directory bit and regular files the archive bit; other kinds, such as
    // devices, get neither.
    if (S_ISREG(mode)) attributes |= kAttrArchive;
    return attributes;
}

}  // namespace

int StatFile(const QString& path, FileStat* out) {
    const QByteArray native = QFile::encodeName(path);
    struct statx sx;
    // Flags of 0 follow symbolic links, as stat does in the fallback.
    if (::statx(AT_FDCWD, native.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        out->attributes = AttributesOf(path, sx.stx_mode);
        out->size = static_cast<int64_t>(sx.stx_size);
        // The nanoseconds are never negative, so tv_sec is already rounded down.
        out->modificationTime = sx.stx_mtime.tv_sec;
        out->accessTime = sx.stx_atime.tv_sec;
        // stx_mask shows whether the file system supplied a birth time; without one, the
        // status-change time stands in.
        const auto& created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
        out->creationTime = created.tv_sec;
        return 0;
    }
    // Any other failure, such as ENOENT, is final; only a missing statx system call leads on to
    // stat.
    if (errno != ENOSYS) return errno;
    struct stat st;
    if (::stat(native.constData(), &st) != 0) return errno;
    out->attributes = AttributesOf(path, st.st_mode);
    out->size = st.st_size;
    out->modificationTime = st.st_mtim.tv_sec;
    out->accessTime = st.st_atim.tv_sec;
    // stat has no birth time, so this path always uses the status-change time.
    out->creationTime = st.st_ctim.tv_sec;
    return 0;
}

int64_t LocalTimeOffsetNow() {
    const time_t now = ::time(nullptr);
    struct tm local;
    // If the conversion fails, the offset is taken as zero, that is, UTC.
    if (!::localtime_r(&now, &local)) return 0;
    return local.tm_gmtoff;
}

void ReloadTimeZone() {
    ::tzset();
}

CalendarTime BreakDown(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm parts;
    CalendarTime out;
    // On failure, the default CalendarTime of 1970-01-01 00:00:00 is returned.
    if (!::gmtime_r(&t, &parts)) return out;
    // tm_year counts from 1900 and tm_mon from 0; both are shifted into the CalendarTime ranges.
    out.year = parts.tm_year + 1900;
    out.month = parts.tm_mon + 1;
    out.day = parts.tm_mday;
    out.hour = parts.tm_hour;
    out.minute = parts.tm_min;
    out.second = parts.tm_sec;
    return out;
}

int64_t StandardLocalTimeToSeconds(const CalendarTime& time) {
    struct tm parts = {};
    parts.tm_year = time.year - 1900;
    parts.tm_mon = time.month - 1;
    parts.tm_mday = time.day;
    parts.tm_hour = time.hour;
    parts.tm_min = time.minute;
    parts.tm_sec = time.second;
    // tm_isdst of 0 makes mktime read the time as standard time even in summer; mktime gives -1
    // when the time cannot be represented.
    parts.tm_isdst = 0;
    return static_cast<int64_t>(::mktime(&parts));
}

}  // namespace platform

namespace platform {

int SetModificationTime(const QString& path, int64_t seconds) {
    const QByteArray native = QFile::encodeName(path);
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time unchanged; only times[1], the modification time, is set,
    // with zero nanoseconds.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(seconds);
    times[1].tv_nsec = 0;
    // With AT_SYMLINK_NOFOLLOW, a link's own time is changed, not its target's.
    return ::utimensat(AT_FDCWD, native.constData(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int64_t CalendarToSeconds(const CalendarTime& t) {
    // Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
    const int64_t y = t.year - (t.month <= 2 ? 1 : 0);
    // Floor division into 400-year eras of 146097 days; for negative years, subtracting 399 rounds
    // down instead of toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    // Day of the year counted from March 1: March gives index 0 and day 0, while January gives
    // index 10 and (153*10+2)/5 = 306.
    const int64_t dayOfYear = (153 * (t.month + (t.month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Worked case: 1970-01-01 gives y 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra
    // 135080, and 4*146097+135080-719468 = 0.
    const int64_t days = era * 146097 + dayOfEra - 719468;
    // The time of day is added without range checks, so hour 24 or second 60 rolls over into the
    // next day or minute.
    return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace platform
