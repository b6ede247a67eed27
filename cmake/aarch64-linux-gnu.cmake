# Cross build for 64-bit ARM Linux with Debian's aarch64-linux-gnu compiler and the :arm64
# (multiarch) builds of the libraries, which sit in /usr/lib/aarch64-linux-gnu. Programs and tests
# run through qemu-aarch64 (scripts/test-arm64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# With the library architecture set, find_library and find_package look in the multiarch folders
# (/usr/lib/aarch64-linux-gnu); the host's own libraries are never taken by mistake.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu
                      /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config reads the arm64 .pc files (and the architecture-independent ones), never amd64's;
# BS_ARM64_PREFIX, when set, holds libraries built here that come first (scripts/test-arm64).
set(BS_ARM64_PREFIX "" CACHE PATH "Prefix of ARM64 libraries that come before Debian's")
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
if(BS_ARM64_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${BS_ARM64_PREFIX}/lib/pkgconfig:$ENV{PKG_CONFIG_LIBDIR})
endif()
set(ENV{PKG_CONFIG_PATH} "")

# CTest and gtest_discover_tests start the test programs through the emulator.
find_program(BS_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(BS_QEMU_AARCH64)
  # The arm64 C library and loader are Debian's multiarch ones, where they are found unasked.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BS_QEMU_AARCH64})
endif()
