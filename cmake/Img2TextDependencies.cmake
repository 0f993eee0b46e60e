# Imported targets for the third-party libraries that ship no CMake
# configuration on Debian 12. Every subsystem links the ones it uses.

# Tesseract and Leptonica ship only pkg-config files.
pkg_check_modules(TESS REQUIRED IMPORTED_TARGET tesseract lept)

# OpenCV: Debian's module packages ship no OpenCVConfig.cmake and no opencv4.pc,
# so the headers and the four module libraries are found one by one.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
add_library(img2text_opencv INTERFACE)
target_include_directories(img2text_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
foreach(module core imgproc imgcodecs calib3d)
  find_library(OPENCV_${module}_LIBRARY NAMES opencv_${module} REQUIRED)
  target_link_libraries(img2text_opencv INTERFACE ${OPENCV_${module}_LIBRARY})
endforeach()
add_library(OpenCV::img2text ALIAS img2text_opencv)

# SQLCipher: its sqlite3.h declares the keying functions only with SQLITE_HAS_CODEC.
# Plain libsqlite3-dev is on the machine too, so never use FindSQLite3.
pkg_check_modules(SQLCIPHER REQUIRED IMPORTED_TARGET sqlcipher)
add_library(img2text_sqlcipher INTERFACE)
target_link_libraries(img2text_sqlcipher INTERFACE PkgConfig::SQLCIPHER)
target_compile_definitions(img2text_sqlcipher INTERFACE SQLITE_HAS_CODEC)
add_library(SQLCipher::SQLCipher ALIAS img2text_sqlcipher)

find_package(CURL REQUIRED)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
find_package(pugixml REQUIRED)
