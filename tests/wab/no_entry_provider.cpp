// A shared library that loads but exports no provider entry point.
extern "C" __attribute__((visibility("default"))) int RuxelNotAProvider() { return 0; }
