# SPDX-License-Identifier: GPL-3.0-or-later
# One library per source folder, linked along the layer arrows only.
#
# A layer's headers are reached as "folder/Header.h" through an include root that holds
# nothing but a link to that one folder (and, beside it, the folder's generated headers).
# A target therefore sees its own folder and the folders it links, and an include of any
# other folder fails to compile: the layering is the build's, not a convention.
#
# The layers and their arrows are drawn in docs/ARCHITECTURE.md.
# Core targets link Qt Core only; each folder with widget code has a second target,
# <name>_widgets, which alone links Qt Widgets.

set(PALOMIR_LAYER_ROOT ${PROJECT_BINARY_DIR}/layers)

# The include root of FOLDER: <build>/layers/<folder>/<folder> -> <source>/<folder>.
function(palomir_layer_root FOLDER OUT)
    set(_root ${PALOMIR_LAYER_ROOT}/${FOLDER})
    if(NOT EXISTS ${_root}/${FOLDER})
        file(MAKE_DIRECTORY ${_root})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${FOLDER} ${_root}/${FOLDER} SYMBOLIC)
    endif()
    set(${OUT} ${_root} PARENT_SCOPE)
endfunction()

# A header FOLDER generates from a template: reached as "folder/NAME" like its other headers.
function(palomir_layer_header FOLDER TEMPLATE NAME)
    configure_file(${TEMPLATE} ${PALOMIR_LAYER_ROOT}/${FOLDER}-generated/${FOLDER}/${NAME} @ONLY)
endfunction()

# palomir_layer(<target> FOLDER <folder> [WIDGETS] SOURCES ... [LINKS ...] [PRIVATE_LINKS ...])
# LINKS are the layers below (public: their headers are part of this layer's interface).
# PRIVATE_LINKS are layers only this layer's sources include: its users link them but cannot
# include them.
function(palomir_layer TARGET)
    cmake_parse_arguments(L "WIDGETS" "FOLDER" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
    palomir_layer_root(${L_FOLDER} _root)
    add_library(${TARGET} STATIC ${L_SOURCES})
    target_include_directories(${TARGET} PUBLIC ${_root} ${PALOMIR_LAYER_ROOT}/${L_FOLDER}-generated)
    target_link_libraries(${TARGET} PUBLIC Qt6::Core ${L_LINKS})
    if(L_PRIVATE_LINKS)
        target_link_libraries(${TARGET} PRIVATE ${L_PRIVATE_LINKS})
    endif()
    if(L_WIDGETS)
        target_link_libraries(${TARGET} PUBLIC Qt6::Gui Qt6::Widgets)
    endif()
endfunction()
