# Debian's small OpenCV packages (core, imgproc, video) ship no CMake configuration; this module
# finds them through pkg-config's file or the headers and libraries directly.
find_path(OpenCV46_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
foreach(component core imgproc video)
    find_library(OpenCV46_${component}_LIBRARY NAMES opencv_${component})
    list(APPEND OpenCV46_LIBRARIES ${OpenCV46_${component}_LIBRARY})
    list(APPEND OpenCV46_REQUIRED_VARS OpenCV46_${component}_LIBRARY)
endforeach()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCV46 REQUIRED_VARS OpenCV46_INCLUDE_DIR ${OpenCV46_REQUIRED_VARS})
if(OpenCV46_FOUND AND NOT TARGET OpenCV46::OpenCV)
    add_library(OpenCV46::OpenCV INTERFACE IMPORTED GLOBAL)
    set_target_properties(OpenCV46::OpenCV PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${OpenCV46_INCLUDE_DIR}"
        INTERFACE_LINK_LIBRARIES "${OpenCV46_LIBRARIES}")
endif()
