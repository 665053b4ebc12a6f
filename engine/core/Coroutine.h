#pragma once
// The one place that brings in the standard coroutine header, so a toolchain whose library keeps it
// under <experimental/coroutine> needs a change here only.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
// Clang warns at every coroutine that the experimental namespace goes away in a later release; with
// this library there is no other. Deliberately not popped: the warning is issued where a coroutine is
// written, in the files that include this header.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#endif
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
