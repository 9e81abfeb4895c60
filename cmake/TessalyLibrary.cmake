# The library: every source of the library folders but tests, fuzz targets and test support.
# A developer working on one layer may build only some folders (-DTESSALY_DIRS="platform/win32").
set(TESSALY_ALL_DIRS platform/mapi platform/win32 platform/providers/memory platform/providers/pst
    mapi encoding writers export api resources)
set(TESSALY_DIRS "${TESSALY_ALL_DIRS}" CACHE STRING "Library folders to build")
set(TESSALY_LIBRARY_DIRS ${TESSALY_DIRS})

set(TESSALY_SOURCES "")
set(TESSALY_HEADERS "")
foreach(dir IN LISTS TESSALY_LIBRARY_DIRS)
  file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
  file(GLOB_RECURSE dir_headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.h")
  list(APPEND TESSALY_SOURCES ${dir_sources})
  list(APPEND TESSALY_HEADERS ${dir_headers})
endforeach()
list(FILTER TESSALY_SOURCES EXCLUDE REGEX "(_test|_fuzz|_testutil)\\.cpp$")
list(FILTER TESSALY_HEADERS EXCLUDE REGEX "_testutil\\.h$")

add_library(tessaly_objects OBJECT ${TESSALY_SOURCES})
target_include_directories(tessaly_objects PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/tessaly>)
target_link_libraries(tessaly_objects PUBLIC ICU::uc ICU::i18n ICU::data)
target_link_libraries(tessaly_objects PRIVATE ZLIB::ZLIB PkgConfig::LIBDEFLATE)
target_link_libraries(tessaly_objects PRIVATE $<BUILD_INTERFACE:tessaly_build_flags>)

add_library(tessaly SHARED $<TARGET_OBJECTS:tessaly_objects>)
add_library(tessaly_static STATIC $<TARGET_OBJECTS:tessaly_objects>)
set_target_properties(tessaly_static PROPERTIES OUTPUT_NAME tessaly)
set_target_properties(tessaly PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
foreach(target tessaly tessaly_static)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/tessaly>)
  target_link_libraries(${target} PUBLIC ICU::uc ICU::i18n ICU::data)
  target_link_libraries(${target} PRIVATE ZLIB::ZLIB PkgConfig::LIBDEFLATE)
  target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:tessaly_build_flags>)
endforeach()
add_library(Tessaly::tessaly ALIAS tessaly)
add_library(Tessaly::tessaly_static ALIAS tessaly_static)

# The PST provider registers itself with the platform from a static initialiser that nothing else
# refers to; programs linking the static library keep it by asking the linker for its symbol.
if("platform/providers/pst" IN_LIST TESSALY_LIBRARY_DIRS)
  target_link_options(tessaly_static INTERFACE "LINKER:--undefined=tessaly_pst_service_registered")
endif()
