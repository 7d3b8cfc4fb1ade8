// A shared library that loads but exports no provider entry point.
#ifdef _WIN32
extern "C" __declspec(dllexport) int RuxelNotAProvider() { return 0; }
#else
extern "C" __attribute__((visibility("default"))) int RuxelNotAProvider() { return 0; }
#endif
