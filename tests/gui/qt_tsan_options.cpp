// ThreadSanitizer defaults of the window tests. Qt is not built with ThreadSanitizer:
// its raster engine fills large areas on a thread pool of its own and waits for it on a
// semaphore that the sanitizer cannot see, so every painted window would be reported as a
// race inside Qt. The sanitizer is told to ignore what uninstrumented libraries do through
// its interceptors; every access of the program's own code is still checked, and
// TSAN_OPTIONS (halt_on_error, suppressions) still applies on top of these defaults.
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
