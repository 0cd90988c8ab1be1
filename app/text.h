// Bounded copy into a fixed array: cut to its length less one, always terminated.
#pragma once
#include <wchar.h>

template <size_t N> void CopyTextCut(wchar_t (&dst)[N], const wchar_t *src)
{
    wcsncpy(dst, src, N - 1);
    dst[N - 1] = L'\0';
}
