// kernel32: process id, last error, named mutexes, modules, MulDiv.
#pragma once
#include "windef.h"

// Declares the kernel and token calls used for process identity, single-instance mutexes, module
// lookup, threads, waits and crash filters. Handles link most of them: one call opens or creates a
// handle, others query or wait on it, and CloseHandle ends its use. Many calls report failure by a
// zero or null result and leave the reason in the calling thread's last-error value. That value
// must be read before another call can replace it.
DWORD WINAPI GetCurrentProcessId(void);
DWORD WINAPI GetCurrentThreadId(void);
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error);
// An existing name still yields a valid handle, so a null test does not detect a second instance.
// The last error, ERROR_ALREADY_EXISTS, tells the two cases apart.
HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
BOOL WINAPI ReleaseMutex(HANDLE mutex);
BOOL WINAPI CloseHandle(HANDLE object);
HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
// The product is held in 64 bits and the quotient is rounded, not truncated: MulDiv(15, 144, 96)
// is 2160 / 96 = 22.5, giving 23. A zero denominator gives -1.
int WINAPI MulDiv(int number, int numerator, int denominator);
DWORD WINAPI GetTickCount(void);
HANDLE WINAPI GetCurrentProcess(void);

// advapi32: the process token.
typedef HANDLE *PHANDLE;
#define TOKEN_QUERY 0x0008
typedef enum _TOKEN_INFORMATION_CLASS {
    TokenUser = 1,
    TokenElevationType = 18,
    TokenLinkedToken = 19,
    TokenElevation = 20
} TOKEN_INFORMATION_CLASS;
typedef struct _TOKEN_ELEVATION {
    DWORD TokenIsElevated;
} TOKEN_ELEVATION, *PTOKEN_ELEVATION;
// On success the caller owns the token handle and must close it, separately from the process
// handle.
BOOL WINAPI OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token);
BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, LPVOID information,
                                DWORD length, PDWORD returnLength);
typedef ULONG_PTR SIZE_T;
typedef DWORD(WINAPI *LPTHREAD_START_ROUTINE)(LPVOID parameter);
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                           LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
#define WAIT_OBJECT_0 0x00000000
#define WAIT_TIMEOUT 0x00000102
#define WAIT_FAILED 0xFFFFFFFF
DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);

typedef struct _EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    struct _EXCEPTION_RECORD *ExceptionRecord;
    PVOID ExceptionAddress;
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;
typedef struct _EXCEPTION_POINTERS {
    PEXCEPTION_RECORD ExceptionRecord;
    PVOID ContextRecord;
} EXCEPTION_POINTERS, *PEXCEPTION_POINTERS;
typedef LONG(WINAPI *LPTOP_LEVEL_EXCEPTION_FILTER)(EXCEPTION_POINTERS *exceptionInfo);
#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

// Processes: another program's image path and start time.
typedef struct _FILETIME {
    // The two halves form one 64-bit count of 100-nanosecond units. Combine them as (high << 32) |
    // low, widening the high half first, before comparing times.
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
HANDLE WINAPI OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// On input size is the buffer's capacity in characters; on success it becomes the length written,
// without the terminator. Reset it before reusing the variable.
BOOL WINAPI QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR exeName, PDWORD size);
BOOL WINAPI GetProcessTimes(HANDLE process, LPFILETIME creationTime, LPFILETIME exitTime, LPFILETIME kernelTime,
                            LPFILETIME userTime);
#define CSTR_LESS_THAN 1
// Equality is 2, not 0 as with wcscmp, and a result of 0 means failure. Compare with CSTR_EQUAL
// rather than testing for zero.
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
int WINAPI CompareStringOrdinal(LPCWSTR string1, int count1, LPCWSTR string2, int count2, BOOL ignoreCase);
