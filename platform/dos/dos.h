// Control-program services: process and thread information, the module name, re-entrant mutex
// semaphores, beeps, sleeping, child programs, file reading and message files.
//
// Return codes are the control program's: NO_ERROR (0) or an ERROR_* value. Paths use the host's
// separator.
#pragma once

#include "platform/base/types.h"

// Return codes.
inline constexpr APIRET NO_ERROR = 0;
inline constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
inline constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
inline constexpr APIRET ERROR_ACCESS_DENIED = 5;
inline constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr APIRET ERROR_INVALID_HANDLE = 6;
inline constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr APIRET ERROR_BAD_LENGTH = 24;
inline constexpr APIRET ERROR_INVALID_PARAMETER = 87;
inline constexpr APIRET ERROR_OPEN_FAILED = 110;
inline constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
inline constexpr APIRET ERROR_INVALID_LEVEL = 124;
inline constexpr APIRET ERROR_WAIT_NO_CHILDREN = 128;
inline constexpr APIRET ERROR_CHILD_NOT_COMPLETE = 129;
inline constexpr APIRET ERROR_BAD_EXE_FORMAT = 193;
inline constexpr APIRET ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr APIRET ERROR_NOT_OWNER = 288;
inline constexpr APIRET ERROR_TOO_MANY_SEM_REQUESTS = 298;
inline constexpr APIRET ERROR_SEM_BUSY = 301;
inline constexpr APIRET ERROR_MR_MSG_TOO_LONG = 316;
inline constexpr APIRET ERROR_MR_MID_NOT_FOUND = 317;
inline constexpr APIRET ERROR_MR_UN_ACC_MSGF = 318;
inline constexpr APIRET ERROR_MR_INV_MSGF_FORMAT = 319;
inline constexpr APIRET ERROR_MR_INV_IVCOUNT = 320;
inline constexpr APIRET ERROR_INVALID_FREQUENCY = 395;
inline constexpr APIRET ERROR_TIMEOUT = 640;

// Process and thread information blocks. Only the fields this system reads are filled.
struct PIB {
    PID pib_ulpid;     // process identifier
    PID pib_ulppid;    // parent's process identifier
    HMODULE pib_hmte;  // module handle of the program file
    PCHAR pib_pchcmd;  // command line
    PCHAR pib_pchenv;  // environment
    ULONG pib_flstatus;
    ULONG pib_ultype;
};
struct TIB2 {
    TID tib2_ultid;  // thread identifier
    ULONG tib2_ulpri;
};
struct TIB {
    PVOID tib_pexchain;
    PVOID tib_pstack;
    PVOID tib_pstacklimit;
    TIB2* tib_ptib2;
    ULONG tib_version;
    ULONG tib_ordinal;
};
using PPIB = PIB*;
using PTIB = TIB*;

// The blocks of the calling process and thread; they stay valid while the thread lives.
APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib);

// The full path of a module's file: the program file for its module handle (or 0). A buffer too
// small for the path and its terminator gives ERROR_BAD_LENGTH.
APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch);

APIRET DosSleep(ULONG msec);

// Frequency 37..32767 Hz. The sound goes to the installed display (base/display_host.h).
APIRET DosBeep(ULONG frequency, ULONG duration);

// Mutex semaphores: a thread that owns one may request it again; it is free after as many
// releases as requests. Only the owner may release.
inline constexpr ULONG SEM_INDEFINITE_WAIT = 0xFFFFFFFFu;
inline constexpr ULONG SEM_IMMEDIATE_RETURN = 0;
inline constexpr ULONG DC_SEM_SHARED = 0x01;
APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL32 fState);
APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout);
APIRET DosReleaseMutexSem(HMTX hmtx);
// A semaphore still owned cannot be closed (ERROR_SEM_BUSY).
APIRET DosCloseMutexSem(HMTX hmtx);

// Child programs.
inline constexpr ULONG EXEC_SYNC = 0;
inline constexpr ULONG EXEC_ASYNC = 1;
inline constexpr ULONG EXEC_ASYNCRESULT = 2;
inline constexpr ULONG EXEC_TRACE = 3;
inline constexpr ULONG EXEC_BACKGROUND = 4;
inline constexpr ULONG DCWA_PROCESS = 0;
inline constexpr ULONG DCWA_PROCESSTREE = 1;
inline constexpr ULONG DCWW_WAIT = 0;
inline constexpr ULONG DCWW_NOWAIT = 1;
// How a child ended (codeTerminate).
inline constexpr ULONG TC_EXIT = 0;
inline constexpr ULONG TC_HARDERROR = 1;
inline constexpr ULONG TC_TRAP = 2;
inline constexpr ULONG TC_KILLPROCESS = 3;

struct RESULTCODES {
    ULONG codeTerminate;  // TC_* when the child has ended; its process identifier for async starts
    ULONG codeResult;     // the child's exit code (or the signal that ended it)
};
using PRESULTCODES = RESULTCODES*;

// Runs the program file pName directly, without a shell. pArg is the argument block: the program
// name, NUL, the argument text, NUL, NUL; the argument text is split into words at blanks, with
// double quotes grouping. pEnv null inherits the environment. EXEC_SYNC waits and fills both
// result codes; every other flag starts the child and returns its process identifier in
// codeTerminate; such a child is collected with DosWaitChild. On failure the name of the program
// that could not run is copied into pObjname.
APIRET DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv,
                  PRESULTCODES pRes, PCSZ pName);

// Waits for (DCWW_WAIT) or polls (DCWW_NOWAIT) the child pid (0: any child). A child still running
// when polled gives ERROR_CHILD_NOT_COMPLETE; no such child, ERROR_WAIT_NO_CHILDREN.
APIRET DosWaitChild(ULONG action, ULONG option, PRESULTCODES pRes, PPID ppid, PID pid);

// Files. Handles are the host's file descriptors, as the standard handles 0, 1 and 2 show.
inline constexpr ULONG OPEN_ACTION_FAIL_IF_EXISTS = 0x0000;
inline constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
inline constexpr ULONG OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002;
inline constexpr ULONG OPEN_ACTION_FAIL_IF_NEW = 0x0000;
inline constexpr ULONG OPEN_ACTION_CREATE_IF_NEW = 0x0010;
inline constexpr ULONG OPEN_ACCESS_READONLY = 0x0000;
inline constexpr ULONG OPEN_ACCESS_WRITEONLY = 0x0001;
inline constexpr ULONG OPEN_ACCESS_READWRITE = 0x0002;
inline constexpr ULONG OPEN_SHARE_DENYREADWRITE = 0x0010;
inline constexpr ULONG OPEN_SHARE_DENYWRITE = 0x0020;
inline constexpr ULONG OPEN_SHARE_DENYREAD = 0x0030;
inline constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;
inline constexpr ULONG OPEN_FLAGS_NOINHERIT = 0x0080;
inline constexpr ULONG FILE_NORMAL = 0x0000;
inline constexpr ULONG FILE_EXISTED = 1;
inline constexpr ULONG FILE_CREATED = 2;
inline constexpr ULONG FILE_TRUNCATED = 3;
inline constexpr ULONG FIL_STANDARD = 1;
inline constexpr ULONG FILE_READONLY = 0x0001;
inline constexpr ULONG FILE_DIRECTORY = 0x0010;

struct FDATE {
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7;  // since 1980
};
struct FTIME {
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
};
struct FILESTATUS3 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
};

// Share modes are accepted and not enforced: the host has no mandatory sharing.
APIRET DosOpen(PCSZ pszFileName, PHFILE pHf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2);
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
// Only FIL_STANDARD; a file of 4 GiB or more reports ERROR_BUFFER_OVERFLOW.
APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
APIRET DosClose(HFILE hFile);

// Reads message msgnumber from a message file (see dos/message_file.h for the format), puts the
// insertion texts %1..%9 from pTable in, and copies the text (not NUL-terminated) into pBuf with
// its length in *pcbMsg. Errors: ERROR_MR_UN_ACC_MSGF (file cannot be read),
// ERROR_MR_INV_MSGF_FORMAT, ERROR_MR_MID_NOT_FOUND, ERROR_MR_MSG_TOO_LONG (the text is cut to
// the buffer), ERROR_MR_INV_IVCOUNT (more than 9 insertions).
APIRET DosGetMessage(PCHAR* pTable, ULONG cTable, PCHAR pBuf, ULONG cbBuf, ULONG msgnumber,
                     PCSZ pszFile, PULONG pcbMsg);
