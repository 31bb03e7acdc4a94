# verbando_layer(<name> [FOLDER <path under src/>] SOURCES <files...>
#                [SUBFOLDERS <folders...>]
#                [LAYERS <names...>] [PUBLIC_LIBS <targets...>] [PRIVATE_LIBS <targets...>])
#
# One folder of src/ as the static library verbando_<name>, linking only the
# layers below it (LAYERS). A layer's headers are reached as "<folder>/X.h",
# and only by targets that link the layer: each layer has an include root of
# its own in the build tree that holds links to its headers, so including a
# header of a layer that is not linked (one above) fails to compile.
# SUBFOLDERS are folders of the layer's own (not layers of their own): their
# headers are reached as "<folder>/<subfolder>/X.h".
function(verbando_layer name)
    cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;SUBFOLDERS;LAYERS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    if(NOT ARG_FOLDER)
        set(ARG_FOLDER ${name})
    endif()
    set(target verbando_${name})
    add_library(${target} STATIC ${ARG_SOURCES})

    set(root ${PROJECT_BINARY_DIR}/layers/${name})
    file(REMOVE_RECURSE ${root})
    set(own_globs ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(folder "" ${ARG_SUBFOLDERS})
        set(source_dir ${CMAKE_CURRENT_SOURCE_DIR})
        set(link_dir ${root}/${ARG_FOLDER})
        if(folder)
            string(APPEND source_dir /${folder})
            string(APPEND link_dir /${folder})
            list(APPEND own_globs ${source_dir}/*.h ${source_dir}/*.cpp)
        endif()
        file(MAKE_DIRECTORY ${link_dir})
        file(GLOB headers CONFIGURE_DEPENDS ${source_dir}/*.h)
        foreach(header ${headers})
            get_filename_component(file ${header} NAME)
            file(CREATE_LINK ${header} ${link_dir}/${file} SYMBOLIC COPY_ON_ERROR)
        endforeach()
    endforeach()
    target_include_directories(${target} PUBLIC ${root})

    # A relative path out of the folder would walk around the include roots.
    file(GLOB own_files ${own_globs})
    foreach(own ${own_files})
        file(STRINGS ${own} escapes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]\\.\\.")
        if(escapes)
            message(FATAL_ERROR "${own}: include a lower layer by its folder name, not by a relative path: ${escapes}")
        endif()
    endforeach()

    # Layers are added from the ground up (src/CMakeLists.txt), so a layer can
    # only link layers made before it: the links cannot run in a circle.
    set(layers)
    foreach(layer ${ARG_LAYERS})
        if(NOT TARGET verbando_${layer})
            message(FATAL_ERROR "layer ${name} links ${layer}, which is not below it in src/CMakeLists.txt")
        endif()
        list(APPEND layers verbando_${layer})
    endforeach()
    target_link_libraries(${target}
        PUBLIC ${layers} ${ARG_PUBLIC_LIBS}
        PRIVATE verbando_warnings ${ARG_PRIVATE_LIBS})
endfunction()
