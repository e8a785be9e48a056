# Every outside library the build uses, found once here so folders only link targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
find_package(CURL REQUIRED)
find_package(SDL2 REQUIRED)
find_package(tinyxml2 REQUIRED)
find_package(pugixml REQUIRED)
find_package(RapidJSON REQUIRED)
find_package(box2d REQUIRED)
# The library only needs JNI's headers: the JVM that loads it hands over its own VM at load.
file(GLOB JDK_CANDIDATES /usr/lib/jvm/java-17-openjdk-*)
find_path(JNI_INCLUDE_DIR jni.h HINTS $ENV{JAVA_HOME}/include ${JDK_CANDIDATES}/include REQUIRED)
find_path(JNI_MD_INCLUDE_DIR jni_md.h HINTS ${JNI_INCLUDE_DIR}/linux REQUIRED)
set(JNI_INCLUDE_DIRS ${JNI_INCLUDE_DIR} ${JNI_MD_INCLUDE_DIR})
find_program(JAVA_EXECUTABLE java HINTS $ENV{JAVA_HOME}/bin ${JDK_CANDIDATES}/bin)
find_program(JAVAC_EXECUTABLE javac HINTS $ENV{JAVA_HOME}/bin ${JDK_CANDIDATES}/bin)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLES2 REQUIRED IMPORTED_TARGET glesv2)

if(NOT TARGET RapidJSON::RapidJSON)
    add_library(RapidJSON::RapidJSON INTERFACE IMPORTED)
    target_include_directories(RapidJSON::RapidJSON INTERFACE ${RapidJSON_INCLUDE_DIRS} ${RAPIDJSON_INCLUDE_DIRS})
endif()
# RapidJSON's block alignment is a macro every source must agree on (see the header); a function-like macro cannot go
# on the command line, so the header that sets it is read first.
set_property(TARGET RapidJSON::RapidJSON APPEND PROPERTY INTERFACE_COMPILE_OPTIONS
    "SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/RapidJsonAlign.h")

# Collects the sources of a folder; CONFIGURE_DEPENDS keeps new files picked up without a manual re-run.
function(pelorin_collect_sources out_var dir)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    set(${out_var} ${found} PARENT_SCOPE)
endfunction()
