// Fixed arrays of text: their length written once, where they are declared.
#pragma once
#include <stddef.h>
#include <wchar.h>

template <class T, size_t N> constexpr int CountOf(T (&)[N])
{
    return (int)N;
}

// Bounded copy: cut to the array's length less one, always terminated.

template <size_t N> void CopyTextCut(wchar_t (&dst)[N], const wchar_t *src)
{
    wcsncpy(dst, src, N - 1);
    dst[N - 1] = L'\0';
}
