// The buffer-swap hook shared by the benchmarks' preloaded libraries: it
// wraps glXSwapBuffers and, after the real swap, calls atSwap(), which the
// library that includes this header defines.
//
// libepoxy looks glXSwapBuffers up with dlsym on the GL library's handle,
// which a preloaded definition does not interpose, so dlsym is wrapped too
// and hands out the wrapper for that one name.
#pragma once

#include <dlfcn.h>
#include <string.h>

static void atSwap(void);

typedef void (*SwapFunction)(void*, unsigned long);
typedef void* (*DlsymFunction)(void*, const char*);

static SwapFunction realSwap;
static DlsymFunction realDlsym;

static DlsymFunction dlsymFunction(void) {
  if (!realDlsym) {
    realDlsym = (DlsymFunction)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
    if (!realDlsym) realDlsym = (DlsymFunction)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
  }
  return realDlsym;
}

void glXSwapBuffers(void* display, unsigned long drawable) {
  if (!realSwap) realSwap = (SwapFunction)dlsymFunction()(RTLD_NEXT, "glXSwapBuffers");
  if (realSwap) realSwap(display, drawable);
  atSwap();
}

void* dlsym(void* handle, const char* name) {
  DlsymFunction next = dlsymFunction();
  if (strcmp(name, "glXSwapBuffers") == 0) {
    // Remember the library's own function for the wrapper to call.
    if (!realSwap) realSwap = (SwapFunction)next(handle, name);
    return (void*)glXSwapBuffers;
  }
  return next(handle, name);
}
