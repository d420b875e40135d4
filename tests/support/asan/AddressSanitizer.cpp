// The options of the address and leak sanitizers (PRESET=sanitize), before those of ASAN_OPTIONS and
// LSAN_OPTIONS.
//
// Qt WebEngine, which Debian doesn't build with the sanitizer, frees some of its own objects with a size that
// isn't the one they were made with, as a web page goes (the sign-in pages of finding full text, of the
// online account), which the sanitizer would stop the program for. That check is left out: the compiler's
// warnings, which the build makes errors, already refuse a delete through a base without a virtual destructor
// in our code.

extern "C" const char* __asan_default_options()
{
    return QUILLMARK_ASAN_OPTIONS;
}

// tests/asan.supp: what libraries keep until the end, or leave to the end of the process.
extern "C" const char* __lsan_default_options()
{
    return QUILLMARK_LSAN_OPTIONS;
}
