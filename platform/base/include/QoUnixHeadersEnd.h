// The Windows platform macros back after a native library's header (see QoUnixHeadersBegin.h).
#pragma pop_macro("WIN64")
#pragma pop_macro("WIN32")
#pragma pop_macro("__WIN32__")
#pragma pop_macro("_WIN64")
#pragma pop_macro("_WIN32")
