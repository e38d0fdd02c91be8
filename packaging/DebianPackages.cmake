# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages, one per install component (bash scripts/package.sh):
#   palomir          the programs and their data: every install rule without a COMPONENT
#   python3-palomir  the Python module: the rules with COMPONENT python3-palomir; built only
#                    when some rule names that component
# Included last from the top CMakeLists.txt, so that every install rule is known.

get_cmake_property(palomir_components COMPONENTS)
set(palomir_packages palomir)
if("python3-palomir" IN_LIST palomir_components)
    list(APPEND palomir_packages python3-palomir)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PALOMIR_DEBIAN_CHANGELOG}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/python3-palomir COMPONENT python3-palomir)
endif()
# Lintian overrides, each with a one-line reason: packaging/lintian/<package>.
foreach(package IN LISTS palomir_packages)
    if(EXISTS ${PROJECT_SOURCE_DIR}/packaging/lintian/${package})
        install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian/${package}
                DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${package})
    endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${palomir_packages})
set(CPACK_PACKAGE_NAME palomir)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PALOMIR_DEBIAN_REVISION})
set(CPACK_PACKAGE_CONTACT "${PALOMIR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${PALOMIR_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)
# No package-wide summary: each description below starts with its own (CPack would put a
# package-wide one before every component's).

set(CPACK_DEBIAN_PALOMIR_PACKAGE_NAME palomir)
set(CPACK_DEBIAN_PALOMIR_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PALOMIR_DESCRIPTION "service tool for the controller board of a disc drive
Palomir shows the memory of a disc drive's controller in live hex views,
through a USB adapter wired to the drive's controller chip, and writes it.
palomir-cli does the same from the command line; palomir-cli doctor checks
the USB set-up and says how to fix what fails.")
# The maintainer scripts apply the udev rule to an adapter that is plugged in.
configure_file(${PROJECT_SOURCE_DIR}/packaging/postinst.in ${PROJECT_BINARY_DIR}/packaging/debian/postinst @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/postrm.in ${PROJECT_BINARY_DIR}/packaging/debian/postrm @ONLY)
set(CPACK_DEBIAN_PALOMIR_PACKAGE_CONTROL_EXTRA
    "${PROJECT_BINARY_DIR}/packaging/debian/postinst;${PROJECT_BINARY_DIR}/packaging/debian/postrm")

if("python3-palomir" IN_LIST palomir_packages)
    # The extension is built for one Python: it loads into that minor version only.
    # The interpreter the module was built for; the package depends on Debian's python3.
    if(DEFINED PALOMIR_PYTHON_EXECUTABLE)
        set(Python3_EXECUTABLE ${PALOMIR_PYTHON_EXECUTABLE})
    elseif(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
        set(Python3_EXECUTABLE /usr/bin/python3)
    endif()
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    math(EXPR palomir_next_minor "${Python3_VERSION_MINOR} + 1")
    set(palomir_python "${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}")
    set(CPACK_DEBIAN_PYTHON3-PALOMIR_PACKAGE_NAME python3-palomir)
    set(CPACK_DEBIAN_PYTHON3-PALOMIR_PACKAGE_SECTION python)
    set(CPACK_DEBIAN_PYTHON3-PALOMIR_PACKAGE_DEPENDS
        "python3 (>= ${palomir_python}), python3 (<< ${Python3_VERSION_MAJOR}.${palomir_next_minor})")
    # The udev rule that lets a user open the real adapter comes with palomir.
    set(CPACK_DEBIAN_PYTHON3-PALOMIR_PACKAGE_RECOMMENDS palomir)
    set(CPACK_DEBIAN_PYTHON3-PALOMIR_DESCRIPTION "Python module for the controller board of a disc drive
The palomir module reads and writes the memory of a disc drive's
controller through the USB adapter that Palomir uses, or through the
simulated adapter: reads, writes, downloads, uploads, verifies and write
scripts, with Python's bytes, context managers and exceptions.")
endif()
include(CPack)
