# Winelib toolchain: the system's Windows code is compiled with wineg++ against Wine's Win32.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER winegcc)
set(CMAKE_CXX_COMPILER wineg++)
set(CMAKE_LIBRARY_ARCHITECTURE x86_64-linux-gnu)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
