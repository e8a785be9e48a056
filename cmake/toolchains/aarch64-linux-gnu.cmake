# 64-bit ARM (arm64 phones), built with g++-aarch64-linux-gnu and run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PELORIN_CROSS_TRIPLET aarch64-linux-gnu)
set(PELORIN_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
