// Put before the header of a native Linux library (GoogleTest, Google Benchmark, libpng) and
// QoUnixHeadersEnd.h after it: Winelib defines the Windows platform macros, which would make such a header
// take the build for Windows (its Windows code paths, the Windows calling convention for its functions).
// No include guard: each pair hides the macros for the headers between them.
#pragma push_macro("_WIN32")
#pragma push_macro("_WIN64")
#pragma push_macro("__WIN32__")
#pragma push_macro("WIN32")
#pragma push_macro("WIN64")
#undef _WIN32
#undef _WIN64
#undef __WIN32__
#undef WIN32
#undef WIN64
