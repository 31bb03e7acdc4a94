# verbando_layer(<name> [FOLDER <path under src/>] SOURCES <files...>
#                [LAYERS <names...>] [PUBLIC_LIBS <targets...>] [PRIVATE_LIBS <targets...>])
#
# One folder of src/ as the static library verbando_<name>, linking only the
# layers below it (LAYERS). A layer's headers are reached as "<folder>/X.h",
# and only by targets that link the layer: each layer has an include root of
# its own in the build tree that holds links to its headers, so including a
# header of a layer that is not linked (one above) fails to compile.
function(verbando_layer name)
    cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;LAYERS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    if(NOT ARG_FOLDER)
        set(ARG_FOLDER ${name})
    endif()
    set(target verbando_${name})
    add_library(${target} STATIC ${ARG_SOURCES})

    set(root ${PROJECT_BINARY_DIR}/layers/${name})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${ARG_FOLDER})
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(header ${headers})
        get_filename_component(file ${header} NAME)
        file(CREATE_LINK ${header} ${root}/${ARG_FOLDER}/${file} SYMBOLIC COPY_ON_ERROR)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})

    # A relative path out of the folder would walk around the include roots.
    file(GLOB own_files ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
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
