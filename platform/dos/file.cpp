// File access for reading whole files (images, message files). Handles are file descriptors.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/dos/dos.h"

namespace {

// Shared by opening, reading and querying. EEXIST comes from an exclusive create. ENOENT always
// means a missing file here, because DosOpen tells a missing directory apart beforehand. Unlisted
// errors become ERROR_ACCESS_DENIED.
APIRET FromErrno(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_OPEN_FAILED;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_ACCESS_DENIED;
    }
}

// The host's open flags for an open action (what to do if the file exists / is new).
bool OpenFlagsFor(ULONG fsOpenFlags, int& flags) {
    // The low four bits choose the action for an existing file, the next four that for a new one.
    // 0x10 gives O_CREAT | O_EXCL, 0x12 gives O_CREAT | O_TRUNC, 0x01 gives no flag, and 0x00 is
    // refused.
    const ULONG ifExists = fsOpenFlags & 0x0F;
    const ULONG ifNew = fsOpenFlags & 0xF0;
    if (ifExists > OPEN_ACTION_REPLACE_IF_EXISTS ||
        (ifNew != OPEN_ACTION_FAIL_IF_NEW && ifNew != OPEN_ACTION_CREATE_IF_NEW) ||
        (fsOpenFlags & ~0xFFu) != 0) {
        return false;
    }
    flags = 0;
    if (ifNew == OPEN_ACTION_CREATE_IF_NEW) {
        flags |= O_CREAT;
        if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS) {
            flags |= O_EXCL;
        }
    } else if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS) {
        return false;  // neither an existing nor a new file may be opened
    }
    if (ifExists == OPEN_ACTION_REPLACE_IF_EXISTS) {
        flags |= O_TRUNC;
    }
    return true;
}

// The host reports a missing file and a missing directory alike.
bool ParentExists(const char* path) {
    std::string parent(path);
    const std::size_t slash = parent.find_last_of('/');
    if (slash == std::string::npos) {
        return true;  // the current directory
    }
    // "/name" keeps its slash, because cutting there would leave an empty path; "a/b" becomes "a".
    parent.resize(slash == 0 ? 1 : slash);
    struct stat info {};
    return stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Uses local time. tm_mon counts from 0 and tm_year from 1900, so 2024 arrives as 124 and is
// stored as 44. Years before 1980 are stored as 0, as the unsigned field holds no negative offset.
FDATE DateOf(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    FDATE date{};
    date.day = static_cast<USHORT>(local.tm_mday);
    date.month = static_cast<USHORT>(local.tm_mon + 1);
    date.year = static_cast<USHORT>(local.tm_year >= 80 ? local.tm_year - 80 : 0);
    return date;
}

FTIME TimeOf(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    FTIME time{};
    // Seconds are stored in pairs to fit five bits: 59 becomes 29, and the odd second is lost.
    time.twosecs = static_cast<USHORT>(local.tm_sec / 2);
    time.minutes = static_cast<USHORT>(local.tm_min);
    time.hours = static_cast<USHORT>(local.tm_hour);
    return time;
}

}  // namespace

APIRET DosOpen(PCSZ pszFileName, PHFILE pHf, PULONG pulAction, ULONG cbFile, ULONG /*ulAttribute*/,
               ULONG fsOpenFlags, ULONG fsOpenMode, PVOID /*peaop2*/) {
    int flags = 0;
    if (pszFileName == nullptr || pHf == nullptr || !OpenFlagsFor(fsOpenFlags, flags)) {
        return ERROR_INVALID_PARAMETER;
    }
    // The mask removes the share and inheritance bits, which would otherwise match no case.
    switch (fsOpenMode & 0x7) {
        case OPEN_ACCESS_READONLY:
            flags |= O_RDONLY;
            break;
        case OPEN_ACCESS_WRITEONLY:
            flags |= O_WRONLY;
            break;
        case OPEN_ACCESS_READWRITE:
            flags |= O_RDWR;
            break;
        default:
            return ERROR_INVALID_PARAMETER;
    }
    // Keeps the descriptor out of programs this process later executes, such as those started by
    // DosExecPgm.
    if (fsOpenMode & OPEN_FLAGS_NOINHERIT) {
        flags |= O_CLOEXEC;
    }
    struct stat before {};
    // Must run before open, which may create the file; the answer decides whether cbFile applies
    // and which action is reported.
    const bool existed = stat(pszFileName, &before) == 0;
    const int fd = open(pszFileName, flags, 0666);
    if (fd < 0) {
        // ParentExists calls stat, which can overwrite errno, so the value is saved first.
        const int error = errno;
        return error == ENOENT && !ParentExists(pszFileName) ? ERROR_PATH_NOT_FOUND
                                                             : FromErrno(error);
    }
    struct stat info {};
    // The host lets a directory be opened for reading, so it is turned away here. The descriptor
    // must be closed, as the caller never receives it.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return ERROR_ACCESS_DENIED;
    }
    // cbFile is the initial size of a new file and leaves an existing one alone.
    if (!existed && cbFile > 0 && ftruncate(fd, static_cast<off_t>(cbFile)) != 0) {
        close(fd);
        return ERROR_ACCESS_DENIED;
    }
    *pHf = static_cast<HFILE>(fd);
    if (pulAction != nullptr) {
        *pulAction = !existed ? FILE_CREATED : (flags & O_TRUNC) ? FILE_TRUNCATED : FILE_EXISTED;
    }
    return NO_ERROR;
}

APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
    // A larger handle would become negative in the cast to int.
    if (hFile > static_cast<HFILE>(INT32_MAX)) {
        return ERROR_INVALID_HANDLE;
    }
    if (pBuffer == nullptr || pcbActual == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // A read may deliver fewer bytes than cbRead, and at the end of the file it succeeds with 0.
    // The count is stored only on success.
    ssize_t count;
    do {
        count = read(static_cast<int>(hFile), pBuffer, cbRead);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        return FromErrno(errno);
    }
    *pcbActual = static_cast<ULONG>(count);
    return NO_ERROR;
}

APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
    if (ulInfoLevel != FIL_STANDARD) {
        return ERROR_INVALID_LEVEL;
    }
    if (hf > static_cast<HFILE>(INT32_MAX)) {
        return ERROR_INVALID_HANDLE;
    }
    if (pInfo == nullptr || cbInfoBuf < sizeof(FILESTATUS3)) {
        return ERROR_BUFFER_OVERFLOW;
    }
    struct stat info {};
    if (fstat(static_cast<int>(hf), &info) != 0) {
        return FromErrno(errno);
    }
    if (static_cast<std::uint64_t>(info.st_size) > UINT32_MAX) {
        return ERROR_BUFFER_OVERFLOW;
    }
    auto* status = static_cast<FILESTATUS3*>(pInfo);
    *status = FILESTATUS3{};
    status->fdateCreation = DateOf(info.st_ctime);
    status->ftimeCreation = TimeOf(info.st_ctime);
    status->fdateLastAccess = DateOf(info.st_atime);
    status->ftimeLastAccess = TimeOf(info.st_atime);
    status->fdateLastWrite = DateOf(info.st_mtime);
    status->ftimeLastWrite = TimeOf(info.st_mtime);
    status->cbFile = static_cast<ULONG>(info.st_size);
    // Blocks are counted in units of 512 bytes, so 8 of them are 4096 bytes. The total can exceed
    // the file size and therefore gets its own limit.
    const std::uint64_t allocated = static_cast<std::uint64_t>(info.st_blocks) * 512u;
    status->cbFileAlloc = allocated > UINT32_MAX ? UINT32_MAX : static_cast<ULONG>(allocated);
    // Read-only reflects the owner's write permission bit, not whether the caller may write.
    status->attrFile = (S_ISDIR(info.st_mode) ? FILE_DIRECTORY : 0) |
                       ((info.st_mode & S_IWUSR) == 0 ? FILE_READONLY : 0);
    return NO_ERROR;
}

APIRET DosClose(HFILE hFile) {
    if (hFile > static_cast<HFILE>(INT32_MAX) || close(static_cast<int>(hFile)) != 0) {
        return ERROR_INVALID_HANDLE;
    }
    return NO_ERROR;
}
