// Default options of the sanitizer this test program is built with: stop at the first report and
// read the suppressions of third-party libraries (never of the program's own code) from
// scripts/sanitizers. Options in the environment still override these.

#ifndef VORLANE_SANITIZER_SUPPRESSIONS
#error "VORLANE_SANITIZER_SUPPRESSIONS names the folder of the suppression files"
#endif

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() {
    // Libraries not built with ThreadSanitizer (Qt, FFmpeg, GLib, PulseAudio, TBB) call memset, free
    // and friends on memory they order with their own atomics: those calls are not checked, while
    // their locks still count and every access of the program's own code stays checked.
    return "halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions="
        VORLANE_SANITIZER_SUPPRESSIONS "/tsan.supp";
}
#endif

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_options() {
    return "suppressions=" VORLANE_SANITIZER_SUPPRESSIONS "/lsan.supp";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
#endif
