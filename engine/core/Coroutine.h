#pragma once
// The one place that brings in the standard coroutine header, so a toolchain whose library keeps it
// under <experimental/coroutine> needs a change here only.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
