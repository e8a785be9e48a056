# Shared part of the ARM toolchain files: Debian's cross compiler for PELORIN_CROSS_TRIPLET, linked against the
# foreign architecture's multiarch packages (/usr/lib/<triplet>, /usr/include/<triplet>) that tools/setup-debian.sh
# installs, and qemu-user to run what is built (tests, benchmarks, gtest discovery).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${PELORIN_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PELORIN_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${PELORIN_CROSS_TRIPLET})

# pkg-config must see the foreign architecture's .pc files only, or it hands out the native library paths.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${PELORIN_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Everything a test loads comes from the multiarch packages under /, the dynamic loader and libc included: the
# cross toolchain's own copies under /usr/<triplet> are another build of glibc, and a loader of one with the libc of
# the other hangs or crashes in pthread_create.
find_program(PELORIN_QEMU ${PELORIN_QEMU_NAME} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PELORIN_QEMU} -L /)
