# 32-bit ARM with hardware floating point (older phones), built with g++-arm-linux-gnueabihf and run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(PELORIN_CROSS_TRIPLET arm-linux-gnueabihf)
set(PELORIN_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
